// The text of a name and of a source range as views, the form the model's name indexes read, and
// the hash those indexes file a name under, so that every index hashes a name the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/SourcePosition.h"
#include "core/Kstrings.h"

inline std::u16string_view NameText(const UString &name) noexcept { return {name.c_str(), size_t(name.Length())}; }

// Empty for a range without a start or one that ends before it starts.
inline std::u16string_view NameText(const KScriptLexeme &range) noexcept {
    const char16_t *first = range.Begin.Pointer;
    const char16_t *last = range.End.Pointer;
    if (first == nullptr || last < first) return {};
    return {first, size_t(last - first)};
}

inline size_t NameTextHash(std::u16string_view text) noexcept { return std::hash<std::u16string_view>()(text); }
