// Character classes of names: the lexer reads a name as a letter followed by word units, and the
// model tells a routine named by a name from one named by an operator symbol by its first unit.
#pragma once

constexpr bool IsNameLetter(char16_t unit) noexcept {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_' ||
           (unit >= 0x0410 && unit <= 0x044F);
}
constexpr bool IsDigit(char16_t unit) noexcept { return unit >= u'0' && unit <= u'9'; }
constexpr bool IsWordUnit(char16_t unit) noexcept { return IsNameLetter(unit) || IsDigit(unit); }
