// Robustness of the machine against bad input. A damaged image must be refused with the
// machine's message or load soundly; wild code must end with a message (or run until it is
// stopped: an endless loop is a legitimate program), never crash the process, reach host memory
// or draw a sanitizer report. Runs happen in a forked child with a time limit, so a fault ends
// only the child. Every case comes from a fixed seed and names it, so a failure can be replayed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RunHarness.h"
#include "core/Kexceptions.h"
#include "core/Platform.h"
#include "support/ForkRun.h"
#include "support/OpcodeNumbers.h"
#include "support/TempDirectory.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/ImageFormat.h"
#include "vm/Environment.h"
#include "vm/Heap.h"
#include "vm/Loader.h"
#include "vm/Runner.h"

namespace {

using Op = KVMOp;

// Time limit of one run of wild code; a script that loops for ever is stopped there.
constexpr unsigned kRunLimitMs = 300;

// The number of cases of a test: `n`, times TOVIC_ROBUSTNESS_SCALE when that is set (for a longer
// search outside the regular runs).
uint32_t Scaled(uint32_t n) {
    const char *scale = std::getenv("TOVIC_ROBUSTNESS_SCALE");
    return scale != nullptr && std::atoi(scale) > 0 ? n * static_cast<uint32_t>(std::atoi(scale)) : n;
}

// ---- Deterministic randomness (std::mt19937 is the same everywhere; distributions are not) --

class KRandom {
public:
    explicit KRandom(uint32_t seed) : gen_(seed) {}
    uint32_t Word() { return static_cast<uint32_t>(gen_()); }
    uint32_t Below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Word() % n); }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    template <class T> T Pick(std::initializer_list<T> values) { return values.begin()[Below(values.size())]; }

private:
    std::mt19937 gen_;
};

std::string Hex(const uint8_t *bytes, size_t size) {
    std::string text;
    char unit[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(unit, sizeof unit, "%02X ", bytes[i]);
        text += unit;
    }
    return text;
}

// ---- Seed images ----------------------------------------------------------------------------

// Every part present: static pool, classes, a literal, a prebuilt object, two native libraries
// with two methods, constructors of raised exceptions and a start procedure.
std::vector<uint8_t> TablesImage() {
    KImageBuilder b;
    b.StaticPool(12);
    const KClassRef exception = b.ExceptionClass();
    const KClassRef divide = b.AddClass(20, exception);
    b.String(u"abc");
    b.Object(divide, 20);
    const KImageRef a = b.Library(u"A");
    const KImageRef bcd = b.Library(u"BCD");
    b.Method(bcd, u"Beep");
    b.Method(a, u"Boop");
    const KLabel start = b.NewLabel();
    const KLabel divideCtor = b.NewLabel();
    b.SetRaised(KRaisedException::DivideByZero, 20, divideCtor);
    b.Startup(start);
    b.Bind(start);
    b.Op(Op::PushInt).I32(5);
    EmitReturnTop(b);
    b.Bind(divideCtor);
    b.Op(Op::ReturnThrow).I32(4);
    return b.Build();
}

// A program that runs to its end: an object made and released through its destructor, strings
// joined, a string thrown and caught (static word 0 is then 7).
std::vector<uint8_t> ObjectProgramImage() {
    KTestProgram p;
    auto &b = p.b;
    const KClassRef base = p.AddClass(16);
    const KClassRef derived = p.AddClass(20, base);
    const KImageRef x = b.String(u"x");
    const KLabel route = b.NewLabel(), caught = b.NewLabel(), end = b.NewLabel();

    b.Op(Op::AllocateObject_PushRef).U32(20);
    b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(derived)).I32(0);
    b.Op(Op::SL_SafeRefRemove_1);
    b.Op(Op::DestructorTail_2);

    b.Op(Op::PushInt).I32(-1);
    b.Op(Op::PushStringRef).Ref(b.String(u"ab"));
    b.Op(Op::PushStringRef).Ref(b.String(u"cd"));
    b.Op(Op::SLPString_Add_SLString_SLPP);
    b.Op(Op::Remove).U32(8);
    b.Op(Op::PushStringRef).Ref(b.String(u"!"));
    b.Op(Op::SLPString_Append_SLString);
    b.Op(Op::Remove).U32(8);  // the string stays allocated: this string class has no destructor

    b.Op(Op::PushStringRef).Ref(x);
    b.Op(Op::E_Throw).To(route);
    b.Op(Op::Jump).To(end);
    b.Bind(route);
    b.Op(Op::PushNulls).U32(4);
    b.Op(Op::Catch).I32(0);
    b.Op(Op::NoExceptionJump).To(caught);
    b.Bind(caught);
    b.Op(Op::PushInt).I32(7);
    Keep(b, 0);
    b.Bind(end);
    b.Op(Op::Return);
    return p.Build();
}

// ---- Running images in a child --------------------------------------------------------------

// What the runs of one test ended with, for a line in the test log.
struct KTally {
    std::map<std::string, int> Counts;
    void Add(const std::string &kind) { ++Counts[kind]; }
    std::string Text() const {
        std::string text;
        for (const auto &[kind, count] : Counts) text += kind + "=" + std::to_string(count) + " ";
        return text;
    }
};

std::string OutcomeKind(const KChildOutcome &outcome) {
    if (outcome.TimedOut()) return "time-limit";
    if (!outcome.ExitedCleanly()) return "CRASH";
    const std::string &out = outcome.Output;
    for (const std::string prefix : {"[OK]", "[Internal error", "[Runtime error]", "[Unhandled exception]"}) {
        if (out.rfind(prefix, 0) == 0) return prefix.substr(1, prefix.find_first_of(" ]") - 1);
    }
    if (out.rfind("Stack is corrupted", 0) == 0) return "silent-stack-corrupted";  // 188 after a guard overwrite
    return out.empty() ? "silent" : "other";
}

// One image to run and the name that replays it.
struct KWildRun {
    std::string Name;
    std::vector<uint8_t> Image;
};

// Runs each image through RunAssembly in a child; any way out but a return from RunAssembly (or
// the time limit) is reported as a failure naming the case. Native libraries are looked for in
// an empty directory. Prints what the runs ended with.
void ExpectRunsSurvive(const std::vector<KWildRun> &runs, unsigned limitMs = kRunLimitMs) {
    const KTempDirectory directory;
    const std::string path = directory.Path() + "/";
    const UString libraries = PlatformDecodeLenient(path.data(), path.size());
    const std::vector<KChildOutcome> outcomes = RunEachInChild(
        runs.size(),
        [&](size_t i) {
            KAssemblyFile request;
            request.FileName = UString(u"wild.vm");
            request.Directory = libraries;
            request.FileImage = runs[i].Image;
            RunAssembly(request);
        },
        limitMs);
    KTally tally;
    for (size_t i = 0; i < runs.size(); ++i) {
        const KChildOutcome &outcome = outcomes[i];
        const std::string kind = OutcomeKind(outcome);
        tally.Add(kind);
        if (kind == "other") std::printf("[ robustness ] %s printed %s", runs[i].Name.c_str(), outcome.Output.c_str());
        if (!outcome.ExitedCleanly() && !outcome.TimedOut()) {
            ADD_FAILURE() << runs[i].Name << ": the run ended with " << outcome.Describe()
                          << "\noutput: " << outcome.Output << "\nerrors: " << outcome.Errors.substr(0, 400);
        }
    }
    std::printf("[ robustness ] %zu runs: %s\n", runs.size(), tally.Text().c_str());
}

// ---- Damaged images -------------------------------------------------------------------------

uint32_t FooterWord(const std::vector<uint8_t> &image, uint32_t word) {
    return ReadU32(&image[image.size() - kFooterSize + 4 * word]);
}

uint32_t InterestingWord(KRandom &r, const std::vector<uint8_t> &image) {
    const uint32_t size = static_cast<uint32_t>(image.size());
    const uint32_t k = size >= kFooterSize ? FooterWord(image, kFooterCodeOffset) : 0;
    switch (r.Below(8)) {
    case 0:
        return r.Pick<uint32_t>({0, 1, 2, 4, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFC});
    case 1:
        return size - r.Below(kFooterSize + 8);
    case 2:
        return k + 4 * (r.Below(9)) - 16;
    case 3:
        return r.Below(size + 1);
    case 4:
        return 4 * r.Below(size / 4 + 1);
    case 5:
        return size >= kFooterSize ? FooterWord(image, r.Below(kFooterWordCount)) : 0;
    case 6:
        return r.Below(64);
    default:
        return r.Word();
    }
}

// One random damage; returns what it did.
std::string Damage(std::vector<uint8_t> &image, KRandom &r) {
    const uint32_t size = static_cast<uint32_t>(image.size());
    const bool hasFooter = size >= kFooterSize;
    switch (r.Below(8)) {
    case 0: {
        if (size == 0) return "nothing";
        const uint32_t bit = r.Below(uint64_t{size} * 8);
        image[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        return "bit " + std::to_string(bit);
    }
    case 1: {
        if (size == 0) return "nothing";
        const uint32_t at = r.Below(size);
        image[at] = static_cast<uint8_t>(r.Word());
        return "byte " + std::to_string(at);
    }
    case 2:
    case 3: {
        if (!hasFooter) return "nothing";
        const uint32_t word = r.Below(kFooterWordCount);
        WriteU32(&image[size - kFooterSize + 4 * word], InterestingWord(r, image));
        return "footer word " + std::to_string(word);
    }
    case 4: {
        // A word of the native tables or the objects part before them.
        if (!hasFooter) return "nothing";
        const uint32_t k = std::min<uint32_t>(FooterWord(image, kFooterCodeOffset), size - kFooterSize);
        const uint32_t from = std::min(FooterWord(image, kFooterLibraryTable), k);
        if (k - from < 4) return "nothing";
        const uint32_t at = from + r.Below(k - from - 3);
        WriteU32(&image[at], InterestingWord(r, image));
        return "table word at " + std::to_string(at);
    }
    case 5: {
        const uint32_t keep = r.Below(uint64_t{size} + 1);
        image.resize(keep);
        return "truncated to " + std::to_string(keep);
    }
    case 6: {
        const uint32_t more = 1 + r.Below(64);
        for (uint32_t i = 0; i < more; ++i) image.push_back(static_cast<uint8_t>(r.Word()));
        return "extended by " + std::to_string(more);
    }
    default: {
        if (size == 0) return "nothing";
        const uint32_t at = r.Below(size);
        const uint32_t count = std::min<uint32_t>(1 + r.Below(16), size - at);
        image.erase(image.begin() + at, image.begin() + at + count);
        return "cut " + std::to_string(count) + " at " + std::to_string(at);
    }
    }
}

// Validates an exact copy of the image (so that a read past its end is caught by the sanitizer).
// True when it is accepted; a refusal must be the machine's KRuntimeError "Invalid image file".
bool Validates(const std::vector<uint8_t> &image, const std::string &name) {
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), copy.get());
    try {
        ValidateImage(copy.get(), image.size());
        return true;
    } catch (const KRuntimeError &e) {
        const std::u16string text(e.Message().c_str(), e.Message().Length());
        EXPECT_EQ(text.rfind(u"Invalid image file: ", 0), 0u) << name;
    } catch (const std::exception &e) {
        ADD_FAILURE() << name << ": " << e.what();
    } catch (...) {
        ADD_FAILURE() << name << ": an unexpected exception";
    }
    return false;
}

// An accepted image loads into the machine state with every address the footer names inside it.
void ExpectSoundLoad(const std::vector<uint8_t> &image, const std::string &name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(KCage::Reset());
    KAssemblyFile request;
    request.FileImage = image;
    KScriptEnvironment env;
    ASSERT_NO_THROW(LoadImage(request, env));
    const uint32_t codeEnd = env.Image + env.ImageSize - kFooterSize;
    EXPECT_TRUE(env.Code >= env.Image && env.Code < codeEnd && env.IP == env.Code);
    for (const uint32_t k : {env.StringClass, env.ExceptionClass})
        EXPECT_TRUE(k >= env.Image + kRttiClassPointerInRow && k - kRttiClassPointerInRow + kRttiRowSize <= env.Code);
    for (const KScriptEnvironment::KRaisedClass &raised : env.RaisedClasses) {
        EXPECT_GE(raised.Size, kObjectHeaderSize);
        EXPECT_TRUE(raised.Constructor >= env.Code && raised.Constructor < codeEnd);
    }
    EXPECT_TRUE(env.LibraryStringConstructor >= env.Code && env.LibraryStringConstructor < codeEnd);
    for (const auto &library : env.Libraries) EXPECT_LE(library.Record + kLibRecordFixedSize, env.Code);
    for (const auto &method : env.Methods) {
        EXPECT_LE(method.Record + kMethodRecordFixedSize, env.Code);
        EXPECT_LT(method.Library, env.Libraries.size());
    }
}

class Robustness : public RunTest {};

TEST_F(Robustness, DamagedImagesAreRefusedWithAMessageOrLoadSoundly) {
    const std::vector<std::vector<uint8_t>> seeds = {TablesImage(), ObjectProgramImage()};
    int accepted = 0;
    for (uint32_t seed = 0; seed < Scaled(3000); ++seed) {
        KRandom r(seed);
        std::vector<uint8_t> image = seeds[seed % seeds.size()];
        std::string name = "seed " + std::to_string(seed) + ":";
        for (uint32_t n = 1 + r.Below(3) + (r.OneIn(8) ? 4 : 0); n > 0; --n) name += " " + Damage(image, r);
        if (!Validates(image, name)) continue;
        ++accepted;
        ExpectSoundLoad(image, name);
        if (HasFailure()) return;
    }
    std::printf("[ robustness ] %u damaged images, %d accepted\n", Scaled(3000), accepted);
}

TEST_F(Robustness, RandomBytesAreRefusedWithAMessage) {
    for (uint32_t seed = 0; seed < Scaled(2000); ++seed) {
        KRandom r(seed);
        std::vector<uint8_t> image(r.OneIn(4) ? r.Below(kFooterSize + 1) : kFooterSize + 4 * r.Below(64));
        for (uint8_t &byte : image) byte = static_cast<uint8_t>(r.OneIn(2) ? 0 : r.Word());
        if (image.size() >= kFooterSize && r.OneIn(2)) {
            // Plausible footers: small offsets that may point inside.
            for (uint32_t word = 0; word < kFooterWordCount; ++word)
                WriteU32(&image[image.size() - kFooterSize + 4 * word], r.Below(image.size()));
        }
        const std::string name = "seed " + std::to_string(seed);
        if (Validates(image, name)) ExpectSoundLoad(image, name);
        if (HasFailure()) return;
    }
}

// Images damaged outside the code and accepted by the checks (row links, object headers,
// literals, table names) are run to their end.
TEST_F(Robustness, DamagedImagesThatLoadRunToAMessage) {
    const std::vector<uint8_t> seed = ObjectProgramImage();
    const KRunOutcome intact = RunImage(seed);
    ASSERT_EQ(intact.Output, OkLine(0));
    ASSERT_EQ(intact.Static(0), 7);  // the thrown string was caught
    std::vector<KWildRun> runs;
    for (uint32_t n = 0; runs.size() < Scaled(150) && n < Scaled(5000); ++n) {
        KRandom r(n);
        std::vector<uint8_t> image = seed;
        std::string name = "seed " + std::to_string(n) + ":";
        for (uint32_t d = 1 + r.Below(3); d > 0; --d) name += " " + Damage(image, r);
        if (Validates(image, name)) runs.push_back({name, image});
    }
    ExpectRunsSurvive(runs);
}

// ---- Wild code ------------------------------------------------------------------------------

// The start procedure of a test program followed by `code`, which may be anything.
std::vector<uint8_t> ProgramWithCode(const std::vector<uint8_t> &code) {
    KTestProgram p;
    for (const uint8_t byte : code) p.b.Bytes({byte});
    p.b.Op(Op::Return);
    return p.Build();
}

TEST_F(Robustness, RandomCodeBytesEndWithAMessage) {
    std::vector<KWildRun> runs;
    for (uint32_t seed = 0; seed < Scaled(300); ++seed) {
        KRandom r(seed);
        std::vector<uint8_t> code(1 + r.Below(96));
        for (uint8_t &byte : code) {
            // Mostly small values: operands near zero keep the run going longer.
            byte = static_cast<uint8_t>(r.OneIn(3) ? r.Word() : r.Pick<uint32_t>({0, 0, 4, 8, 12, 0xFC, 0xFF, 1, 16}));
            if (r.OneIn(4)) byte = static_cast<uint8_t>(1 + r.Below(LastOpcode()));  // an opcode
        }
        runs.push_back(
            {"seed " + std::to_string(seed) + " code " + Hex(code.data(), code.size()), ProgramWithCode(code)});
    }
    ExpectRunsSurvive(runs);
}

// Streams of real instructions with plausible operands: offsets of the frame's variables from BP
// and of the top words from SP, small sizes, jumps to other instructions of the stream, references
// to the program's statics, classes and literals. A prologue gives the frame live objects to work on.
class KInstructionStream {
public:
    KInstructionStream(KTestProgram &p, KRandom &r) : p_(p), b_(p.b), r_(r) {
        classes_ = {p.exception, p.AddClass(16), p.AddClass(24, p.exception), p.Raised(KRaisedException::Library)};
        literals_ = {b_.String(u""), b_.String(u"wild"), b_.Object(classes_[1], 16)};
    }

    // BP + 0 .. 15: zeros; BP + 16: an object; BP + 20: a literal; BP + 24: an Exception; DP = BP.
    void Prologue() {
        b_.Op(Op::PushNulls).U32(16);
        b_.Op(Op::AllocateObject_PushRef).U32(16);
        b_.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b_.ClassPointer(classes_[1])).I32(16);
        b_.Op(Op::PushStringRef).Ref(literals_[1]);
        b_.Op(Op::AllocateObject_PushRef).U32(24);
        b_.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b_.ClassPointer(classes_[2])).I32(24);
        b_.Op(Op::BPOff_SetDP).I32(0);
    }

    void Emit(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) labels_.push_back(b_.NewLabel());
        for (uint32_t i = 0; i < count; ++i) {
            b_.Bind(labels_[i]);
            current_ = i;
            EmitOne();
        }
    }

private:
    Op RandomOpcode() {
        // One in four from the instructions that copy, free or make memory blocks and strings, where
        // lengths and addresses come from the program.
        if (r_.OneIn(4)) {
            return r_.Pick<Op>({Op::ReallocateMem_SLPP, Op::FreeMem, Op::SPOff_MemMove_SPOff, Op::SPOff_MemCopy_SPOff,
                                Op::SPOff_MemCopy_PrevDrf, Op::DPDrf_MemCopy_SLDrfDrf, Op::SLDrf_MemCopy_SLPDrf,
                                Op::DP_MemCopy_SLP, Op::SLPPDrf_MemMoveSLInt_SLPDrf, Op::DP_PushMem,
                                Op::SLCharPtr_CastString_SLP, Op::SLInt_CastString_SLP,
                                Op::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP, Op::SLPString_Add_SLString_SLPP,
                                Op::SLPString_Append_SLString, Op::SLPStr_CompareE_SLStr_SLPP,
                                Op::AllocateObject_PushRef});
        }
        for (;;) {
            const uint8_t op = static_cast<uint8_t>(1 + r_.Below(LastOpcode()));
            if (IsRunnableOpcode(op)) return static_cast<Op>(op);
        }
    }

    void EmitOne() {
        const Op op = RandomOpcode();
        b_.Op(op);
        const KVMOpInfo &info = VMOpInfo(op);
        for (int i = 0; i < info.OperandCount; ++i) Operand(info.Operands[i]);
    }

    void Operand(const KVMOperandInfo &operand) {
        switch (operand.Kind) {
        case KVMOperandKind::Code:
        case KVMOperandKind::Route:
            if (!r_.OneIn(5)) {
                // Mostly forward, so that most runs end instead of looping.
                const uint32_t ahead = current_ + 1 + r_.Below(labels_.size() - current_);
                const uint32_t target = r_.OneIn(5) ? r_.Below(labels_.size()) : ahead;
                return void(b_.To(target < labels_.size() ? labels_[target] : p_.start));
            }
            return Raw(operand, r_.Pick<int32_t>({0, 1, 2, 3, -1, 4, -4, 8, -8, 22, -22, 1000, -1000}));
        case KVMOperandKind::Image:
            if (!r_.OneIn(5)) {
                switch (r_.Below(3)) {
                case 0:
                    return void(b_.Ref(b_.Static(4 * r_.Below(kTestStatics))));
                case 1:
                    return void(b_.Ref(b_.ClassPointer(classes_[r_.Below(classes_.size())])));
                default:
                    return void(b_.Ref(literals_[r_.Below(literals_.size())]));
                }
            }
            return Raw(operand, static_cast<int32_t>(r_.Word() % 4096) - 2048);
        case KVMOperandKind::Value:
            if (operand.Type == KVMOperandType::F64) {
                return void(b_.F64(r_.Pick<double>({0.0, -0.0, 1.0, -1.5, 1e308, -1e308, 2147483648.0, -2147483649.0,
                                                    std::numeric_limits<double>::infinity(),
                                                    std::numeric_limits<double>::quiet_NaN(), 4.0})));
            }
            return Raw(operand, Value());
        }
    }

    int32_t Value() {
        switch (r_.Below(6)) {
        case 0:
            return 4 * static_cast<int32_t>(r_.Below(8));  // a variable of the frame
        case 1:
            return -4 * static_cast<int32_t>(1 + r_.Below(8));  // a word near the top
        case 2:
            return r_.Pick<int32_t>({-8, -12, -16, -20});  // below the frame pair
        case 3:
            return r_.Pick<int32_t>({4, 8, 12, 16, 24, 2, 1});  // sizes and counts
        case 4:
            return r_.Pick<int32_t>({0x7FFFFFFF, INT32_MIN, -1, 0xFFFF, 0x10000, static_cast<int32_t>(kStackCapacity), 0x40000000});
        default:
            return static_cast<int32_t>(r_.Below(64));
        }
    }

    void Raw(const KVMOperandInfo &operand, int32_t value) {
        if (operand.Type == KVMOperandType::I16 || operand.Type == KVMOperandType::U16) {
            b_.I16(static_cast<int16_t>(value));
        } else {
            b_.I32(value);
        }
    }

    KTestProgram &p_;
    KImageBuilder &b_;
    KRandom &r_;
    std::vector<KClassRef> classes_;
    std::vector<KImageRef> literals_;
    std::vector<KLabel> labels_;
    uint32_t current_ = 0;
};

TEST_F(Robustness, RandomInstructionStreamsEndWithAMessage) {
    std::vector<KWildRun> runs;
    for (uint32_t seed = 1000; seed < 1000 + Scaled(800); ++seed) {
        KRandom r(seed);
        KTestProgram p;
        KInstructionStream stream(p, r);
        stream.Prologue();
        stream.Emit(1 + r.Below(24));
        p.b.Op(Op::Return);
        runs.push_back({"stream seed " + std::to_string(seed), p.Build()});
    }
    ExpectRunsSurvive(runs);
}

// ---- The heap under a program that writes over its records -----------------------------------

// One run of random allocations, frees and reallocations, of live blocks and of made-up ones,
// while random words of the heap (its block headers and free-list links included) are
// overwritten. The heap may stop serving (kCorrupted), but every block it hands out must lie in
// the heap's committed memory (it is written whole) and no call may fault or loop. Faults of
// the checks are printed for the parent.
void ScribbledHeapRun(uint32_t seed) {
    KRandom r(seed);
    if (!KCage::Reset()) return void(std::printf("FAIL: no cage\n"));
    KHeap &heap = KCage::Heap();
    heap.SetPoisonFreed(r.OneIn(2));
    std::vector<std::pair<uint32_t, uint32_t>> live;  // block, requested size
    const auto use = [&](uint32_t block, uint32_t size, uint32_t step) {
        if (block % kHeapAlignment != 0 || block < kCageNullGuardSize || uint64_t{block} + size > heap.Stats().top) {
            std::printf("FAIL seed %u step %u: block %u of %u bytes, heap top %u\n", seed, step, block, size,
                        heap.Stats().top);
        }
        std::memset(KCage::Host(block), static_cast<int>(r.Word()), size);
        live.push_back({block, size});
    };
    const auto size = [&] {
        switch (r.Below(8)) {
        case 0:
            return r.Below(70000);
        case 1:
            return r.Pick<uint32_t>({0, 1, 504, 505, 512, 513, kHeapMaxRequest + 1});
        default:
            return r.Below(600);
        }
    };
    const auto anyBlock = [&]() -> uint32_t {
        if (!live.empty() && !r.OneIn(4)) return live[r.Below(live.size())].first;
        return kCageNullGuardSize + r.Below(heap.Stats().top - kCageNullGuardSize + 64);
    };
    const auto forget = [&](uint32_t block) {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i].first == block) return void(live.erase(live.begin() + static_cast<std::ptrdiff_t>(i)));
    };
    const uint32_t scribbles = r.Pick<uint32_t>({2, 20, 200});  // one step in so many writes over the heap
    for (uint32_t step = 0; step < 600; ++step) {
        switch (r.OneIn(scribbles) ? 4 : r.Below(4)) {
        case 0:
        case 1: {
            const uint32_t n = size();
            if (const uint32_t block = heap.Allocate(n)) use(block, n, step);
            break;
        }
        case 2: {
            const uint32_t block = anyBlock();
            if (heap.Free(block) == KHeapResult::kOk) forget(block);
            break;
        }
        case 3: {
            const uint32_t block = anyBlock(), n = size();
            uint32_t moved = 0;
            if (heap.Reallocate(block, n, moved) != KHeapResult::kOk) break;
            forget(block);
            if (moved != 0) use(moved, n, step);
            break;
        }
        case 4: {
            // The program writes a word somewhere in the heap.
            const uint32_t top = heap.Stats().top;
            if (top <= kCageNullGuardSize + 8) break;
            const uint32_t at = kCageNullGuardSize + 4 * r.Below((top - kCageNullGuardSize) / 4 - 1);
            WriteU32(KCage::Host(at), r.OneIn(2) ? r.Word() : r.Below(top));
            break;
        }
        }
        (void)heap.IsLive(anyBlock());
        (void)heap.Capacity(anyBlock());
    }
}

TEST_F(Robustness, HeapSurvivesAProgramWritingOverItsRecords) {
    const uint32_t runs = Scaled(200);
    const std::vector<KChildOutcome> outcomes = RunEachInChild(
        runs, [](size_t i) { ScribbledHeapRun(static_cast<uint32_t>(i)); }, 2000);
    for (uint32_t i = 0; i < runs; ++i) {
        EXPECT_TRUE(outcomes[i].ExitedCleanly()) << "heap seed " << i << ": " << outcomes[i].Describe();
        EXPECT_EQ(outcomes[i].Output, "") << "heap seed " << i;
    }
}

// A program can forge a free block inside one of its live blocks and link it into a free list;
// the heap then hands it out, and a reallocation that moves the live block copies between
// overlapping ranges. The copy must allow that (it used memcpy: a sanitizer report).
TEST_F(Robustness, ReallocationIntoAFreeBlockForgedInsideTheLiveOneCopiesSafely) {
    const KChildOutcome outcome = RunInChild(
        [] {
            if (!KCage::Reset()) return;
            KHeap &heap = KCage::Heap();
            const uint32_t freed = heap.Allocate(8000);
            heap.Allocate(16);
            const uint32_t block = heap.Allocate(4000);
            heap.Allocate(20000);  // the block cannot grow in place; the top lies far beyond it
            heap.Free(freed);
            const uint32_t freedStart = freed - kHeapHeaderSize;
            const uint32_t size = ReadU32(KCage::Host(freedStart));
            const uint32_t forged = block + 8 + kHeapHeaderSize;  // a block start inside the payload
            WriteU32(KCage::Host(forged), size);                  // free, no flags
            WriteU32(KCage::Host(forged + 4), 0);                 // next
            WriteU32(KCage::Host(forged + 8), freedStart);        // previous
            WriteU32(KCage::Host(forged + size - 4), size);       // footer
            WriteU32(KCage::Host(freedStart + 4), forged);        // the real free block links to it
            heap.Allocate(8000);                                  // takes the real one
            // The copy to 16 bytes further on runs over the next block's header: it must bring the
            // same header along, or the heap rightly finds its records overwritten.
            const uint32_t next = block - kHeapHeaderSize + ReadU32(KCage::Host(block - kHeapHeaderSize)) - 1;
            WriteU32(KCage::Host(next - 16), ReadU32(KCage::Host(next)));
            uint32_t moved = 0;
            const KHeapResult result = heap.Reallocate(block, 7000, moved);
            std::printf("%d %d\n", static_cast<int>(result), moved == forged + kHeapHeaderSize);
        },
        2000);
    EXPECT_TRUE(outcome.ExitedCleanly()) << outcome.Describe();
    EXPECT_EQ(outcome.Output, "0 1\n");  // the forged block was taken: the copy overlapped
}

// ---- Faults found by the searches, kept as fixtures -------------------------------------------

// A start procedure's body, run in a child like the wild code above.
struct KFixture {
    const char *Name;
    KEmit Body;
};

void ExpectFixturesSurvive(const std::vector<KFixture> &fixtures) {
    std::vector<KWildRun> runs;
    for (const KFixture &f : fixtures) {
        KTestProgram p;
        f.Body(p.b);
        p.b.Op(Op::Return);
        runs.push_back({f.Name, p.Build()});
    }
    ExpectRunsSurvive(runs, 5000);  // time for a sanitizer report to be written whole
}

// String instructions given wild references: the count below a reference 1..3 must wrap inside the
// cage, and units copied from program memory may overlap the block just allocated for them.
TEST_F(Robustness, StringInstructionsOnWildReferencesEndWithAMessage) {
    ExpectFixturesSurvive({
        {"append of the reference 1 to a null slot",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(1);
             b.Op(Op::SLPString_Append_SLString);
             b.Op(Op::Remove).U32(8);
         }},
        {"a join whose left string's length is the header of the heap's first block",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(static_cast<int32_t>(kCageNullGuardSize - 4));
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::SLPString_Add_SLString_SLPP);
             b.Op(Op::Remove).U32(12);
         }},
        {"a string of the range over the heap's first bytes",
         [](KImageBuilder &b) {
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::PushInt).I32(static_cast<int32_t>(kCageNullGuardSize));
             b.Op(Op::PushInt).I32(static_cast<int32_t>(kCageNullGuardSize + 0x100));
             b.Op(Op::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP);
             b.Op(Op::Remove).U32(12);
         }},
    });
}

}  // namespace
