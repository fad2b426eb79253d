// Native libraries: loading and linking with their messages, calls through the platform's
// convention with every kind of argument and result, the three ways a method fails, and records
// the machine must refuse. The libraries are built next to this test (tests/vm/native).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ImageBuilder.h"
#include "RunHarness.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "support/UText.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Environment.h"
#include "vm/Heap.h"
#include "vm/Loader.h"
#include "vm/NativeCall.h"
#include "vm/NativeLibraries.h"
#include "vm/Runner.h"
#include "vm/RuntimeStrings.h"

namespace {

// Builds small program images in memory whose code calls methods of a test library, and checks
// what the machine does with each call. A fixture test first adds its calls, then runs Load(), and
// only then turns labels into addresses, lays arguments on the machine's stack and executes one
// instruction with CallLibraryMethod. The failure tests read the frame that a failing method
// leaves for an exception constructor. The loading tests need no call at all, only library and
// method records. The last group runs complete images through RunAssembly and compares the result
// and the console text.
constexpr uint32_t kVoid = 1, kChar = 2, kInt = 3, kDouble = 4, kBool = 5, kPointer = 6, kStruct = 7;
// The bare name, as it stands in an image; the loader puts the directory before it and ".so" after
// it.
const std::u16string kLibrary = u"tovictestlib";

// Widens the path byte by byte, which gives the right text as long as the path is plain ASCII. The
// closing slash matters, because expected messages append the file name directly.
std::u16string BinDir() {
    const std::string dir = TOVIC_BIN_DIR "/";
    return std::u16string(dir.begin(), dir.end());
}

// Copies a machine string out of the cage, given its address. The length counts 16-bit units,
// hence twice as many bytes to copy.
std::u16string StringText(uint32_t s) {
    std::u16string text(RTStringLength(s), u'\0');
    std::memcpy(text.data(), RTStringUnits(s), 2 * text.size());
    return text;
}

// Little-endian bytes of stack values, lowest address first.
struct KBytes {
    std::vector<uint8_t> Data;
    // Each appender returns the object, so values chain in stack order. Nothing is padded:
    // U16(7).I32(5) gives the six bytes 07 00 05 00 00 00, which is how the machine packs a char
    // followed by an int.
    KBytes &I32(int32_t v) { return Raw(&v, 4); }
    KBytes &U16(uint16_t v) { return Raw(&v, 2); }
    KBytes &F64(double v) { return Raw(&v, 8); }
    KBytes &Raw(const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        Data.insert(Data.end(), b, b + n);
        return *this;
    }
};

// One CallLibrary to a method of the test library.
struct KCallDef {
    // Without the leading underscore: "Seven" is looked up in the library as "_Seven".
    std::u16string Method;
    std::vector<uint32_t> Codes;  // result first
    // One byte size for each kStruct in Codes, in the same order, the result's included.
    std::vector<uint32_t> Structs;
    // Bytes of the parameters alone, without the result: an int and a double make 12. The machine
    // recomputes this sum from the codes and refuses a record that differs.
    uint32_t StackSize = 0;
};

// An image whose code holds one CallLibrary per definition (methods of one or more libraries),
// loaded and linked into a fresh machine.
class NativeCalls : public FreshCageTest {
protected:
    void SetUp() override {
        FreshCageTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this test an
        // environment would be created on a cage that is not ready.
        if (HasFatalFailure()) return;
        env_ = std::make_unique<KScriptEnvironment>();
    }

    // Keep the returned reference and hand it to several calls to make them share one library
    // record.
    KImageRef Library(const std::u16string &name) { return b_.Library(name); }

    // Adds a CallLibrary; returns its label.
    KLabel Call(KImageRef library, const KCallDef &def) {
        const KImageRef method = b_.Method(library, def.Method);
        // Taken before the instruction is emitted, so the label marks its first byte, the place IP
        // must have when the call is executed.
        const KLabel at = b_.Here();
        b_.CallLibrary(method, def.StackSize, def.Codes, def.Structs);
        return at;
    }

    // Builds, loads and links the image (the start-up stub is not run here).
    void Load() {
        // Gives the last call an instruction to continue at, since a successful call moves IP just
        // past its own record.
        b_.Op(KVMOp::NormalExit);
        request_.FileImage = b_.Build();
        // The image goes into the cage first; afterwards env_ knows its Code address, and the
        // second step fills env_->Libraries and env_->Methods.
        LoadImage(request_, *env_);
        LoadNativeLibraries(request_, *env_);
    }

    // Label positions count from the start of the code, so this is meaningful only after Load().
    // The result is a machine address; KCage::Host turns it into a pointer the test can read
    // through.
    uint32_t At(KLabel label) const { return env_->Code + b_.LabelPosition(label); }

    // Reserves `below` bytes of 0xEE under the arguments, pushes them, and runs the instruction.
    uint8_t *Run(KLabel label, const std::vector<uint8_t> &args, uint32_t below) {
        // The stack grows upwards, so the result area is reserved first and ends up below the
        // arguments. For Half, 8 bytes for the double and 4 for the int raise SP by 12, and the
        // result is read at the returned pointer minus 8.
        env_->Stack.Reserve(below);
        // A recognisable filling: a result the call failed to write, or wrote only in part, shows
        // up as EE bytes instead of passing as a zero.
        std::memset(env_->Stack.SP() - below, 0xEE, below);
        env_->Stack.Reserve(static_cast<uint32_t>(args.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!args.empty()) std::memcpy(env_->Stack.SP() - args.size(), args.data(), args.size());
        env_->IP = At(label);
        CallLibraryMethod(*env_);
        // Points at the arguments only if the call left SP where it was, as a successful one does.
        // After a raise SP has moved past the new frame, so RunFailing ignores this value.
        return env_->Stack.SP() - args.size();
    }

    KImageBuilder b_;
    // Keeps the built image after loading, so that a test can take a copy and alter it.
    KAssemblyFile request_;
    // Held by pointer so that a test can destroy the environment and create another on a reset
    // cage.
    std::unique_ptr<KScriptEnvironment> env_;
};

// ---- Results and arguments --------------------------------------------------------------------

struct KResultCase {
    // Shown by SCOPED_TRACE, to tell which row of the table failed.
    const char *Name;
    KCallDef Def;
    KBytes Args;
    KBytes Expected;  // the bytes right below the arguments
};

TEST_F(NativeCalls, ResultsLandRightBelowTheArguments) {
    // The rows cover the packing of arguments as well as the results. A char takes 2 bytes and a
    // bool 4, and nothing is aligned: in UnitThenInt the int starts at offset 2, and in OddStruct
    // it starts at offset 6, right after the struct, for 10 bytes in all. Mix fits 100 * int + 10
    // * double, so 4 and 2.5 give 425, and swapped or shifted arguments would give another number.
    const KResultCase cases[] = {
        {"double 1.5", {u"Half", {kDouble, kInt}, {}, 4}, KBytes().I32(3), KBytes().F64(1.5)},
        {"int without parameters", {u"Seven", {kInt}, {}, 0}, KBytes(), KBytes().I32(7)},
        {"int(int, double)", {u"Mix", {kInt, kInt, kDouble}, {}, 12}, KBytes().I32(4).F64(2.5), KBytes().I32(425)},
        {"char", {u"NextUnit", {kChar, kChar}, {}, 2}, KBytes().U16(0x0416), KBytes().U16(0x0417)},
        {"int after a char", {u"UnitThenInt", {kInt, kChar, kInt}, {}, 6}, KBytes().U16(7).I32(5), KBytes().I32(7005)},
        {"bool", {u"Not", {kBool, kBool}, {}, 4}, KBytes().I32(0), KBytes().I32(1)},
        {"12-byte struct",
         {u"MakeTriple", {kStruct, kInt}, {12}, 4},
         KBytes().I32(10),
         KBytes().I32(10).I32(11).I32(12)},
        {"struct argument",
         {u"SumTriple", {kInt, kStruct, kInt}, {12}, 16},
         KBytes().I32(1).I32(2).I32(3).I32(4),
         KBytes().I32(10)},
        {"20-byte struct",
         {u"MakeFive", {kStruct, kInt}, {20}, 4},
         KBytes().I32(2),
         KBytes().I32(2).I32(4).I32(6).I32(8).I32(10)},
        {"20-byte struct argument",
         {u"SumFive", {kInt, kInt, kStruct}, {20}, 24},
         KBytes().I32(100).I32(1).I32(2).I32(3).I32(4).I32(5),
         KBytes().I32(115)},
        {"6-byte struct, then an int",
         {u"OddStruct", {kInt, kStruct, kInt}, {6}, 10},
         KBytes().I32(5).U16(6).I32(7),
         KBytes().I32(5067)},
        {"null pointer argument", {u"IsNull", {kInt, kPointer}, {}, 4}, KBytes().I32(0), KBytes().I32(1)},
        {"void", {u"TakeInitCalls", {kVoid}, {}, 0}, KBytes(), KBytes()},
    };
    const KImageRef lib = Library(kLibrary);
    std::vector<KLabel> labels;
    // All calls go into one image that is loaded once; labels[i] belongs to cases[i].
    for (const KResultCase &c : cases) labels.push_back(Call(lib, c.Def));
    Load();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const KResultCase &c = cases[i];
        SCOPED_TRACE(c.Name);
        const uint32_t used = env_->Stack.Used();
        // Zero for the void method, which therefore gets no result area at all.
        const uint32_t below = static_cast<uint32_t>(c.Expected.Data.size());
        const uint8_t *args = Run(labels[i], c.Args.Data, below);
        const uint32_t opSize = ReadU32(KCage::Host(At(labels[i])) + KVMOp_CallLibrary::OpSize);
        // The length of a call varies with its entries, so the step is read from the record: two
        // entries make 24 + 2 * 4 = 32 bytes.
        EXPECT_EQ(env_->IP, At(labels[i]) + opSize);
        // Compares the whole result area, so a result of the wrong width is caught as well as a
        // wrong value.
        EXPECT_EQ(std::vector<uint8_t>(args - below, args), c.Expected.Data);
        EXPECT_EQ(std::vector<uint8_t>(args, args + c.Args.Data.size()), c.Args.Data);  // left in place
        // Drops the arguments and the result, which the instruction leaves on the stack, so that
        // each case starts from the same depth.
        env_->Stack.SetUsed(used);
    }
}

// Pins the numbers of one record: 24 fixed bytes and three entries of 4 make 36, and the
// parameters take 4 + 8 = 12. The call then yields 100 * -3 + 10 * 0.5 = -295, which also covers a
// negative argument.
TEST_F(NativeCalls, IntOfIntAndDoubleHasTheRecordSizesOfTheDeclaration) {
    const KLabel mix = Call(Library(kLibrary), {u"Mix", {kInt, kInt, kDouble}, {}, 12});
    Load();
    const uint8_t *op = KCage::Host(At(mix));
    EXPECT_EQ(ReadU32(op + KVMOp_CallLibrary::OpSize), 36u);
    EXPECT_EQ(ReadU32(op + KVMOp_CallLibrary::CallingStackSize), 12u);
    const uint8_t *args = Run(mix, KBytes().I32(-3).F64(0.5).Data, 4);
    EXPECT_EQ(ReadI32(args - 4), -295);
}

// On the stack a pointer is a 32-bit machine address, yet native code must be able to write
// through what it receives. The 99 found in the block proves the way in, and block + 4 proves that
// the returned pointer became a machine address again.
TEST_F(NativeCalls, PointerArgumentAndResultRoundTripThroughTheMachinesMemory) {
    const KLabel advance = Call(Library(kLibrary), {u"Advance", {kPointer, kPointer}, {}, 4});
    const KLabel null = Call(Library(kLibrary), {u"IsNull", {kInt, kPointer}, {}, 4});
    Load();
    // Eight bytes, so that the address 4 further on still lies inside the block.
    const uint32_t block = KCage::Heap().Allocate(8);
    const uint8_t *args = Run(advance, KBytes().I32(static_cast<int32_t>(block)).Data, 4);
    EXPECT_EQ(ReadU32(args - 4), block + 4);
    EXPECT_EQ(ReadI32(KCage::Host(block)), 99);
    // The counterpart of the null row in the results table: a real address must not arrive as
    // null.
    args = Run(null, KBytes().I32(static_cast<int32_t>(block)).Data, 4);
    EXPECT_EQ(ReadI32(args - 4), 0);
}

TEST_F(NativeCalls, TwoMethodsOfOneLibraryLoadAndInitialiseItOnce) {
    // Both calls use this one reference. The second is never executed; its method record alone has
    // to add an entry to env_->Methods without loading the library again.
    const KImageRef lib = Library(kLibrary);
    const KLabel take = Call(lib, {u"TakeInitCalls", {kInt}, {}, 0});
    Call(lib, {u"Seven", {kInt}, {}, 0});
    // Forget the initialisations of earlier tests in this process.
    if (void *loaded = dlopen(TOVIC_BIN_DIR "/tovictestlib.so", RTLD_NOW | RTLD_NOLOAD)) {
        // Must happen before Load(), which runs the library's initialisation. RTLD_NOLOAD yields a
        // handle only if the library is already in the process, so this step is skipped when the
        // test runs alone.
        reinterpret_cast<int32_t (*)()>(dlsym(loaded, "_TakeInitCalls"))();
        // A handle obtained with RTLD_NOLOAD still counts as a reference, which is given back
        // here.
        dlclose(loaded);
    }
    Load();
    // Fatal, because the checks below index into both lists.
    ASSERT_EQ(env_->Libraries.size(), 1u);
    ASSERT_EQ(env_->Methods.size(), 2u);
    EXPECT_NE(env_->Libraries[0].Handle, nullptr);
    EXPECT_NE(env_->Methods[0].Address, nullptr);
    EXPECT_NE(env_->Methods[1].Address, nullptr);
    const uint8_t *args = Run(take, {}, 4);
    // One initialisation in spite of two methods.
    EXPECT_EQ(ReadI32(args - 4), 1);
}

TEST_F(NativeCalls, EachRunChecksItsRecordsAfresh) {
    const KLabel seven = Call(Library(kLibrary), {u"Seven", {kInt}, {}, 0});
    Load();
    EXPECT_EQ(ReadI32(Run(seven, {}, 4) - 4), 7);
    ASSERT_NE(env_->NativeCalls, nullptr);  // the checked call is kept by the run

    // The same image with the result's type code spoiled, run again at the same addresses.
    std::vector<uint8_t> image = request_.FileImage;
    // Finds the result's code in the file image: the distance of the call from the image start,
    // plus the offset of EntryCount, plus 4 to step over that field to the first entry. It needs
    // the old env_, so it comes before the reset.
    WriteU32(image.data() + (At(seven) - env_->Image) + KVMOp_CallLibrary::EntryCount + 4, 9);
    // The environment goes before the cage it works in is reset. Loading again then puts the call
    // at the same address, where a check remembered by address outside the environment would
    // wrongly be found.
    env_.reset();
    ASSERT_TRUE(KCage::Reset());
    env_ = std::make_unique<KScriptEnvironment>();
    request_ = KAssemblyFile();
    request_.FileImage = image;
    LoadImage(request_, *env_);
    LoadNativeLibraries(request_, *env_);
    // No room is reserved for a result: the record has to be refused before the stack is looked
    // at.
    env_->IP = At(seven);
    try {
        CallLibraryMethod(*env_);
        ADD_FAILURE() << "the first run's check was used";
    } catch (const KException &e) {
        EXPECT_EQ(Text(e.Message()), u"Invalid CallLibrary record: invalid type code 9 of the result");
    }
}

// ---- Failures ---------------------------------------------------------------------------------

struct KRaise {
    // Machine address of the exception object, the first word of the frame.
    uint32_t Object = 0;
    uint32_t String = 0;  // 0 for the constructor without parameters
};

class NativeFailures : public NativeCalls {
protected:
    // Runs a void method without arguments that fails; checks the raise and returns it.
    KRaise RunFailing(KLabel label, bool withString) {
        // An arbitrary marker that can be recognised when the frame's saved BP is read below.
        env_->BP = 0x1234;
        const uint32_t used = env_->Stack.Used();
        // Nothing is reserved here, so the raise frame starts exactly at `used`. A method that
        // declares a result needs its room on the stack beforehand.
        Run(label, {}, 0);
        // Four words with a string (object, string, return address, old BP), three without it.
        const uint32_t reserved = withString ? 16 : 12;
        EXPECT_EQ(env_->Stack.Used(), used + reserved);
        // The constructor finds its parameters at negative offsets from BP, so BP must stand at
        // the end of the frame.
        EXPECT_EQ(env_->BP, env_->Stack.SPAddr());
        // The next instruction to run is the constructor that matches the frame; a mix-up would
        // make it read its object from the wrong offset.
        EXPECT_EQ(env_->IP,
                  withString ? env_->LibraryStringConstructor : env_->Raised(KRaisedException::Library).Constructor);
        const uint8_t *frame = env_->Stack.SP() - reserved;
        KRaise raise;
        raise.Object = ReadU32(frame);
        EXPECT_EQ(env_->DP, raise.Object);
        // The new object starts with a single reference, the one in the frame.
        EXPECT_EQ(ReadI32(KCage::Host(raise.Object) + kObjRefCount), 1);
        if (withString) raise.String = ReadU32(frame + 4);
        // The last two words are the same in both shapes. They start at offset 8 with a string and
        // at offset 4 without one.
        const uint8_t *tail = frame + reserved - 8;
        const uint32_t opSize = ReadU32(KCage::Host(At(label)) + KVMOp_CallLibrary::OpSize);
        EXPECT_EQ(ReadU32(tail), At(label) + opSize);  // the return address: after the call
        EXPECT_EQ(ReadU32(tail + 4), 0x1234u);         // the old BP
        return raise;
    }
};

TEST_F(NativeFailures, EachWayOfFailingRaisesExceptionLibrary) {
    const KImageRef lib = Library(kLibrary);
    const KLabel bad = Call(lib, {u"ThrowBad", {kVoid}, {}, 0});
    const KLabel std = Call(lib, {u"ThrowStd", {kVoid}, {}, 0});
    const KLabel other = Call(lib, {u"ThrowInt", {kInt}, {}, 0});
    const KLabel foreign = Call(lib, {u"ThrowForeign", {kVoid}, {}, 0});
    const KLabel outside = Call(lib, {u"Outside", {kPointer}, {}, 0});
    Load();
    env_->Stack.Reserve(4);  // room for the int and pointer results

    // The frames of the earlier failures stay on the stack; RunFailing measures from the depth it
    // finds, so they do not disturb the next call.
    KRaise r = RunFailing(bad, true);
    EXPECT_EQ(StringText(r.String), u"bad");
    EXPECT_EQ(RTStringCount(r.String), 1);  // handed over, not copied
    r = RunFailing(std, true);
    // The letter outside ASCII would come out as two wrong characters if the UTF-8 bytes of the
    // text were widened one by one.
    EXPECT_EQ(StringText(r.String), u"runtime Ж failure");
    EXPECT_EQ(ObjectClassPointer(r.String), env_->StringClass);
    RunFailing(other, false);
    RunFailing(foreign, false);  // not a string of the machine: "anything else"
    // Here the method itself returns normally; the machine raises because the pointer has no
    // machine address.
    r = RunFailing(outside, true);
    EXPECT_EQ(StringText(r.String), u"Method '_Outside' returned a pointer outside the machine's memory");
}

TEST_F(NativeFailures, ARaiseWithoutStackRoomIsStackExhaustion) {
    const KLabel bad = Call(Library(kLibrary), {u"ThrowInt", {kInt}, {}, 0});
    Load();
    // Leaves 8 bytes free. Run takes 4 of them for the result, so the call itself can be made, but
    // the 12 bytes of a raise without a string no longer fit.
    env_->Stack.Reserve(env_->Stack.Capacity() - env_->Stack.Used() - 8);
    try {
        Run(bad, {}, 4);
        FAIL() << "no error";
    } catch (const KRuntimeError &e) {
        EXPECT_EQ(Text(e.Message()), u"Stack is exhausted, it is necessary to increase");
    }
}

// ---- Malformed records -------------------------------------------------------------------------

struct KMalformedCase {
    const char *Name;
    int32_t OpSizeDelta;  // added to the correct OpSize
    uint32_t StackSize;
    // Written as it stands, whether or not Words holds that many entries.
    uint32_t EntryCount;
    std::vector<uint32_t> Words;  // entries and struct sizes as written
    // The part of the message after "Invalid CallLibrary record: ".
    const char16_t *Fault;
};

TEST_F(NativeCalls, MalformedRecordsAreInternalErrors) {
    // Each row breaks one rule. With one word the correct OpSize is 28, so a delta of -8 gives 20,
    // less than the 24 fixed bytes, and a delta of 4 gives 32, more than the entry accounts for.
    // In the last row the parameters are an int and a char, 4 + 2 = 6 bytes, while the record
    // claims 8.
    const KMalformedCase cases[] = {
        {"type code 0", 0, 0, 1, {0}, u"invalid type code 0 of the result"},
        {"type code 8", 0, 4, 2, {kInt, 8}, u"invalid type code 8 of a parameter"},
        {"void parameter", 0, 0, 2, {kInt, kVoid}, u"invalid type code 1 of a parameter"},
        {"no entries", 0, 0, 0, {}, u"it has no result entry"},
        {"more entries than OpSize", 0, 0, 1000, {kInt}, u"its entries do not fit in OpSize"},
        {"OpSize below the fixed part", -8, 0, 1, {kInt}, u"OpSize reaches outside the code"},
        {"OpSize beyond the code", 1 << 20, 0, 1, {kInt}, u"OpSize reaches outside the code"},
        {"OpSize longer than its entries", 4, 0, 1, {kInt}, u"OpSize does not match its entries"},
        {"struct size missing", 0, 4, 2, {kInt, kStruct}, u"a struct size is missing"},
        {"struct size 0", 0, 0, 2, {kInt, kStruct, 0}, u"invalid struct size 0"},
        {"struct size too large", 0, 20000, 2, {kInt, kStruct, 20000}, u"invalid struct size 20000"},
        {"CallingStackSize wrong",
         0,
         8,
         3,
         {kInt, kInt, kChar},
         u"CallingStackSize 8 differs from the parameters' 6 bytes"},
    };
    const KImageRef lib = Library(kLibrary);
    // A method that exists, so that the record is the only thing wrong with the call.
    const KImageRef method = b_.Method(lib, u"Seven");
    std::vector<KLabel> labels;
    for (const KMalformedCase &c : cases) {
        labels.push_back(b_.Here());
        // A negative delta is converted to unsigned, and the wrapping addition still gives the
        // intended size: 28 - 8 = 20.
        const uint32_t opSize = 24 + 4 * static_cast<uint32_t>(c.Words.size()) + c.OpSizeDelta;
        // Written operand by operand, because b_.CallLibrary takes no OpSize or entry count that
        // could be set wrongly.
        b_.Op(KVMOp::CallLibrary).Ref(method).U32(opSize).U32(c.StackSize).U32(c.EntryCount);
        for (uint32_t w : c.Words) {
            // One 32-bit word, lowest byte first.
            b_.Bytes({uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)});
        }
    }
    Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        // Calls are reached by label and not by stepping from one to the next, so a wrong OpSize
        // does not affect the following cases.
        env_->IP = At(labels[i]);
        try {
            CallLibraryMethod(*env_);
            ADD_FAILURE() << "accepted";
        } catch (const KRuntimeError &) {
            // The two kinds are reported differently: a runtime error blames the program's run, an
            // internal error the image.
            ADD_FAILURE() << "a runtime error, not an internal one";
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), u"Invalid CallLibrary record: " + std::u16string(cases[i].Fault));
        }
        // A refused call leaves IP in place, so that the error report can give the position of the
        // faulty instruction.
        EXPECT_EQ(env_->IP, At(labels[i]));
    }
}

TEST_F(NativeCalls, CallsThatCannotBeMadeAreInternalErrors) {
    const KImageRef lib = Library(kLibrary);
    b_.Method(lib, u"Seven");
    const KLabel atLibrary = b_.Here();
    // A library reference where a method reference belongs.
    b_.CallLibrary(lib, 0, {kInt});  // AssemblyOff on the library record
    // Needs 4 bytes of argument and 8 of result, 12 together.
    const KLabel deep = Call(lib, {u"Half", {kDouble, kInt}, {}, 4});
    Load();
    const struct {
        KLabel Label;
        const char16_t *Text;
    } cases[] = {
        {atLibrary, u"Invalid CallLibrary record: AssemblyOff does not land on a method record"},
        {deep, u"CallLibrary: the stack does not hold the arguments and the result"},
    };
    env_->Stack.Reserve(8);  // the 4 bytes of argument are there, the 8 of the result are not
    for (const auto &c : cases) {
        env_->IP = At(c.Label);
        try {
            CallLibraryMethod(*env_);
            ADD_FAILURE() << "accepted";
        } catch (const KException &e) {
            EXPECT_EQ(Text(e.Message()), c.Text);
        }
    }
}

// ---- Loading -----------------------------------------------------------------------------------

class NativeLoading : public FreshCageTest {
protected:
    // Loads an image with one method of one library; returns the loader's error text, or "".
    std::u16string LoadError(const std::u16string &library, const std::u16string &method,
                             const std::u16string &directory = u"") {
        KImageBuilder b;
        const KLabel start = b.NewLabel();
        b.Startup(start);
        b.Bind(start);
        b.Op(KVMOp::Return);
        // No instruction calls this method; the loader works from the records, so the record alone
        // must make it load the library and look up the name.
        b.Method(b.Library(library), method);
        KAssemblyFile request;
        // When empty, the loader falls back to the directory of the running program.
        request.Directory = UString(directory.c_str());
        request.FileImage = b.Build();
        KScriptEnvironment env;
        // Outside the try block, so that a fault in the image itself cannot be taken for a library
        // message.
        LoadImage(request, env);
        try {
            LoadNativeLibraries(request, env);
        } catch (const KRuntimeError &e) {
            return Text(e.Message());
        }
        return u"";
    }
};

TEST_F(NativeLoading, EachLoaderFailureHasItsMessage) {
    const std::u16string bin = BinDir();
    EXPECT_EQ(LoadError(u"tovicmissing", u"Seven"),
              u"When starting failed to load library '" + bin + u"tovicmissing.so'");
    EXPECT_EQ(LoadError(u"tovicmissing", u"Seven", u"/nonexistent/dir/"),
              u"When starting failed to load library '/nonexistent/dir/tovicmissing.so'");
    // The cases follow the loader's own steps: open the file, find _InitLibrary, run it, then find
    // each method. Each library gets one step further than the one before.
    EXPECT_EQ(LoadError(u"tovictestnoinit", u"Seven"),
              u"When starting failed to find method '_InitLibrary' in library 'tovictestnoinit'");
    EXPECT_EQ(LoadError(u"tovictestbadinit", u"Seven"),
              u"Method '_InitLibrary' run failed in library 'tovictestbadinit'");
    EXPECT_EQ(LoadError(kLibrary, u"Missing"),
              u"When starting failed to find method '_Missing' in library 'tovictestlib'");
    EXPECT_EQ(LoadError(kLibrary, u"Seven"), u"");

    // A NUL inside a name must not open or find what the name before it names.
    const std::u16string cutLibrary(u"tovictestlib.so\0x", 17), cutMethod(u"Seven\0x", 7);
    // Cut at the NUL, this name would be "tovictestlib.so", a file that exists. rfind with
    // position 0 can match only at the start, so it tests the beginning of the message and leaves
    // the odd rest alone.
    EXPECT_EQ(LoadError(cutLibrary, u"Seven").rfind(u"When starting failed to load library '", 0), 0u);
    EXPECT_EQ(LoadError(kLibrary, cutMethod).rfind(u"When starting failed to find method '_Seven", 0), 0u);
}

// The fallback directory ends with a slash, as the loader's file names need, and this test runs
// from the directory the libraries are built into.
TEST_F(NativeLoading, ProgramDirectoryHoldsTheRunningProgram) { EXPECT_EQ(Text(ProgramDirectory()), BinDir()); }

// ---- Whole programs -----------------------------------------------------------------------------

// A program whose start procedure calls native methods, with an ExceptionLibrary class whose
// constructors keep the string in the message field, as the framework's do.
struct KNativeProgram {
    KNativeProgram() {
        InitInternationalMessages();
        // Selects the language in which the expected texts below are written.
        MessageLanguage = 1;
        start_ = b_.NewLabel();
        b_.Startup(start_);
        // The labels are used in the class and the raise table before their code exists; Bind
        // fixes their positions further down.
        const KLabel destructor = b_.NewLabel(), ctor = b_.NewLabel(), stringCtor = b_.NewLabel();
        KClassDef library;
        library.Rows.push_back({4, 16, 4, b_.ExceptionClass(), false, {{0, destructor}}});
        const KImageRef cls = b_.ClassPointer(b_.AddClass(library));
        // The constructor for failures that carry no text; the next line registers the one that
        // receives a string.
        b_.SetRaised(KRaisedException::Library, 16, ctor);
        b_.SetLibraryStringConstructor(stringCtor);
        b_.Bind(stringCtor);  // [object, string, return address, BP]
        // The frame is 16 bytes long and BP stands at its end, so the object lies at BP - 16 and
        // the string at BP - 12.
        b_.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj).Ref(cls).I32(-16);
        // Pushes the object's address plus 8, where the message field lies, as the target of the
        // copy below.
        b_.Op(KVMOp::BPOffDrfOff_Push).I32(-16).I32(8);
        b_.Op(KVMOp::BPOffDrf_Push).I32(-12);
        b_.Op(KVMOp::SPOff_Copy_SPOffDrf).I32(-4).I32(-8);  // the message field takes the string
        // Drops the two words pushed for the copy. The string's count was not raised, so its one
        // reference now belongs to the field.
        b_.Op(KVMOp::Remove).U32(8);
        // The parameters are the object and the string, 8 bytes.
        b_.Op(KVMOp::ReturnThrow).I32(8);
        b_.Bind(ctor);  // [object, return address, BP]
        // Without the string the frame is one word shorter, so the object lies at BP - 12.
        b_.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj).Ref(cls).I32(-12);
        b_.Op(KVMOp::ReturnThrow).I32(4);
        b_.Bind(destructor);
        b_.Op(KVMOp::Return);
        // Bound last, so whatever a test emits into b_ after construction becomes the body of the
        // start procedure.
        b_.Bind(start_);
    }

    // Runs the program; returns the result and the console output.
    std::pair<int, std::string> Run() {
        KAssemblyFile request;
        request.FileImage = b_.Build();
        // Captures just the run itself; the text is collected right after it, before another
        // capture can begin.
        testing::internal::CaptureStdout();
        const int result = RunAssembly(request);
        return {result, testing::internal::GetCapturedStdout()};
    }

    KImageBuilder b_;
    KLabel start_;
};

TEST(NativePrograms, ANativeResultBecomesTheProgramsResult) {
    KNativeProgram program;
    KImageBuilder &b_ = program.b_;
    b_.Op(KVMOp::PushInt).I32(0);  // room for the int
    // The arguments go above the result's room in declaration order, 4 + 8 = 12 bytes.
    b_.Op(KVMOp::PushInt).I32(4);
    b_.Op(KVMOp::PushDouble).F64(2.5);
    b_.CallLibrary(b_.Method(b_.Library(kLibrary), u"Mix"), 12, {kInt, kInt, kDouble});
    // Takes off only the arguments, so the int result is on top for EmitReturnTop.
    b_.Op(KVMOp::Remove).U32(12);
    EmitReturnTop(b_);
    const auto [result, output] = program.Run();
    EXPECT_EQ(result, 425);
    EXPECT_EQ(output, "[OK] Return code = 425\n");
}

TEST(NativePrograms, UnhandledNativeFailuresAreReportedWithTheirText) {
    const struct {
        const char16_t *Method;
        const char *Output;
    } cases[] = {
        {u"ThrowBad", "[Unhandled exception] 'bad'\n"},
        {u"ThrowStd", "[Unhandled exception] 'runtime \xd0\x96 failure'\n"},
        {u"ThrowInt", "[Unhandled exception] \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Output));
        KNativeProgram program;
        KImageBuilder &b = program.b_;
        b.Op(KVMOp::PushInt).I32(0);
        // Every method is declared here with an int result, even those called as void elsewhere:
        // none returns, so the result is never written.
        b.CallLibrary(b.Method(b.Library(kLibrary), c.Method), 0, {kInt});
        b.Op(KVMOp::Remove).U32(4);
        b.Op(KVMOp::Return);
        const auto [result, output] = program.Run();
        EXPECT_EQ(result, -1);
        // A failure without a string leaves the message empty, and then the quotes are missing
        // too.
        EXPECT_EQ(output, c.Output);
    }
}

TEST(NativePrograms, LoaderFailuresEndTheRunBeforeAnyInstruction) {
    const std::string bin = TOVIC_BIN_DIR "/";
    const struct {
        const char16_t *Library;
        const char16_t *Method;
        std::string Output;
    } cases[] = {
        {u"tovicmissing", u"Seven",
         "[Runtime error] When starting failed to load library '" + bin + "tovicmissing.so'\n"},
        {u"tovictestnoinit", u"Seven",
         "[Runtime error] When starting failed to find method '_InitLibrary' in library 'tovictestnoinit'\n"},
        {u"tovictestbadinit", u"Seven",
         "[Runtime error] Method '_InitLibrary' run failed in library 'tovictestbadinit'\n"},
        {u"tovictestlib", u"Missing",
         "[Runtime error] When starting failed to find method '_Missing' in library 'tovictestlib'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Output);
        KNativeProgram program;
        KImageBuilder &b = program.b_;
        // The record is enough to make loading fail; the program contains no call.
        b.Method(b.Library(c.Library), c.Method);
        b.Op(KVMOp::PushInt).I32(5);  // would be the result if it ran
        EmitReturnTop(b);
        const auto [result, output] = program.Run();
        EXPECT_EQ(result, -1);
        EXPECT_EQ(output, c.Output);
    }
}

TEST(NativePrograms, AMalformedRecordEndsTheRunAsAnInternalError) {
    KNativeProgram program;
    KImageBuilder &b_ = program.b_;
    const KImageRef method = b_.Method(b_.Library(kLibrary), u"Seven");
    // The position of the call within the code, which is the OpOffset the report must show.
    const uint32_t at = b_.CodeSize();
    // A correct OpSize of 24 + 4 = 28 with one entry, so the type code is the only fault.
    b_.Op(KVMOp::CallLibrary).Ref(method).U32(28).U32(0).U32(1);
    b_.Bytes({9, 0, 0, 0});  // type code 9
    b_.Op(KVMOp::Return);
    const auto [result, output] = program.Run();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(output, "[Internal error of virtual machine] OpOffset=" + std::to_string(at) +
                          "; Invalid CallLibrary record: invalid type code 9 of the result\n");
}

}  // namespace
