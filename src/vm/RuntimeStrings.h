// Run-time strings: the string objects a running program makes, in the script heap.
//
// A run-time string s (a cage offset) is one heap block of 2n + 18 bytes: the reference count
// at s - 4, the header word at s, the class link at s + 4, the length n at s + 8, the n UTF-16
// units from s + 12 and a NUL unit after them. Every string made here starts with count 1.
//
// Lengths read from machine memory are trusted but sized in 64 bits: a size the heap cannot
// serve is the out-of-memory KRuntimeError, never a wrapped small block. A heap that finds its
// records overwritten is an internal error (KException).
#pragma once

#include <cstdint>

#include "vm/Cage.h"
#include "vm/ImageFormat.h"

class KScriptEnvironment;

// ---- Reading a string object ----------------------------------------------------------------

inline uint32_t RTStringLength(uint32_t s) { return ReadU32(KCage::Host(s) + kStrLength); }
inline const uint8_t *RTStringUnits(uint32_t s) { return KCage::Host(s) + kStrChars; }
// The class pointer of an object: the object plus its class link.
inline uint32_t ObjectClassPointer(uint32_t o) {
    return o + static_cast<uint32_t>(ReadI32(KCage::Host(o) + kObjClassLink));
}
// The count lies below the object: the address wraps as a machine address, so a wild reference
// still lands inside the cage.
inline uint8_t *RTStringCountHost(uint32_t s) { return KCage::Host(s + static_cast<uint32_t>(kObjRefCount)); }
inline int32_t RTStringCount(uint32_t s) { return ReadI32(RTStringCountHost(s)); }
inline void SetRTStringCount(uint32_t s, int32_t count) { WriteI32(RTStringCountHost(s), count); }

// ---- Making strings -------------------------------------------------------------------------

// A new string of class `stringClass` (a class pointer) holding `count` units read from
// `units` (host memory of any alignment) followed by `moreCount` units from `moreUnits`.
uint32_t NewRTString(uint32_t stringClass, const uint8_t *units, uint64_t count, const uint8_t *moreUnits = nullptr,
                     uint64_t moreCount = 0);

// The string of the NUL-terminated `text`, of the environment's string class. Native
// libraries receive this maker.
uint32_t NewRTStringFromText(KScriptEnvironment &environment, const char16_t *text);
// The value in signed decimal.
uint32_t NewRTStringFromInt(uint32_t stringClass, int32_t value);
// The value in printf's "%lg" form, whatever the process locale ("0.1", "1e+100", "inf").
uint32_t NewRTStringFromDouble(uint32_t stringClass, double value);

// ---- Operations of the string instructions --------------------------------------------------

// A new string of the zero-terminated UTF-16 text at the machine address `text`.
uint32_t NewRTStringFromMemory(uint32_t stringClass, uint32_t text);
// A new string of the units in [begin, end) (machine addresses, taken as signed); the unit
// count is (end - begin) / 2 truncated toward zero, an empty string when end < begin. A range
// reaching past the machine's memory is an internal error (KException).
uint32_t NewRTStringFromRange(uint32_t stringClass, int32_t begin, int32_t end);

// Equality of two strings or nulls: units compared up to each one's first zero unit; two nulls
// are equal, a null and a string are not.
bool RTStringsEqual(uint32_t left, uint32_t right);

// A new string, left's units then right's, of the class of the first non-null operand; 0 when
// both are null. The operands' counts do not change.
uint32_t RTStringConcat(uint32_t left, uint32_t right);

// Appends `right` to the string `target` that a stack slot holds and returns what the slot
// holds afterwards. A shared target (count 2 or more) is replaced by a new string and loses the
// slot's count; a sole target grows in place (it may move), unless it lives in the image, where
// it is copied instead. A null target takes `right` with one more count; a null right changes
// nothing.
uint32_t RTStringAppend(const KScriptEnvironment &environment, uint32_t target, uint32_t right);
