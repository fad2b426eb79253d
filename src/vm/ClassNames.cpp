/*
 * Follows relative links through the image, from a class pointer to the first row, the information
 * record and then the counted UTF-16 name. Each address is formed in 64 bits and range-checked
 * before it is read. A failed check ends the walk with an empty string.
 */
#include "vm/ClassNames.h"

#include <string>

#include "vm/ImageFormat.h"

namespace {

// Whether the `length` bytes at `address` (computed in 64 bits) lie inside the image.
bool InImage(const KRunContext &c, uint64_t address, uint64_t length) {
    // The length is compared with the bytes left, so no sum can wrap: 4 bytes before the end, 4
    // passes and 5 fails.
    return address >= c.Image && address <= c.ImageEnd && length <= c.ImageEnd - address;
}

}  // namespace

UString ClassNameInImage(const KRunContext &c, uint32_t classPointer) {
    if (!InImage(c, uint64_t{classPointer} + kRttiRealDelta, 4)) return UString();
    const uint64_t firstRow = uint64_t{classPointer} + Load32(c, classPointer + kRttiRealDelta);
    if (!InImage(c, firstRow + kRttiClassInfoDelta, 4)) return UString();
    const int32_t toRecord = Load32(c, static_cast<uint32_t>(firstRow + kRttiClassInfoDelta));
    if (toRecord <= 0) return UString();
    const uint64_t record = firstRow + uint64_t(toRecord);
    if (!InImage(c, record, kClassInfoHeadSize)) return UString();
    const int32_t toName = Load32(c, static_cast<uint32_t>(record + kClassInfoNameAt));
    // A smaller offset, zero and negative ones included, would put the name inside the record's
    // own head.
    if (toName < int32_t(kClassInfoHeadSize)) return UString();
    const uint64_t name = record + uint64_t(toName);
    if (!InImage(c, name, kNameCountSize)) return UString();
    const int32_t units = Load32(c, static_cast<uint32_t>(name));
    if (units < 0 || !InImage(c, name + kNameCountSize, 2 * uint64_t(units))) return UString();
    std::u16string text(static_cast<size_t>(units), u'\0');
    const uint8_t *chars = Host(c, static_cast<uint32_t>(name + kNameCountSize));
    for (int32_t i = 0; i < units; ++i) text[size_t(i)] = char16_t(ReadU16(chars + 2 * i));
    return UString(text.data(), units);
}
