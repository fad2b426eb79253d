// Decimal constants: integers of 32 bits and reals.
#include <charconv>
#include <cstdint>
#include <string>

#include "base/Diagnostics.h"
#include "core/Localization.h"
#include "parser/Code.h"
#include "parser/ReaderUnits.h"

using ReaderUnits::Advance;

namespace {
constexpr uint64_t LargestInteger = 0xFFFFFFFFu;

int ExpectedMessage(int expected) {
    if (expected == KCode::NumberInteger) return MessageIntegerExpected;
    if (expected == KCode::NumberReal) return MessageRealExpected;
    return MessageNumberExpected;
}

// An integer past 32 bits is refused as too large; a real past every double as not a real.
int TooLargeMessage(int kind) { return kind == KCode::NumberInteger ? MessageIntegerTooLarge : MessageRealExpected; }

const char16_t *PassDigits(const char16_t *p, const char16_t *end) {
    while (p < end && IsDigit(*p)) ++p;
    return p;
}

// The value of the digits and '.' in [first, last), exactly rounded; false when it is too large
// for a double.
bool ConvertReal(const char16_t *first, const char16_t *last, double &value) {
    std::string text(first, last);  // digits and '.' only: each unit is its ASCII byte
    if (text.back() == '.') text.push_back('0');
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small is zero; too large is an error. Only an integer part beyond every double is too large.
        if (text.find_first_not_of('0') < text.find('.')) return false;
        value = 0.0;
    }
    return true;
}
}  // namespace

void KCode::ReadNumber(KNumber &number, int expected) {
    if (AtEnd() || !IsDigit(*Position.Pointer)) ReportError(InternationalMessage(ExpectedMessage(expected)));
    const KSourcePosition start = Position;
    number.Value.Real = 0.0;  // all 8 value bytes defined: an integer fills only the first 4

    // Integer digits, kept exact up to the first value past 32 bits.
    uint64_t value = 0;
    const char16_t *digitsEnd = PassDigits(Position.Pointer, TextEnd);
    for (const char16_t *p = Position.Pointer; p < digitsEnd && value <= LargestInteger; ++p)
        value = value * 10 + uint64_t(*p - u'0');
    Advance(Position, digitsEnd - Position.Pointer);

    bool fits = value <= LargestInteger;
    if (!AtEnd() && *Position.Pointer == u'.') {
        number.Kind = NumberReal;
        Advance(Position, PassDigits(Position.Pointer + 1, TextEnd) - Position.Pointer);
        fits = ConvertReal(start.Pointer, Position.Pointer, number.Value.Real);
    } else {
        number.Kind = NumberInteger;
        // Values up to 4294967295 wrap to 32 bits, so 2147483648 reads as INT_MIN for "-2147483648".
        number.Value.Integer = static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    if (expected != NumberAny && expected != number.Kind) ReportError(InternationalMessage(ExpectedMessage(expected)));
    if (!fits) diagnostics->ReportErrorAt(InternationalMessage(TooLargeMessage(number.Kind)), {start, Position});
    LastToken.End = Position;
}
