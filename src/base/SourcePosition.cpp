#include "base/SourcePosition.h"

namespace {
constexpr char16_t ResultText[] = u"result";
constexpr int ResultTextLength = sizeof(ResultText) / sizeof(ResultText[0]) - 1;
}  // namespace

// Both are constant-initialised, so they hold their final values before any code runs.
constinit const KScriptLexeme EmptyLexeme = {{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};
constinit const KScriptLexeme ResultLexeme = {{ResultText, -1, -1, -1}, {ResultText + ResultTextLength, -1, -1, -1}};

KScriptLexeme FixedTextLexeme(const char16_t *text) noexcept {
    const char16_t *end = text;
    while (*end != u'\0') ++end;
    return {{text, -1, -1, -1}, {end, -1, -1, -1}};
}
