/*
 * Turns the bytes of an image file into a machine state ready to run. Checking comes first and
 * only reads: ValidateImage tests the footer, then what the footer points at, and collects the
 * offsets of the native records in a KImageLayout. LoadImage then copies the image into the cage,
 * and FillEnvironment adds the block's address to those offsets and numbers the native records in
 * the copy. The checks build on one another, so their order matters, and a fault throws before the
 * cage or the environment has changed.
 */
#include "vm/Loader.h"

#include <algorithm>
#include <cstring>

#include "core/Kexceptions.h"
#include "core/Kstrings.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Opcodes.h"

namespace {

[[noreturn]] void ThrowInvalidImage(const char16_t *what) {
    throw KRuntimeError(UString(u"Invalid image file: ") + UString(what));
}

// Indexed by the value of KRaisedException, so the order must match that enum.
const char16_t *const kRaisedClassNames[kRaisedExceptionCount] = {u"ExceptionNoObject", u"ExceptionDivideByZero",
                                                                  u"ExceptionInvalidCast", u"ExceptionAmbiguousCast",
                                                                  u"ExceptionLibrary"};

[[noreturn]] void ThrowInvalidRaised(const char16_t *what, uint32_t index) {
    throw KRuntimeError(UString(u"Invalid image file: ") + UString(what) + UString(kRaisedClassNames[index]));
}

// The whole row of a class pointer must lie in the image before the native tables.
bool IsRowBefore(uint32_t classPointer, uint32_t end) {
    // The first test keeps the subtraction from wrapping for a pointer smaller than its place in
    // the row; the sum is made in 64 bits so that it cannot wrap either.
    return classPointer >= kRttiClassPointerInRow &&
           uint64_t{classPointer} - kRttiClassPointerInRow + kRttiRowSize <= end;
}

// Needs size >= kFooterSize, which ValidateImage tests first, or footerStart would wrap. The later
// checks rely on the code offset being proved here to lie before the footer.
void CheckCode(const KImageFooter &f, uint64_t size) {
    const uint32_t k = f[kFooterCodeOffset];
    const uint64_t footerStart = size - kFooterSize;
    if (k > footerStart) ThrowInvalidImage(u"the code offset is outside the image");
    if (k % 4 != 0) ThrowInvalidImage(u"the code offset is not a multiple of 4");
    if (k == footerStart) ThrowInvalidImage(u"the image has no code");
}

void CheckClasses(const KImageFooter &f) {
    // The library table's offset is not yet checked at this point, so the smaller of the two is
    // taken: the code offset is known to be inside the image and caps the bound.
    const uint32_t end = std::min(f[kFooterLibraryTable], f[kFooterCodeOffset]);
    if (!IsRowBefore(f[kFooterStringClass], end))
        ThrowInvalidImage(u"the class pointer of string is outside the RTTI part");
    if (!IsRowBefore(f[kFooterExceptionClass], end))
        ThrowInvalidImage(u"the class pointer of Exception is outside the RTTI part");
}

void CheckRaised(const KImageFooter &f, uint64_t size) {
    const uint32_t k = f[kFooterCodeOffset];
    const auto inCode = [&](uint32_t offset) { return offset >= k && offset < size - kFooterSize; };
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i) {
        const auto e = static_cast<KRaisedException>(i);
        const uint32_t objectSize = f[FooterSizeWord(e)];
        // RaiseMachineException allocates this size and writes the object's count without looking
        // at it again, so both bounds must hold before the run.
        if (objectSize < kObjectHeaderSize)
            ThrowInvalidRaised(u"the object size is smaller than an object header: ", i);
        if (objectSize > kMaxRaisedObjectSize) ThrowInvalidRaised(u"the object size is too large: ", i);
        if (!inCode(f[FooterCtorWord(e)])) ThrowInvalidRaised(u"the constructor is outside the code: ", i);
    }
    if (!inCode(f[kFooterLibraryStringCtor]))
        ThrowInvalidImage(u"the string constructor of ExceptionLibrary is outside the code");
}

// Walks `count` records from `start`; each must fit before `end` and the last must end there.
template <typename OnRecord>
void WalkTable(const uint8_t *image, uint32_t start, uint32_t end, uint32_t count, uint32_t fixedSize,
               uint32_t lengthOffset, const char16_t *fault, OnRecord onRecord) {
    // Needs start <= end. Each record is proved to fit before pos moves past it, so pos never
    // exceeds end and end - pos cannot wrap. A count of 0 passes only when start equals end.
    uint32_t pos = start;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - pos < fixedSize) ThrowInvalidImage(fault);
        const int32_t units = ReadI32(image + pos + lengthOffset);
        if (units < 0) ThrowInvalidImage(fault);
        // A record is its fixed part plus a name of 2-byte units, so 5 units add 10 bytes. In 32
        // bits a length of 0x7FFFFFFF would double to 0xFFFFFFFE and wrap once the fixed part is
        // added, passing for a short record.
        const uint64_t recordSize = fixedSize + 2 * uint64_t(units);
        if (recordSize > end - pos) ThrowInvalidImage(fault);
        // Called only once the whole record is known to fit, so the callback may read its fixed
        // fields.
        onRecord(pos);
        pos += static_cast<uint32_t>(recordSize);
    }
    if (pos != end) ThrowInvalidImage(fault);
}

void CheckTables(const uint8_t *image, KImageLayout &layout) {
    const KImageFooter &f = layout.Footer;
    const uint32_t libraries = f[kFooterLibraryTable];
    const uint32_t methods = f[kFooterMethodTable];
    const uint32_t code = f[kFooterCodeOffset];
    // Gives both walks below start <= end, and with the code offset already checked it keeps them
    // inside the image.
    if (libraries > methods || methods > code) ThrowInvalidImage(u"the native tables are outside the objects part");

    WalkTable(image, libraries, methods, f[kFooterLibraryCount], kLibRecordFixedSize, kLibNameLength,
              u"the library table does not end where the method table starts",
              [&](uint32_t pos) { layout.LibraryRecords.push_back(pos); });

    // The walk adds offsets in rising order, which the binary search below depends on.
    const std::vector<uint32_t> &records = layout.LibraryRecords;
    WalkTable(image, methods, code, f[kFooterMethodCount], kMethodRecordFixedSize, kMethodNameLength,
              u"the method table does not end where the code starts", [&](uint32_t pos) {
                  // The link counts from the method record's own start and may be negative, hence
                  // the signed 64-bit sum. A record at 500 with link -100 targets 400; with
                  // library records at 360 and 400 that is index 1. A target of 380 also finds
                  // 400, but the equality test refuses it.
                  const int64_t target = int64_t{pos} + ReadI32(image + pos + kMethodLibraryLink);
                  const auto it = std::lower_bound(records.begin(), records.end(), target);
                  if (it == records.end() || int64_t{*it} != target)
                      ThrowInvalidImage(u"a method's library link does not land on a library record");
                  layout.MethodRecords.push_back({pos, static_cast<uint32_t>(it - records.begin())});
              });
}

// The footer's positions are image offsets; adding `image` makes them machine addresses. The sizes
// are copied as they are.
void FillEnvironment(const KImageLayout &layout, uint32_t image, uint32_t size, KScriptEnvironment &env) {
    const KImageFooter &f = layout.Footer;
    env.Image = image;
    env.ImageSize = size;
    env.Code = image + f[kFooterCodeOffset];
    env.StringClass = image + f[kFooterStringClass];
    env.ExceptionClass = image + f[kFooterExceptionClass];
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i) {
        const auto e = static_cast<KRaisedException>(i);
        env.RaisedClasses[i].Size = f[FooterSizeWord(e)];
        env.RaisedClasses[i].Constructor = image + f[FooterCtorWord(e)];
    }
    env.LibraryStringConstructor = image + f[kFooterLibraryStringCtor];
    env.BP = 0;
    env.DP = 0;
    env.IP = env.Code;
    env.PendingException = 0;

    uint8_t *host = KCage::Host(image);
    env.Libraries.clear();
    env.Methods.clear();
    // Keeps the order of LibraryRecords, so the index stored in each method record also fits
    // env.Libraries.
    for (uint32_t offset : layout.LibraryRecords) {
        env.Libraries.push_back({image + offset, nullptr});
        // Read after the push, so the size is the index + 1: the first library gets 1 and no
        // record gets 0.
        WriteU32(host + offset + kLibHandle, static_cast<uint32_t>(env.Libraries.size()));
    }
    for (const KImageLayout::KMethodRecord &m : layout.MethodRecords) {
        env.Methods.push_back({image + m.Offset, m.Library, nullptr});
        WriteU32(host + m.Offset + kMethodAddress, static_cast<uint32_t>(env.Methods.size()));
    }
}

}  // namespace

void CheckImageSize(uint64_t size) {
    if (size > kMaxImageSize) ThrowInvalidImage(u"the image is too large for the machine's memory");
}

// The size tests come before the footer is read: the first makes sure there is one, the second
// that the size fits the 32-bit cast.
KImageLayout ValidateImage(const uint8_t *image, uint64_t size) {
    if (size < kFooterSize) ThrowInvalidImage(u"the file is shorter than the 76-byte footer");
    CheckImageSize(size);
    KImageLayout layout;
    layout.Footer = KImageFooter::Read(image, static_cast<uint32_t>(size));
    CheckCode(layout.Footer, size);
    CheckClasses(layout.Footer);
    CheckRaised(layout.Footer, size);
    CheckTables(image, layout);
    return layout;
}

void LoadImage(KAssemblyFile &request, KScriptEnvironment &environment) {
    const uint64_t size = request.FileImage.size();
    const KImageLayout layout = ValidateImage(request.FileImage.data(), size);
    const uint32_t image = KCage::PlaceBlock(static_cast<uint32_t>(size));
    if (image == 0) ThrowInvalidImage(u"the image is too large for the machine's memory");
    // Must come before FillEnvironment, which writes the handle and address words into this copy;
    // the bytes in request.FileImage stay as they were read.
    std::memcpy(KCage::Host(image), request.FileImage.data(), size);
    // The footer is read; in the machine's memory its bytes read as zero, so a program that runs
    // off the end of its code meets opcode 0, an invalid opcode, within its longest step (an
    // instruction of 16 bytes, or a release's two halves of 20).
    static_assert(kFooterSize >= 32 && kVMOpSize[0] == 0);
    std::memset(KCage::Host(image) + size - kFooterSize, 0, kFooterSize);
    request.Image = image;
    request.ImageSize = static_cast<uint32_t>(size);
    FillEnvironment(layout, image, request.ImageSize, environment);
}
