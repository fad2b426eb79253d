#include "base/SourcePosition.h"

#include "core/Kstrings.h"

namespace {
constexpr char16_t ResultText[] = u"result";
constexpr int ResultTextLength = sizeof(ResultText) / sizeof(ResultText[0]) - 1;
}  // namespace

// Both are constant-initialised, so they hold their final values before any code runs.
constinit const KScriptLexeme EmptyLexeme = {{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};
constinit const KScriptLexeme ResultLexeme = {{ResultText, -1, -1, -1}, {ResultText + ResultTextLength, -1, -1, -1}};

KScriptLexeme FixedTextLexeme(const char16_t *text) noexcept {
    return {{text, -1, -1, -1}, {text + UString::TextLength(text), -1, -1, -1}};
}
