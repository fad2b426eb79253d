// Appending to and patching the RTTI storage. Every append may move the block, so writers keep
// offsets and patch through them; new bytes are zero, so gaps and unfilled fields read as 0.
#pragma once

#include <cstdint>

#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "vm/VmMemory.h"

namespace KRttiBytes {

// Appends n zero bytes; the offset of the first.
inline uint32_t Append(KMemStorage &rtti, uint32_t n) {
    const uint32_t at = rtti.Size();
    rtti.Expand(n);
    return at;
}

// A word or byte inside what was appended; a place outside it is an internal error.
inline uint8_t *Place(KMemStorage &rtti, uint32_t at, uint32_t width) {
    if (uint64_t{at} + width > rtti.Size()) throw EKUnexpectedExecutionPoint();
    return rtti.Block() + at;
}
inline void Put32(KMemStorage &rtti, uint32_t at, int32_t value) { WriteI32(Place(rtti, at, 4), value); }
inline int32_t Get32(KMemStorage &rtti, uint32_t at) { return ReadI32(Place(rtti, at, 4)); }
inline void Put16(KMemStorage &rtti, uint32_t at, uint16_t value) {
    uint8_t *p = Place(rtti, at, 2);
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void Put8(KMemStorage &rtti, uint32_t at, uint8_t value) { *Place(rtti, at, 1) = value; }

// Appends a word and returns its offset.
inline uint32_t Append32(KMemStorage &rtti, int32_t value) {
    const uint32_t at = Append(rtti, 4);
    Put32(rtti, at, value);
    return at;
}

// Grows the block ahead of a class's rows or record: when fewer than 1000 bytes are free, to the
// size + 1500. The size does not change.
inline void ReserveAhead(KMemStorage &rtti) {
    if (rtti.Size() > UINT32_MAX - KMemStorage::Step - 1500) ThrowOutOfMemory();
    if (uint64_t{rtti.Capacity()} < uint64_t{rtti.Size()} + 1000) rtti.Allocate(rtti.Size() + 1500, false);
}

}  // namespace KRttiBytes
