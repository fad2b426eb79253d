/*
 * Builds small test programs, runs them and gathers what each run leaves for comparison. The Emit
 * and Keep helpers append instruction sequences to a builder; the runners build the image, pass it
 * to RunImage and check the KRunOutcome. Test code reports through static words: Keep writes them
 * during the run, and KRunOutcome::Static reads them from the image copied afterwards.
 */
#include "RunHarness.h"

#include "core/Localization.h"
#include "support/StdoutCapture.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/Heap.h"
#include "vm/ImageFormat.h"
#include "vm/Runner.h"

KRunOutcome RunImage(const std::vector<uint8_t> &image, bool trace, const std::u16string &fileName) {
    KAssemblyFile request;
    request.FileName = UString(fileName.c_str());
    request.FileImage = image;
    request.Trace = trace;

    KRunOutcome outcome;
    KStdoutCapture capture;
    outcome.Result = RunAssembly(request);
    // A request that did not load leaves Image empty, and Static then returns INT32_MIN for its
    // slots.
    if (request.IsLoaded()) {
        outcome.Image.assign(request.ImageHost(), request.ImageHost() + request.ImageSize);
    }
    outcome.LiveBlocks = KCage::Heap().Stats().liveBlocks;
    outcome.Output = capture.Text();
    return outcome;
}

KRunOutcome RunBothWays(const std::vector<uint8_t> &image) {
    SetTranslatedRuns(false);
    const KRunOutcome plain = RunImage(image);
    // Set last, so later tests run with the default again.
    SetTranslatedRuns(true);
    const KRunOutcome translated = RunImage(image);
    EXPECT_EQ(translated.Result, plain.Result);
    EXPECT_EQ(translated.Output, plain.Output);
    EXPECT_EQ(translated.Image, plain.Image);
    EXPECT_EQ(translated.LiveBlocks, plain.LiveBlocks);
    return translated;
}

KRunOutcome RunStartProcedure(const KEmit &body, bool trace, const std::u16string &fileName) {
    KImageBuilder b;
    const KLabel start = b.NewLabel();
    b.Startup(start);
    b.Bind(start);
    body(b);
    b.Op(KVMOp::Return);
    return RunImage(b.Build(), trace, fileName);
}

void RunFailures(const std::vector<KFailureCase> &cases) {
    for (const KFailureCase &t : cases) {
        SCOPED_TRACE(t.Name);
        const KRunOutcome run = RunStartProcedure(t.Body);
        EXPECT_EQ(run.Result, -1);
        // A text ending in a line end must match in full; otherwise only its own length is
        // compared, so an empty Output matches whatever was printed.
        if (!t.Output.empty() && t.Output.back() == '\n') {
            EXPECT_EQ(run.Output, t.Output);
        } else {
            EXPECT_EQ(run.Output.substr(0, t.Output.size()), t.Output);
        }
    }
}

void EmitPendingException(KImageBuilder &b, KImageRef exception) {
    const KLabel thrown = b.NewLabel();
    b.Op(KVMOp::AssemblyOff_Push).Ref(exception);
    b.Op(KVMOp::E_Throw).To(thrown);
    b.Bind(thrown);
}

// Takes off just the value and the slot's address, 8 bytes; a frame with other locals needs
// EmitReturnWordBelowTop.
void EmitReturnTop(KImageBuilder &b) {
    b.Op(KVMOp::BPOff_SetDP).I32(kResultSlot);
    b.Op(KVMOp::DP_Push);
    b.Op(KVMOp::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);  // [result slot] = the value
    b.Op(KVMOp::Remove).U32(8);
    b.Op(KVMOp::Return);
}

// The static pool starts the image, so slot 3 is bytes 12 to 15 and needs an image of at least 16
// bytes.
int32_t KRunOutcome::Static(uint32_t slot) const {
    return 4 * (slot + 1) <= Image.size() ? ReadI32(&Image[4 * slot]) : INT32_MIN;
}

void Keep(KImageBuilder &b, uint32_t slot) {
    b.Op(KVMOp::AssemblyOff_Push).Ref(b.Static(4 * slot));  // DP stays as it is
    b.Op(KVMOp::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);
    b.Op(KVMOp::Remove).U32(8);
}

void EmitDropPendingOf(KImageBuilder &b, KImageRef cls) {
    const KLabel done = b.NewLabel();
    b.Op(KVMOp::NoExceptionJump).To(done);
    // Room for the answer of Exception_Is; the false jump tests and removes it, so each way
    // reaches `done` at the same depth.
    b.Op(KVMOp::Push).U32(4);
    b.Op(KVMOp::Exception_Is).Ref(cls);
    b.Op(KVMOp::SLBoolDrf_FalseJump__Remove).To(done);
    b.Op(KVMOp::Exception_Drop);
    b.Bind(done);
}

// Bytes already on the stack count towards `capacity`: with 16 there, a capacity of 4096 leaves
// 4080. It must not exceed kStackCapacity, as the subtraction is unsigned.
void ShortenStackTo(KImageBuilder &b, uint32_t capacity) { b.Op(KVMOp::PushNulls).U32(kStackCapacity - capacity); }

void EmitDifference(KImageBuilder &b) {
    // Dividing by 1 keeps the difference in bytes: 40 below 24 becomes 16.
    b.Op(KVMOp::SLP_SLSubtractDivide_SLP).I32(1);
    b.Op(KVMOp::Remove).U32(4);
}

void KeepDepth(KImageBuilder &b, uint32_t slot) {
    // Pushes SP as it was before this push, so the helper's own words do not count in the depth.
    b.Op(KVMOp::SPOff_PushAddr).I32(0);
    b.Op(KVMOp::BPOff_SetDP).I32(0);
    b.Op(KVMOp::DP_Push);
    EmitDifference(b);
    Keep(b, slot);
}

KTestProgram::KTestProgram() {
    b.StaticPool(4 * kTestStatics);
    start = b.NewLabel();
    destructor = b.NewLabel();
    exception = AddClass(16);
    b.SetExceptionClass(exception);
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i) {
        raised[i] = AddClass(16, exception);
        const KLabel constructor = constructors[i] = b.NewLabel();
        b.SetRaised(static_cast<KRaisedException>(i), 16, constructor);
        // The stub must be the first code. The classes and labels made before it emit none, and
        // the first constructor is bound right after it.
        if (i == 0) b.Startup(start);
        b.Bind(constructor);
        b.Op(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(raised[i])).I32(-12);
        b.Op(KVMOp::ReturnThrow).I32(4);
    }
    b.Bind(destructor);
    b.Op(KVMOp::Return);
    b.Bind(start);
}

KClassRef KTestProgram::AddClass(uint32_t memorySize, KClassRef ancestor, const KLabel *ownDestructor) {
    KClassDef def;
    KRowDef row;
    row.MemorySize = memorySize;
    row.Ancestor = ancestor;
    // The label is copied, so the pointer need only last for this call, and the label may still be
    // unbound until Build.
    row.Virtuals.push_back({0, ownDestructor ? *ownDestructor : destructor});
    def.Rows.push_back(row);
    return b.AddClass(def);
}

std::vector<uint8_t> KTestProgram::Build() { return b.Build(); }

KRunOutcome KTestProgram::Run() {
    b.Op(KVMOp::Return);
    return RunImage(Build());
}

// Has no check for a pending exception, unlike EmitDropPendingOf, so the code must be reached with
// one. The drop comes last because Exception_Is tests the pending exception.
void KTestProgram::KeepRaisedAndDrop(KRaisedException e, uint32_t slot) {
    b.Op(KVMOp::PushInt).I32(0);
    b.Op(KVMOp::Exception_Is).Ref(b.ClassPointer(Raised(e)));
    Keep(b, slot);
    b.Op(KVMOp::Exception_Drop);
}

void KTestProgram::SkipBad(KLabel bad, uint32_t slot) {
    const KLabel end = b.NewLabel();
    b.Op(KVMOp::Jump).To(end);
    b.Bind(bad);
    b.Op(KVMOp::PushInt).I32(-1);
    Keep(b, slot);
    b.Bind(end);
}

void RunSnippets(const std::vector<KSnippet> &cases) {
    for (const KSnippet &t : cases) {
        SCOPED_TRACE(t.Name);
        KTestProgram p;
        t.Emit(p);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Output, OkLine(0));
        std::vector<int32_t> statics;
        // Only as many words as the case lists are compared; later ones go unchecked.
        for (uint32_t i = 0; i < t.Statics.size(); ++i) statics.push_back(run.Static(i));
        EXPECT_EQ(statics, t.Statics);
    }
}

void RunTest::SetUp() {
    InitInternationalMessages();
    // Expected lines such as OkLine's are English text, so the language is fixed before each test.
    MessageLanguage = 1;
}

void FreshCageTest::SetUp() {
    RunTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running without a cage.
    ASSERT_TRUE(KCage::Reset());
}

std::string OkLine(int result) { return "[OK] Return code = " + std::to_string(result) + "\n"; }

std::string InternalLine(const std::string &text) { return "[Internal error of virtual machine] " + text + "\n"; }
