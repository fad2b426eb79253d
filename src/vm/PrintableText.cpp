/*
 * Copies a text unit by unit, letting a small range test decide which units are replaced by a
 * visible escape.
 */
#include "vm/PrintableText.h"

#include <string>

namespace {

bool IsTerminalControl(char16_t unit) {
    if (unit == u'\t' || unit == u'\n' || unit == u'\r') return false;
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

}  // namespace

UString PrintableText(const UString &text) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(static_cast<size_t>(text.Length()));
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t unit = text[i];
        if (!IsTerminalControl(unit)) {
            out.push_back(unit);
            continue;
        }
        out += u"\\u00";
        out.push_back(kHex[unit >> 4]);
        out.push_back(kHex[unit & 0xF]);
    }
    return UString(out.data(), static_cast<int>(out.size()));
}
