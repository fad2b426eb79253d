#include "vm/RuntimeStrings.h"

#include <cstring>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "core/Platform.h"
#include "vm/Environment.h"
#include "vm/Heap.h"
#include "vm/Interpreter.h"

namespace {

// The most units a string block can hold: larger sizes are refused by the heap anyway, and
// checking here keeps 2n + 18 from wrapping in 32 bits.
constexpr uint64_t kMaxStringUnits = (uint64_t{kHeapMaxRequest} - kStrEmptyBlockSize) / 2;

// Room for the decimal and "%lg" texts; a longer text is a failed conversion.
constexpr int kConvertBufferUnits = 50;

constexpr uint32_t kUnitSize = 2;

// A full heap is out of memory (MessageRuntimeError); a damaged one, or a block that is not live, is an
// internal error (MessageVmInternalError).
[[noreturn]] void FailHeap(const char16_t *what, KHeapResult result) {
    if (result == KHeapResult::kExhausted) ThrowMachineOutOfMemory();
    ThrowHeapFault(what, result);
}

// A zeroed heap block of `size` bytes; an impossible size or a full heap is out of memory.
uint32_t AllocateBlock(uint64_t size) {
    KHeap &heap = KCage::Heap();
    const uint32_t block = size > kHeapMaxRequest ? 0 : heap.Allocate(static_cast<uint32_t>(size));
    if (block != 0) return block;
    if (heap.IsCorrupted()) FailHeap(u"String allocation", KHeapResult::kCorrupted);
    ThrowMachineOutOfMemory();
}

// Header word and class link of the object `s` of class `classPointer`.
void WriteHeader(uint32_t s, uint32_t classPointer) {
    uint8_t *p = KCage::Host(s);
    WriteU32(p + kObjHeaderWord, RttiDeltaToWholeHeader(KCage::Host(classPointer)));
    WriteU32(p + kObjClassLink, classPointer - s);
}

void CheckUnits(uint64_t count) {
    if (count > kMaxStringUnits) ThrowMachineOutOfMemory();
}

bool InImage(const KScriptEnvironment &environment, uint32_t s) {
    return s >= environment.Image && s - environment.Image < environment.ImageSize;
}

}  // namespace

uint32_t NewRTString(uint32_t stringClass, const uint8_t *units, uint64_t count, const uint8_t *moreUnits,
                     uint64_t moreCount) {
    CheckUnits(count);
    CheckUnits(moreCount);
    const uint64_t total = count + moreCount;
    CheckUnits(total);
    const uint32_t block = AllocateBlock(StringBlockSize(total));
    const uint32_t s = block + kBlockToObject;
    uint8_t *p = KCage::Host(s);
    WriteI32(p + kObjRefCount, 1);
    WriteHeader(s, stringClass);
    WriteU32(p + kStrLength, static_cast<uint32_t>(total));
    // The sources are program memory and may overlap the new block (a wild reference).
    if (count != 0) std::memmove(p + kStrChars, units, count * kUnitSize);
    if (moreCount != 0) std::memmove(p + kStrChars + count * kUnitSize, moreUnits, moreCount * kUnitSize);
    WriteU16(p + kStrChars + total * kUnitSize, 0);
    return s;
}

uint32_t NewRTStringFromText(KScriptEnvironment &environment, const char16_t *text) {
    uint64_t count = 0;
    while (text[count] != 0) ++count;
    return NewRTString(environment.StringClass, reinterpret_cast<const uint8_t *>(text), count);
}

uint32_t NewRTStringFromInt(uint32_t stringClass, int32_t value) {
    char16_t text[kConvertBufferUnits];
    const int count = IntToText(value, text);
    return NewRTString(stringClass, reinterpret_cast<const uint8_t *>(text), static_cast<uint64_t>(count));
}

uint32_t NewRTStringFromDouble(uint32_t stringClass, double value) {
    char16_t text[kConvertBufferUnits];
    const int count = PlatformFormatDouble(value, text, kConvertBufferUnits - 1);
    if (count < 0) ThrowKException(u"Convert buffer is not enough");
    return NewRTString(stringClass, reinterpret_cast<const uint8_t *>(text), static_cast<uint64_t>(count));
}

uint32_t NewRTStringFromMemory(uint32_t stringClass, uint32_t text) {
    const uint8_t *units = KCage::Host(text);
    uint64_t count = 0;
    while (ReadU16(units + count * kUnitSize) != 0) ++count;
    return NewRTString(stringClass, units, count);
}

uint32_t NewRTStringFromRange(uint32_t stringClass, int32_t begin, int32_t end) {
    const int64_t bytes = int64_t{end} - int64_t{begin};
    const uint64_t count = bytes > 0 ? static_cast<uint64_t>(bytes) / kUnitSize : 0;
    CheckUnits(count);
    // The copy may read its source in any order, so the whole range must be machine memory.
    const auto from = static_cast<uint32_t>(begin);
    const uint64_t size = count * kUnitSize;
    if (size != 0 && uint64_t{from} + size > kCageWindowEnd) ThrowBlockOutside(from, size);
    return NewRTString(stringClass, KCage::Host(from), count);
}

bool RTStringsEqual(uint32_t left, uint32_t right) {
    if (left == right) return true;
    if (left == 0 || right == 0) return false;
    const uint8_t *a = RTStringUnits(left);
    const uint8_t *b = RTStringUnits(right);
    for (;; a += kUnitSize, b += kUnitSize) {
        const uint16_t unit = ReadU16(a);
        if (unit != ReadU16(b)) return false;
        if (unit == 0) return true;
    }
}

uint32_t RTStringConcat(uint32_t left, uint32_t right) {
    if (left == 0 && right == 0) return 0;
    const uint32_t classPointer = ObjectClassPointer(left != 0 ? left : right);
    const uint8_t *leftUnits = left != 0 ? RTStringUnits(left) : nullptr;
    const uint64_t leftCount = left != 0 ? RTStringLength(left) : 0;
    const uint8_t *rightUnits = right != 0 ? RTStringUnits(right) : nullptr;
    const uint64_t rightCount = right != 0 ? RTStringLength(right) : 0;
    return NewRTString(classPointer, leftUnits, leftCount, rightUnits, rightCount);
}

uint32_t RTStringAppend(const KScriptEnvironment &environment, uint32_t target, uint32_t right) {
    if (right == 0) return target;
    if (target == 0) {
        // Counts wrap in 32 bits, as every count the machine keeps (a program may write any).
        WriteU32(RTStringCountHost(right), ReadU32(RTStringCountHost(right)) + 1);
        return right;
    }
    const uint32_t classPointer = ObjectClassPointer(target);
    const uint64_t targetCount = RTStringLength(target);
    const uint64_t rightCount = RTStringLength(right);
    const int32_t count = RTStringCount(target);
    if (count >= 2 || InImage(environment, target)) {
        // Shared, or a literal of the image: the target stays as it is and the slot gets a copy.
        const uint32_t s =
            NewRTString(classPointer, RTStringUnits(target), targetCount, RTStringUnits(right), rightCount);
        // The slot's reference moves to the new string. A literal keeps the count that belongs to
        // the image.
        if (count >= 2) SetRTStringCount(target, count - 1);
        return s;
    }

    // The slot holds the only reference: grow the block where it is (it may move).
    CheckUnits(targetCount);
    CheckUnits(rightCount);
    const uint64_t total = targetCount + rightCount;
    CheckUnits(total);
    uint32_t block = 0;
    const KHeapResult result =
        KCage::Heap().Reallocate(target - kBlockToObject, static_cast<uint32_t>(StringBlockSize(total)), block);
    if (result != KHeapResult::kOk) FailHeap(u"String append", result);
    const uint32_t s = block + kBlockToObject;
    uint8_t *p = KCage::Host(s);
    WriteU32(p + kObjClassLink, classPointer - s);
    // Appending a string to itself reads the units from where they are now.
    const uint8_t *from = right == target ? p + kStrChars : RTStringUnits(right);
    std::memmove(p + kStrChars + targetCount * kUnitSize, from, rightCount * kUnitSize);
    WriteU16(p + kStrChars + total * kUnitSize, 0);
    WriteU32(p + kStrLength, static_cast<uint32_t>(total));
    return s;
}
