// Loading images: a built image round-trips into the machine state, and every malformed image
// is refused with its own message before anything runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "ImageBuilder.h"
#include "RunHarness.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "support/StdoutCapture.h"
#include "support/TempDirectory.h"
#include "support/UText.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Loader.h"
#include "vm/Runner.h"

namespace {

// Fixture shared by the tests below. They load images into the cage, and the table-driven test
// resets the cage again for each of its cases.
class ImageLoad : public FreshCageTest {};

// Reads one 32-bit word of the footer, which is the last kFooterSize bytes of the image. The index
// counts words, so word 2 lies 8 bytes into the footer. The image must be at least kFooterSize
// bytes long, otherwise the unsigned subtraction wraps.
uint32_t FooterWord(const std::vector<uint8_t> &image, uint32_t word) {
    return ReadU32(&image[image.size() - kFooterSize + 4 * word]);
}
// Overwrites a single footer word and recomputes nothing else, so a test can make one value
// disagree with an otherwise consistent image.
void SetFooterWord(std::vector<uint8_t> &image, uint32_t word, uint32_t value) {
    WriteU32(&image[image.size() - kFooterSize + 4 * word], value);
}

// A small program with every part present: static pool, three classes, a literal, a prebuilt
// object, two libraries with one method, the start-up stub and a start procedure.
struct KSample {
    // The builder stays in the sample after Build, because the tests ask it for image offsets,
    // label positions and class pointers to compare with what was loaded.
    KImageBuilder b;
    KClassRef string, exception, divide;
    KImageRef literal, object, libA, libBCD, method;
    KLabel start, divideCtor, libraryStringCtor;
    std::vector<uint8_t> image;

    KSample() {
        // These 12 bytes push the RTTI part to image offset 12, which the round-trip test checks
        // through the string class.
        b.StaticPool(12);
        // Added before the other classes, so its row is the first one after the static pool.
        string = b.StringClass();
        exception = b.ExceptionClass();
        divide = b.AddClass(20, exception);
        literal = b.String(u"abc");
        object = b.Object(divide, 20);
        libA = b.Library(u"A");
        libBCD = b.Library(u"BCD");
        // Attached to the second library on purpose: its index must resolve to 1, which a value
        // left at zero would not match.
        method = b.Method(libBCD, u"Beep");
        // The labels are created unbound because the exception entries and the stub refer to code
        // that is emitted further down. Each one is bound before Build.
        start = b.NewLabel();
        divideCtor = b.NewLabel();
        libraryStringCtor = b.NewLabel();
        b.SetRaised(KRaisedException::DivideByZero, 20, divideCtor);
        b.SetLibraryStringConstructor(libraryStringCtor);
        // Comes before any other code, so the stub occupies the start of the code part, where
        // execution begins.
        b.Startup(start);
        b.Bind(start);
        b.Op(KVMOp::PushInt).I32(5);
        b.Op(KVMOp::Return);
        b.Bind(divideCtor);
        b.Op(KVMOp::ReturnThrow).I32(4);
        b.Bind(libraryStringCtor);
        b.Op(KVMOp::ReturnThrow).I32(8);
        image = b.Build();
    }
};

TEST_F(ImageLoad, BuiltImageRoundTripsIntoTheEnvironment) {
    KSample s;
    // The request carries the raw file bytes in. Loading sets its Image and fills the environment
    // from the same data.
    KAssemblyFile request;
    request.FileImage = s.image;
    KScriptEnvironment env;
    LoadImage(request, env);

    // Fatal on failure, because the checks below read cage memory through the loaded image's
    // offset.
    ASSERT_TRUE(request.IsLoaded());
    EXPECT_EQ(env.Image, request.Image);
    EXPECT_EQ(env.ImageSize, s.image.size());
    // Compares the opening kFooterSize bytes of the image, which start with the 12-byte pool and
    // the string class's row. The footer itself sits at the other end.
    EXPECT_EQ(0, std::memcmp(KCage::Host(env.Image), s.image.data(), kFooterSize));
    // Footer offsets count from the image's first byte, while the environment holds cage offsets.
    // That is why env.Image is added in the comparisons.
    const uint32_t k = FooterWord(s.image, kFooterCodeOffset);
    EXPECT_EQ(k, s.b.CodeOffset());
    EXPECT_EQ(env.Code, env.Image + k);
    EXPECT_EQ(env.IP, env.Code);
    EXPECT_EQ(env.BP, 0u);
    EXPECT_EQ(env.DP, 0u);
    EXPECT_EQ(env.PendingException, 0u);

    // The string class has the first row of the RTTI part, right after the 12-byte pool.
    EXPECT_EQ(env.StringClass - 4, env.Image + 12);
    // ClassPointer gives a reference within the builder, ImageOffset turns it into an image
    // offset, and env.Image moves it into the cage.
    EXPECT_EQ(env.ExceptionClass, env.Image + s.b.ImageOffset(s.b.ClassPointer(s.exception)));
    // A class pointer stands 4 bytes past the start of its row, just after the reference count.
    // The kRtti offsets count from the pointer, hence the 4 added back below.
    const uint8_t *row = KCage::Host(env.ExceptionClass - 4);
    EXPECT_EQ(ReadI32(row), 1);  // the row's reference count
    EXPECT_EQ(ReadU32(row + 4 + kRttiHeaderWord), kRttiHeaderWordValue);
    EXPECT_EQ(ReadU32(row + 4 + kRttiType), kRttiTypeValue);

    const auto &divide = env.Raised(KRaisedException::DivideByZero);
    EXPECT_EQ(divide.Size, 20u);
    // Label positions count from the start of the code, not of the image, so they are added to
    // env.Code.
    EXPECT_EQ(divide.Constructor, env.Code + s.b.LabelPosition(s.divideCtor));
    // The sample configures only DivideByZero, so this size of 16 does not come from the sample
    // but is the default for an exception left unset.
    EXPECT_EQ(env.Raised(KRaisedException::NoObject).Size, 16u);
    EXPECT_EQ(env.LibraryStringConstructor, env.Code + s.b.LabelPosition(s.libraryStringCtor));
    // The first instruction is the stub's Call.
    EXPECT_EQ(*KCage::Host(env.IP), VMOpByte(KVMOp::Call));
}

TEST_F(ImageLoad, LiteralsObjectsAndNativeTablesAreLaidOutAsTheFormatSays) {
    KSample s;
    KAssemblyFile request;
    request.FileImage = s.image;
    KScriptEnvironment env;
    LoadImage(request, env);
    const uint8_t *image = KCage::Host(env.Image);

    // "abc": count 1, header word, class link to string, length 3, the units and a NUL (24 bytes).
    const uint32_t p = s.b.ImageOffset(s.literal);
    // A reference points 4 bytes past the start of its object, so it is the start that is checked
    // for alignment.
    EXPECT_EQ((p - 4) % 4, 0u);
    EXPECT_EQ(ReadI32(image + p + kObjRefCount), 1);
    EXPECT_EQ(ReadU32(image + p + kObjHeaderWord), 4u);
    // The class link is a distance from the reference itself, not from the field that holds it. It
    // therefore stays valid wherever the image is placed in the cage.
    EXPECT_EQ(env.Image + p + ReadI32(image + p + kObjClassLink), env.StringClass);
    EXPECT_EQ(ReadI32(image + p + kStrLength), 3);
    // The string is built without a length, so it reads up to the first NUL. This checks the
    // terminator as well as the three units.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(image + p + kStrChars)), u"abc");
    EXPECT_EQ(s.b.ImageOffset(s.object) - p, 24u);  // the next object follows the 24-byte literal

    // Library "BCD" starts 24 bytes after "A"; the method's link lands on it.
    ASSERT_EQ(env.Libraries.size(), 2u);
    // Both size checks are fatal because the lines below index into the two lists.
    ASSERT_EQ(env.Methods.size(), 1u);
    EXPECT_EQ(env.Libraries[0].Record, env.Image + FooterWord(s.image, kFooterLibraryTable));
    EXPECT_EQ(env.Libraries[1].Record - env.Libraries[0].Record, 24u);
    EXPECT_EQ(env.Methods[0].Record, env.Image + FooterWord(s.image, kFooterMethodTable));
    EXPECT_EQ(env.Methods[0].Library, 1u);
    const uint8_t *method = KCage::Host(env.Methods[0].Record);
    // The library link counts from the start of the method record, so adding it to the record's
    // offset must give exactly the start of the library record.
    EXPECT_EQ(env.Methods[0].Record + ReadI32(method + kMethodLibraryLink), env.Libraries[1].Record);
    // The host values stay outside the image; the words hold index + 1.
    EXPECT_EQ(ReadU32(KCage::Host(env.Libraries[1].Record) + kLibHandle), 2u);
    EXPECT_EQ(ReadU32(method + kMethodAddress), 1u);
    // The tables end exactly where the code starts.
    EXPECT_EQ(FooterWord(s.image, kFooterMethodTable) + 26 + 2 * 4, FooterWord(s.image, kFooterCodeOffset));
}

TEST_F(ImageLoad, ProgramWithoutNativeMethodsHasEmptyTablesAtTheCode) {
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    b.Op(KVMOp::Return);
    std::vector<uint8_t> image = b.Build();
    const uint32_t k = FooterWord(image, kFooterCodeOffset);
    // The library table ends where the method table starts, and that one ends where the code
    // starts. With no records in either, all three offsets coincide.
    EXPECT_EQ(FooterWord(image, kFooterLibraryTable), k);
    EXPECT_EQ(FooterWord(image, kFooterMethodTable), k);
    EXPECT_EQ(FooterWord(image, kFooterLibraryCount), 0u);
    EXPECT_EQ(FooterWord(image, kFooterMethodCount), 0u);
    EXPECT_EQ(image.size() % 4, 0u);
    // The stub: Call, E_ExceptionJump with route 9 (to offset 17), then six one-byte instructions.
    const uint8_t stub[] = {86, 0, 0, 0, 22, 0, 0, 0, 88, 9, 0, 0, 0, 0, 0, 0, 189, 187, 91, 81, 32, 188};
    // The Call's operand 22 is the length of the stub. Counted from the Call at offset 0, it
    // reaches the start procedure bound right behind the stub.
    EXPECT_EQ(0, std::memcmp(&image[k], stub, sizeof stub));

    KAssemblyFile request;
    request.FileImage = image;
    KScriptEnvironment env;
    LoadImage(request, env);
    EXPECT_TRUE(env.Libraries.empty());
    EXPECT_TRUE(env.Methods.empty());
}

TEST_F(ImageLoad, RowWalksFollowTheRowFieldsAndStayInTheCage) {
    KImageBuilder b;
    const KClassRef base = b.AddClass(16);
    const KLabel start = b.NewLabel(), routine = b.NewLabel();
    KRowDef own;
    own.MemorySize = 28;
    own.Ancestor = base;
    // Both entries lead to the same routine and differ only in the first number, the adjustment to
    // this. Reading entry 1 must therefore give 8, not 0.
    own.Virtuals = {{0, routine}, {8, routine}};
    // A second row makes the class long enough to walk: the first row must not report itself as
    // last, and the second must lead back to the first.
    KRowDef second;
    second.DeltaToWholeHeader = 12;
    second.Ancestor = base;
    const KClassRef cls = b.AddClass(KClassDef{false, true, {own, second}});
    b.Startup(start);
    b.Bind(start);
    b.Op(KVMOp::Return);
    b.Bind(routine);
    b.Op(KVMOp::Return);
    KAssemblyFile request;
    request.FileImage = b.Build();
    KScriptEnvironment env;
    LoadImage(request, env);

    uint8_t *k = KCage::Host(env.Image + b.ImageOffset(b.ClassPointer(cls)));
    EXPECT_FALSE(RttiIsLast(k));
    EXPECT_EQ(RttiMemorySize(k), 28u);
    ASSERT_EQ(RttiVirtualCount(k), 2u);
    const uint8_t *entry = RttiVirtualEntry(k, 1);
    // Entries start 52 bytes past the row's pointer and take 8 bytes each, a this adjustment and a
    // code link, so entry 1 lies at 60.
    EXPECT_EQ(entry - k, 52 + 8);
    EXPECT_EQ(ReadI32(entry + kVirtualThisDelta), 8);
    // The code link is relative to the start of its own entry, not to the row or the code part.
    EXPECT_EQ(KCage::Offset(entry) + ReadI32(entry + kVirtualCodeLink), env.Code + b.LabelPosition(routine));

    uint8_t *next = RttiNextRow(k);
    // Two entries give 56 + 16 = 72 bytes from one row pointer to the next: 52 before the entries,
    // 16 for them, and 4 because the pointer stands past the start of its row.
    EXPECT_EQ(next - k, 56 + 2 * 8);
    EXPECT_TRUE(RttiIsLast(next));
    EXPECT_EQ(RttiDeltaToWholeHeader(next), 12u);
    // The real delta leads from a later row back to the first row of the class, here -72.
    EXPECT_EQ(next + RttiRealDelta(next), k);
    EXPECT_EQ(KCage::Offset(next + RttiAncestorDelta(next)), env.Image + b.ImageOffset(b.ClassPointer(base)));

    // A damaged count or index wraps like any machine address instead of leaving the cage.
    WriteU32(k + kRttiVirtualCount, 0xFFFFFFFFu);
    // The product 0xFFFFFFFF * 8 wraps in 32 bits to -8, so the walk lands 48 bytes past the row
    // pointer.
    EXPECT_EQ(RttiNextRow(k), k + 56 - 8);
    // The product 0x20000000 * 8 is exactly 2^32 and wraps to 0, which gives the address of entry
    // 0.
    EXPECT_EQ(RttiVirtualEntry(k, 0x20000000u), k + 52);
}

// One way to spoil a valid image. Damage edits a copy of the sample's bytes and may consult the
// sample, and What is the expected message without its common "Invalid image file: " prefix.
struct KMalformed {
    const char *Name;
    std::function<void(std::vector<uint8_t> &, const KSample &)> Damage;
    std::u16string What;
};

TEST_F(ImageLoad, MalformedImagesAreRefusedWithTheirMessage) {
    // Makes a damage function that sets a footer word to a fixed value. The inner lambda captures
    // by value because word and value are gone once the outer one returns.
    const auto footer = [](uint32_t word, uint32_t value) {
        return [=](std::vector<uint8_t> &image, const KSample &) { SetFooterWord(image, word, value); };
    };
    // Makes a damage function that shifts a footer word. The addition is unsigned and wraps, so a
    // delta of -1 lowers the word by one.
    const auto footerDelta = [](uint32_t word, int32_t delta) {
        return [=](std::vector<uint8_t> &image, const KSample &) {
            SetFooterWord(image, word, FooterWord(image, word) + delta);
        };
    };
    // Image offset at which the footer begins, which is also the end of the code. As a code offset
    // it leaves no code at all, and 4 more is already outside.
    const auto footerStart = [](std::vector<uint8_t> &image) { return uint32_t(image.size() - kFooterSize); };

    const std::vector<KMalformed> cases = {
        {"empty", [](auto &image, auto &) { image.clear(); }, u"the file is shorter than the 76-byte footer"},
        {"75 bytes", [](auto &image, auto &) { image.resize(75); }, u"the file is shorter than the 76-byte footer"},
        {"code beyond the footer",
         [&](auto &image, auto &) { SetFooterWord(image, kFooterCodeOffset, footerStart(image) + 4); },
         u"the code offset is outside the image"},
        {"code offset huge", footer(kFooterCodeOffset, 0xFFFFFFF0u), u"the code offset is outside the image"},
        {"code offset unaligned", footerDelta(kFooterCodeOffset, 2), u"the code offset is not a multiple of 4"},
        {"no code", [&](auto &image, auto &) { SetFooterWord(image, kFooterCodeOffset, footerStart(image)); },
         u"the image has no code"},
        {"string class 0", footer(kFooterStringClass, 0), u"the class pointer of string is outside the RTTI part"},
        {"string class in the code",
         [](auto &image, auto &) { SetFooterWord(image, kFooterStringClass, FooterWord(image, kFooterCodeOffset)); },
         u"the class pointer of string is outside the RTTI part"},
        {"Exception class huge", footer(kFooterExceptionClass, 0xFFFFFFFFu),
         u"the class pointer of Exception is outside the RTTI part"},
        {"object size below a header", footer(kFooterNoObjectSize, 11),
         u"the object size is smaller than an object header: ExceptionNoObject"},
        {"object size absurd", footer(FooterSizeWord(KRaisedException::AmbiguousCast), 0x7FFFFFFFu),
         u"the object size is too large: ExceptionAmbiguousCast"},
        {"constructor before the code",
         [](auto &image, auto &) {
             // Constructor words are image offsets. Four bytes before the code is still inside the
             // image, so a check against the image's size alone would accept it.
             SetFooterWord(image, kFooterDivideByZeroCtor, FooterWord(image, kFooterCodeOffset) - 4);
         },
         u"the constructor is outside the code: ExceptionDivideByZero"},
        {"constructor in the footer",
         [&](auto &image, auto &) { SetFooterWord(image, kFooterLibraryCtor, footerStart(image)); },
         u"the constructor is outside the code: ExceptionLibrary"},
        {"string constructor outside", footer(kFooterLibraryStringCtor, 0),
         u"the string constructor of ExceptionLibrary is outside the code"},
        {"tables reversed",
         [](auto &image, auto &) {
             // Puts the library table 2 bytes behind the method table, which breaks the order
             // libraries, methods, code.
             SetFooterWord(image, kFooterLibraryTable, FooterWord(image, kFooterMethodTable) + 2);
         },
         u"the native tables are outside the objects part"},
        {"one library too many", footerDelta(kFooterLibraryCount, 1),
         u"the library table does not end where the method table starts"},
        {"one library too few", footerDelta(kFooterLibraryCount, -1),
         u"the library table does not end where the method table starts"},
        {"library name too long",
         [](auto &image, auto &) {
             // The largest signed length makes the first record run far past the method table. The
             // walk has to notice this without its arithmetic wrapping back into range.
             WriteI32(&image[FooterWord(image, kFooterLibraryTable) + kLibNameLength], 0x7FFFFFFF);
         },
         u"the library table does not end where the method table starts"},
        {"library name length negative",
         [](auto &image, auto &) { WriteI32(&image[FooterWord(image, kFooterLibraryTable) + kLibNameLength], -1); },
         u"the library table does not end where the method table starts"},
        {"no method", footer(kFooterMethodCount, 0), u"the method table does not end where the code starts"},
        {"methods by the billion", footer(kFooterMethodCount, 0xFFFFFFFFu),
         u"the method table does not end where the code starts"},
        {"library link into a record",
         [](auto &image, auto &) {
             // Moves the link 2 bytes into the record it pointed at. The target is still within
             // the library table, so being in range is not enough: it must be the start of a
             // record.
             const uint32_t m = FooterWord(image, kFooterMethodTable);
             WriteI32(&image[m + kMethodLibraryLink], ReadI32(&image[m + kMethodLibraryLink]) + 2);
         },
         u"a method's library link does not land on a library record"},
        {"library link outside the image",
         [](auto &image, auto &) {
             // Points 2 GiB before the method record and thus before the image, so the target must
             // be rejected without being read.
             WriteI32(&image[FooterWord(image, kFooterMethodTable) + kMethodLibraryLink], INT32_MIN);
         },
         u"a method's library link does not land on a library record"},
    };

    for (const KMalformed &c : cases) {
        SCOPED_TRACE(c.Name);
        // Gives each case an empty cage, since the previous case also ran its image.
        ASSERT_TRUE(KCage::Reset());
        KSample s;
        // The damage goes to a copy, so the sample's own bytes and offsets stay valid for the
        // damage function to consult.
        std::vector<uint8_t> image = s.image;
        c.Damage(image, s);
        image.shrink_to_fit();  // so that a read past the end is caught by the sanitizer
        KAssemblyFile request;
        request.FileImage = image;
        KScriptEnvironment env;
        try {
            LoadImage(request, env);
            // Records the failure without leaving the test, so the checks below still run for this
            // case. An exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const KRuntimeError &e) {
            EXPECT_EQ(Text(e.Message()), u"Invalid image file: " + c.What);
        }
        // A refused image must not leave the request looking loaded.
        EXPECT_FALSE(request.IsLoaded());
        // A run of it prints MessageRuntimeError and ends with -1 before any instruction (the texts are ASCII).
        const KRunOutcome run = RunImage(image);
        EXPECT_EQ(run.Result, -1);
        const std::string what(c.What.begin(), c.What.end());
        EXPECT_EQ(run.Output, "[Runtime error] Invalid image file: " + what + "\n");
    }
}

TEST_F(ImageLoad, ImageTooLargeForTheCageIsRefusedBeforeItIsRead) {
    const uint8_t byte = 0;
    try {
        // Only one byte backs the claimed size, so any check that reads the footer first would
        // read out of bounds. The 64-bit constant keeps the size from wrapping when 1 is added.
        ValidateImage(&byte, uint64_t{kMaxImageSize} + 1);
        ADD_FAILURE() << "accepted";
    } catch (const KRuntimeError &e) {
        EXPECT_EQ(Text(e.Message()), u"Invalid image file: the image is too large for the machine's memory");
    }
}

TEST_F(ImageLoad, ImageFileTooLargeIsRefusedByItsSizeUnread) {
    // A sparse file of 3 GB: its size does not fit 31 bits, and reading it would take 3 GB.
    KTempDirectory dir;
    const std::string big = dir.Write("big.vm", std::string());
    // 3 << 30 is 3221225472, above the signed 32-bit maximum of 2147483647, hence the LL.
    // Truncating upwards extends the empty file without writing its contents.
    ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);
    // Starts out true, so the EXPECT_FALSE below passes only if the call really returned false.
    bool accepted = true;
    const std::string output = CaptureStdout([&] { accepted = AcceptImageFileSize(UFromBytes(big)); });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(output, "[Runtime error] Invalid image file: the image is too large for the machine's memory\n");

    // The largest image the machine holds, and a file that is not there, are left to the reader.
    const std::string fits = dir.Write("fits.vm", std::string());
    // Exactly kMaxImageSize must still pass. Together with the refusal of one byte more in the
    // test above, this fixes the limit as inclusive.
    ASSERT_EQ(truncate(fits.c_str(), kMaxImageSize), 0);
    for (const std::string &name : {fits, dir.PathOf("missing.vm")}) {
        // In the first round accepted still holds false from the oversized file, so the result has
        // to come from this call. The empty output shows that neither file is reported at this
        // stage.
        EXPECT_EQ(CaptureStdout([&] { accepted = AcceptImageFileSize(UFromBytes(name)); }), "");
        EXPECT_TRUE(accepted);
    }
}

TEST_F(ImageLoad, BuilderCountsJumpsAndImageOperandsFromTheInstruction) {
    KImageBuilder b;
    const KImageRef literal = b.String(u"x");
    // No stub is emitted in this test, so this label marks code offset 0.
    const KLabel back = b.Here();
    b.Op(KVMOp::PushInt).I32(1);  // offset 0, 8 bytes
    const KLabel ahead = b.NewLabel();
    // A forward jump: the label has no position yet, so the distance can only be filled in once it
    // is bound.
    b.Op(KVMOp::ShortJump).To(ahead);         // offset 8
    b.Op(KVMOp::Jump).To(back);               // offset 12
    b.Op(KVMOp::PushStringRef).Ref(literal);  // offset 20
    b.Bind(ahead);                            // offset 28
    b.Op(KVMOp::ConditionalIf).To(back);      // offset 28
    b.Op(KVMOp::PushChar).U16(0x0416);        // offset 32
    std::vector<uint8_t> image = b.Build();
    const uint8_t *code = &image[b.CodeOffset()];
    // The short jump at 8 goes to 28, so its 16-bit operand, 2 bytes into the instruction, holds
    // 20. Counting from the end of the instruction would give 16.
    EXPECT_EQ(ReadI16(code + 8 + 2), 20);
    // The long form keeps a 32-bit distance 4 bytes into the instruction. From 12 back to 0 it is
    // -12.
    EXPECT_EQ(ReadI32(code + 12 + 4), -12);
    // An image operand is also relative to its instruction, and is negative here because the
    // literal lies before the code. The sum is done in 64 bits so that signed and unsigned values
    // do not mix.
    EXPECT_EQ(int64_t{b.CodeOffset()} + 20 + ReadI32(code + 20 + 4), int64_t{b.ImageOffset(literal)});
    EXPECT_EQ(ReadI16(code + 28 + 2), -28);
    // Opcode, a zero padding byte, then the unit 0x0416 with its low byte first.
    const uint8_t pushChar[] = {60, 0, 0x16, 0x04};
    EXPECT_EQ(0, std::memcmp(code + 32, pushChar, 4));
    // The builder checks operands against the instruction: PushInt takes a 32-bit integer and
    // refuses a double, and Return takes no operand. Both calls come after Build, so the image
    // checked above is unaffected.
    EXPECT_THROW(b.Op(KVMOp::PushInt).F64(1.0), std::logic_error);
    EXPECT_THROW(b.Op(KVMOp::Return).I32(1), std::logic_error);
}

}  // namespace
