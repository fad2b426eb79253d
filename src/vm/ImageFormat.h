// The byte layout of a bytecode image and of the objects that live in machine memory.
//
// An image is, with no gaps: the static pool, the RTTI part, the objects part (prebuilt
// objects, string literals, then the library and method tables), the code and a 76-byte
// footer of 19 little-endian words. Every size and offset used to read or write an image comes
// from the constants here, never from the size of a host type.
#pragma once

#include <cstdint>

#include "vm/Cage.h"
#include "vm/VmMemory.h"

// ---- Footer --------------------------------------------------------------------------------

inline constexpr uint32_t kFooterWordCount = 19;
inline constexpr uint32_t kFooterSize = 4 * kFooterWordCount;  // 76

// Word indexes of the footer.
enum KFooterWord : uint32_t {
    kFooterOne = 0,             // always 1, not read
    kFooterCodeOffset = 1,      // K, the image offset of the code
    kFooterStringClass = 2,     // class pointer of `string`
    kFooterExceptionClass = 3,  // class pointer of `Exception`
    kFooterNoObjectSize = 4,    // ExceptionNoObject: memory size, constructor
    kFooterNoObjectCtor = 5,
    kFooterDivideByZeroSize = 6,  // ExceptionDivideByZero
    kFooterDivideByZeroCtor = 7,
    kFooterInvalidCastSize = 8,  // ExceptionInvalidCast
    kFooterInvalidCastCtor = 9,
    kFooterAmbiguousCastSize = 10,  // ExceptionAmbiguousCast
    kFooterAmbiguousCastCtor = 11,
    kFooterLibrarySize = 12,  // ExceptionLibrary
    kFooterLibraryCtor = 13,
    kFooterLibraryStringCtor = 14,  // ExceptionLibrary(string)
    kFooterLibraryTable = 15,       // image offset of the library table
    kFooterLibraryCount = 16,
    kFooterMethodTable = 17,  // image offset of the method table
    kFooterMethodCount = 18,
};

// The machine's own exception classes, in footer order (size word, constructor word).
enum class KRaisedException : uint32_t {
    NoObject = 0,
    DivideByZero = 1,
    InvalidCast = 2,
    AmbiguousCast = 3,
    Library = 4,
};
inline constexpr uint32_t kRaisedExceptionCount = 5;

inline constexpr uint32_t FooterSizeWord(KRaisedException e) {
    return kFooterNoObjectSize + 2 * static_cast<uint32_t>(e);
}
inline constexpr uint32_t FooterCtorWord(KRaisedException e) { return FooterSizeWord(e) + 1; }

// The footer words as numbers, read from the last 76 bytes of an image of `imageSize` bytes
// (which must be at least kFooterSize).
struct KImageFooter {
    uint32_t Words[kFooterWordCount] = {};

    static KImageFooter Read(const uint8_t *image, uint32_t imageSize);
    void Write(uint8_t *image, uint32_t imageSize) const;
    uint32_t operator[](uint32_t word) const { return Words[word]; }
};

// ---- Objects -------------------------------------------------------------------------------

// Places around an object pointer P.
inline constexpr int32_t kObjRefCount = -4;   // int32 reference count
inline constexpr int32_t kObjHeaderWord = 0;  // DeltaToWholeHeader of the object's row
inline constexpr int32_t kObjClassLink = 4;   // class pointer - P
inline constexpr int32_t kObjFields = 8;      // first field
// A memory block starts with the reference count; its object pointer is 4 bytes further.
inline constexpr uint32_t kBlockToObject = 4;
// The reference count, header word and class link of an object without fields.
inline constexpr uint32_t kObjectHeaderSize = 12;
// The word after an object's fields (the part of the header that follows them).
inline constexpr uint32_t kObjectTrailerSize = kObjectHeaderSize - kObjFields;
// A reference to an object: a 32-bit cage offset, in a field, a static slot or a variable.
inline constexpr uint32_t kReferenceSize = 4;

// Run-time string: an object of `string` with its length and UTF-16 units and a NUL.
inline constexpr int32_t kStrLength = 8;
inline constexpr int32_t kStrChars = 12;
inline constexpr uint32_t kStrEmptyBlockSize = 18;
inline constexpr uint64_t StringBlockSize(uint64_t units) { return 2 * units + kStrEmptyBlockSize; }

// Event object: the address of its handler items and their number, its first two fields. An item
// is the handler's object (null for a static handler), then the code address of its method.
inline constexpr int32_t kEventHandlers = 8;
inline constexpr int32_t kEventHandlerCount = 12;
inline constexpr uint32_t kEventItemSize = 8;
inline constexpr uint32_t kEventItemCode = 4;

// ---- RTTI rows (offsets from a row's class pointer K = row start + 4) -----------------------

inline constexpr uint32_t kRttiRowSize = 56;
inline constexpr uint32_t kRttiClassPointerInRow = 4;
inline constexpr int32_t kRttiRefCount = -4;
inline constexpr int32_t kRttiHeaderWord = 0;  // holds 4
inline constexpr int32_t kRttiClassLink = 4;   // row link to `Metatype`
inline constexpr int32_t kRttiType = 8;        // holds 2
inline constexpr int32_t kRttiSizeInAssembly = 12;
inline constexpr int32_t kRttiDeltaToWholeHeader = 16;
inline constexpr int32_t kRttiMemorySize = 20;
inline constexpr int32_t kRttiStackSize = 24;
inline constexpr int32_t kRttiIsStruct = 28;                   // 1 byte
inline constexpr int32_t kRttiIsNeedReferenceManagement = 29;  // 1 byte
inline constexpr int32_t kRttiAncestorDelta = 32;              // row link, 0 for none
inline constexpr int32_t kRttiRealDelta = 36;                  // row link to the class's first row
inline constexpr int32_t kRttiClassInfoDelta = 40;
inline constexpr int32_t kRttiIsAggregated = 44;  // 1 byte
inline constexpr int32_t kRttiIsLast = 45;        // 1 byte
inline constexpr int32_t kRttiVirtualCount = 48;
inline constexpr int32_t kRttiVirtualEntries = 52;
inline constexpr uint32_t kRttiHeaderWordValue = 4;
inline constexpr uint32_t kRttiTypeValue = 2;

// The class information record that the first row's kRttiClassInfoDelta leads to: its 48-byte
// head holds, at kClassInfoNameAt, the offset from the record's first byte to the class's name, a
// 32-bit count of UTF-16 units followed by the units.
inline constexpr uint32_t kClassInfoHeadSize = 48;
inline constexpr int32_t kClassInfoNameAt = 16;
inline constexpr uint32_t kNameCountSize = 4;

// A virtual routine entry: this-pointer delta, then a code link counted from the entry.
inline constexpr uint32_t kVirtualEntrySize = 8;
inline constexpr int32_t kVirtualThisDelta = 0;
inline constexpr int32_t kVirtualCodeLink = 4;

// Readers of a row through its class pointer.
inline uint32_t RttiDeltaToWholeHeader(const uint8_t *k) { return ReadU32(k + kRttiDeltaToWholeHeader); }
inline uint32_t RttiMemorySize(const uint8_t *k) { return ReadU32(k + kRttiMemorySize); }
inline int32_t RttiAncestorDelta(const uint8_t *k) { return ReadI32(k + kRttiAncestorDelta); }
inline int32_t RttiRealDelta(const uint8_t *k) { return ReadI32(k + kRttiRealDelta); }
inline bool RttiIsLast(const uint8_t *k) { return k[kRttiIsLast] != 0; }
inline uint32_t RttiVirtualCount(const uint8_t *k) { return ReadU32(k + kRttiVirtualCount); }

// The entry of slot `index` and the class pointer of the next row of the same class (valid
// only when the row is not last), as machine addresses. Like every address a program makes
// they are computed modulo 2^32: a damaged count or index cannot lead outside the cage.
inline uint32_t RttiVirtualEntryAddr(uint32_t k, uint32_t index) {
    return k + kRttiVirtualEntries + kVirtualEntrySize * index;
}
inline uint32_t RttiNextRowAddr(uint32_t k, uint32_t virtualCount) {
    return k + kRttiRowSize + kVirtualEntrySize * virtualCount;
}
// The same for a row in the cage, given and returned as host addresses.
inline uint8_t *RttiVirtualEntry(uint8_t *k, uint32_t index) {
    return KCage::Host(RttiVirtualEntryAddr(KCage::Offset(k), index));
}
inline uint8_t *RttiNextRow(uint8_t *k) { return KCage::Host(RttiNextRowAddr(KCage::Offset(k), RttiVirtualCount(k))); }

// ---- Native library and method tables -------------------------------------------------------

// AssemblyLibraryRecord: 22 + 2n bytes, records follow one another without alignment.
inline constexpr uint32_t kLibHandle = 0;    // host handle slot (see the loader)
inline constexpr uint32_t kLibReserved = 4;  // 12 reserved bytes
inline constexpr uint32_t kLibNameLength = 16;
inline constexpr uint32_t kLibName = 20;
inline constexpr uint32_t kLibRecordFixedSize = 22;
inline constexpr uint64_t LibraryRecordSize(uint64_t units) { return kLibRecordFixedSize + 2 * units; }

// AssemblyMethodRecord: 26 + 2n bytes.
inline constexpr uint32_t kMethodAddress = 0;      // host address slot (see the loader)
inline constexpr uint32_t kMethodLibraryLink = 4;  // library record - this record (negative)
inline constexpr uint32_t kMethodReserved = 8;     // 12 reserved bytes
inline constexpr uint32_t kMethodNameLength = 20;
inline constexpr uint32_t kMethodName = 24;
inline constexpr uint32_t kMethodRecordFixedSize = 26;
inline constexpr uint64_t MethodRecordSize(uint64_t units) { return kMethodRecordFixedSize + 2 * units; }

// ---- The start-up stub at code offset 0 -------------------------------------------------------

inline constexpr uint32_t kStartupStubSize = 22;
inline constexpr uint32_t kStartupRouteTarget = 17;  // PopupUnhandledException

// ---- The machine stack ----------------------------------------------------------------------

// The capacity is fixed for the run. A release that runs destructors takes a frame for each object
// it releases in turn, and recursion a frame per call, so the stack is as large as a native main
// thread's (8 MiB): a list of a few hundred thousand nodes is released and recursion goes a few
// hundred thousand calls deep. The block is placed once and its pages are touched only as the
// stack reaches them, so a program that stays shallow pays nothing for the size.
inline constexpr uint32_t kStackCapacity = 8u * 1024 * 1024;
inline constexpr uint32_t kStackGuardSize = 4;
inline constexpr uint8_t kStackGuard[kStackGuardSize] = {0xAA, 0xBB, 0xCC, 0xDD};
