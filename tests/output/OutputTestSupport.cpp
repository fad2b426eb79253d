/*
 * Drives whole compiles for the output tests with a few pipeline steps swapped, then hands the
 * engine or the written image to the test. Build copies the default steps, puts hand-made code and
 * the caller's prepare function in place of two of them, and wraps the chosen last step so that
 * the inspection runs right after it. Instructions are appended at the end of the code buffer, so
 * the order of the emit calls is the layout of the code. Running an image needs an earlier Build
 * that got as far as writing a.vm.
 */
#include "OutputTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "model/Routine.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"
#include "support/StdoutCapture.h"
#include "support/UText.h"
#include "vm/AssemblyFile.h"
#include "vm/Cage.h"
#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"
#include "vm/Runner.h"
#include "vm/VmMemory.h"

namespace {

const char *const Inspected = "inspected";
// The sum of what stands before the procedure: the 8-byte Call, the 8-byte E_ExceptionJump and six
// one-byte instructions, 8 + 8 + 6 = 22. CodePosition is set from this number and not from the
// buffer, so a change to the stub has to change it too.
constexpr int32_t StartProcedurePosition = 22;


// The start-up stub calling the start procedure at code position 22, whose body (by default: the
// result 7) ends with a Return; then the six raise entries (20 bytes each), and a Return that makes
// the code's size no multiple of 4. The call names the first start candidate
// through the link targets.
void BuildCode(KScriptEngine &engine, const OutputTest::KBuild &build) {
    using T = OutputTest;
    KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    if (build.WithDebugPoint) {
        code.DebugPoints.Pending = &engine.Codegen->DebugShared;
        engine.Codegen->DebugShared.Deferred.Lines.Add(UString(u"/* Bytecode startup point */"));
        code.DebugPoints.AddDebugPoint(code.DebugPoints.Pending, 0, 8);
    }
    if (engine.StartupCandidates.Count() == 0) throw EKInternalError(UString(u"no start candidate"));
    KScriptObjRoutine *start = engine.StartupCandidates[0];
    start->CodePosition = StartProcedurePosition;
    // The operand is only the routine's index among the link targets; the post-link entry for
    // position 0 marks this Call for the link.
    T::Emit(code, KVMOp::Call, {engine.Codegen->LinkTargets.Routines.IndexOf(start)});
    code.AddPostLink(KBytecode::PostLinkRoutine, 0);
    T::Emit(code, KVMOp::E_ExceptionJump);
    // The operand sits at byte 1 of the instruction at 8, hence byte 9, and counts from that
    // instruction's start, hence the minus 8.
    WriteI32(code.Block() + 9, int32_t(kStartupRouteTarget) - 8);
    for (KVMOp op : {KVMOp::NormalExit, KVMOp::PopupUnhandledException, KVMOp::Exception_PushHide,
                     KVMOp::SL_SafeRefRemove_1, KVMOp::DestructorTail_2, KVMOp::UnhandledExceptionExit})
        T::Emit(code, op);
    if (build.Body) {
        build.Body(engine, code);
    } else {
        T::Emit(code, KVMOp::PushInt, {7});
        T::EmitStoreResult(code);
    }
    T::Emit(code, KVMOp::Return);
    // The raise entries: the machine's new object gets its class's rows and becomes the pending
    // exception; the string entry has the string below its frame as well.
    const KScriptClass *raised[] = {engine.ClassExceptionNoObject, engine.ClassExceptionDivideByZero,
                                    engine.ClassExceptionInvalidCast, engine.ClassExceptionAmbiguousCast,
                                    engine.ClassExceptionLibrary, engine.ClassExceptionLibrary};
    // Each entry takes 12 + 8 = 20 bytes. The string below the frame is one more 4-byte slot,
    // which turns -12 into -16 and 4 into 8. The order of `raised` has to follow the entry
    // numbers, since i indexes both.
    for (int i = 0; i < KAssembly::RaiseEntryCount; ++i) {
        const bool withString = i == KAssembly::RaiseEntryLibraryString;
        engine.Codegen->Assembly.RaiseEntries[i] = int32_t(code.Size());
        T::EmitNaming(engine, code, KVMOp::AssemblyOffRtti_Init_BPOffDrfObj, raised[i]->Rttis[0],
                      {withString ? -16 : -12});
        T::Emit(code, KVMOp::ReturnThrow, {withString ? 8 : 4});
    }
    T::Emit(code, KVMOp::Return);
}

}  // namespace

int32_t OutputTest::Emit(KBytecode &code, KVMOp op, std::initializer_list<int32_t> operands) {
    // Taken before Expand, the size is the new instruction's position. Operands go to bytes 4, 8
    // and so on, so two of them need a 12-byte instruction; a field at byte 1 has to be written by
    // the caller, as BuildCode does.
    const uint32_t at = code.Size();
    uint8_t *place = code.Expand(kVMOpSize[VMOpByte(op)]);
    place[0] = VMOpByte(op);
    uint32_t offset = 4;
    for (int32_t operand : operands) {
        WriteI32(code.Block() + at + offset, operand);
        offset += 4;
    }
    return int32_t(at);
}

int32_t OutputTest::EmitNaming(KScriptEngine &engine, KBytecode &code, KVMOp op, const KScriptClass::KRtti &row,
                               std::initializer_list<int32_t> more) {
    // The row's index among the link targets becomes the first operand, and the post-link entry
    // below records the instruction's position, not the operand's.
    std::vector<int32_t> operands{engine.Codegen->LinkTargets.Rttis.IndexOf(const_cast<KScriptClass::KRtti *>(&row))};
    operands.insert(operands.end(), more);
    const int32_t at = int32_t(code.Size());
    uint8_t *place = code.Expand(kVMOpSize[VMOpByte(op)]);
    place[0] = VMOpByte(op);
    for (size_t i = 0; i < operands.size(); ++i) WriteI32(place + 4 + 4 * i, operands[i]);
    code.AddPostLink(KBytecode::PostLinkClass, at);
    return at;
}

void OutputTest::EmitStoreResult(KBytecode &code) {
    // After DP_Push the 4-byte value lies at -8 from the stack top and the address of the result
    // slot at -4, so the copy goes from the first through the second. Remove then drops both, 4 +
    // 4 = 8 bytes.
    Emit(code, KVMOp::BPOff_SetDP, {-16});
    Emit(code, KVMOp::DP_Push);
    Emit(code, KVMOp::SPOff_Copy_SPOffDrf, {-8, -4});
    Emit(code, KVMOp::Remove, {8});
}

const char *const OutputTest::FrameworkWithLibraryConstructor =
    "partial class ExceptionLibrary : Exception { public ExceptionLibrary() { } "
    "public ExceptionLibrary(string message) { } }\n";

void OutputTest::SetUp() {
    InitInternationalMessages();
    InitKeywordTable();
    // The language is global state, so it is kept here and put back in TearDown; the expected
    // message texts depend on it.
    savedLanguage = MessageLanguage;
    MessageLanguage = 1;
}

void OutputTest::TearDown() { MessageLanguage = savedLanguage; }

std::u16string OutputTest::Build(const KBuild &build, const std::function<void(KScriptEngine &)> &inspect) {
    KSources sources;
    sources.AddFile(UFromBytes(Dir().Write("tovicframework.tovic", build.Framework)));
    sources.AddFile(UFromBytes(Dir().Write("a.tovic", build.Source)));
    sources.SetOption(build.Options);
    KListObjects<UString, int> startNames;
    const KCompileSteps &defaults = DefaultCompileSteps();
    KCompileSteps steps = defaults;
    steps.Set(KCompileStep::Startup, [&build](KScriptEngine &engine) {
        if (build.WithCode) BuildCode(engine, build);
    });
    steps.Set(KCompileStep::AssembleClasses, [&build](KScriptEngine &engine) {
        if (build.Prepare) build.Prepare(engine);
    });
    // A snapshot taken before the last step is wrapped. The wrapper runs the step from this copy;
    // looking it up in `steps` would find the wrapper itself and recurse without end.
    const KCompileSteps base = steps;
    steps.Set(build.Last, [&, base, step = build.Last](KScriptEngine &engine) {
        base.Run(step, engine);
        inspected = true;
        if (inspect) inspect(engine);
        // The exception is the way to end the compile early. Its text must equal Inspected, by
        // which the code below tells this stop from a real failure.
        if (build.Stop) throw EKInternalError(UString(u"inspected"));
    });
    // Cleared for each call, as one test may build several times.
    inspected = false;
    // Declared outside the try block so that AfterCompile can still look at the engine after a
    // failed compile.
    KEngineWithCodegen engine;
    std::string failure;
    try {
        CompileProgram(engine, &sources, &startNames, steps);
    } catch (const KScriptParseError &) {
    } catch (const KException &error) {
        failure = error.what();
    }
    if (build.AfterCompile) build.AfterCompile(engine);
    // A real failure replaces the stored messages in the result, so a test expecting "" fails with
    // the reason in view.
    if (!failure.empty() && failure != Inspected) return u"internal error: " + Text(UFromBytes(failure));
    std::u16string lines;
    for (const KStoredMessage &message : sources.Diagnostics()) {
        if (!lines.empty()) lines += u"\n";
        lines += Text(message.Text);
    }
    return lines;
}

void OutputTest::AfterRttiLinks(const std::string &source, const std::function<void(KScriptEngine &)> &inspect,
                                const std::function<void(KScriptEngine &)> &prepare) {
    KBuild build;
    build.Source = source;
    build.Last = KCompileStep::ClassDeltas;
    build.Prepare = prepare;
    EXPECT_EQ(Build(build, inspect), u"");
    // An empty result alone does not prove that the step was reached; without this check the
    // expectations inside `inspect` could be skipped unnoticed.
    EXPECT_TRUE(inspected);
}

KScriptClass *OutputTest::Find(KScriptEngine &engine, const char16_t *name) {
    const int length = UString::TextLength(name);
    // A lexeme made by hand, from the name's first character to just behind its last: for "Empty"
    // the end is name + 5 with 6 as its last number.
    const KScriptLexeme range{{name, 0, 1, 1}, {name + length, 0, 1, 1 + length}};
    KScriptLookup lookup;
    if (!engine.RootNamespace->FindName(range, lookup)) return nullptr;
    // The cast is unchecked, so the name has to be that of a class.
    return static_cast<KScriptClass *>(lookup.Found);
}

const uint8_t *OutputTest::Row(KScriptEngine &engine, const KScriptClass *type, int i) {
    return engine.Codegen->Assembly.Rtti->Block() + type->Rttis[i].RttiRowPosition + kRttiClassPointerInRow;
}

int OutputTest::RunWrittenImage(std::string &output) const {
    if (!KCage::Reset()) throw EKInternalError(UString(u"the cage cannot be reset"));
    KAssemblyFile request;
    request.FileName = UFromBytes(Dir().PathOf("a.vm"));
    request.FileImage = FileBytes("a.vm");
    // Starts after the image is read and is queried before it goes out of scope, so the output is
    // that of the run alone.
    KStdoutCapture capture;
    const int result = RunAssembly(request);
    output = capture.Text();
    return result;
}

std::vector<uint8_t> OutputTest::FileBytes(const std::string &name) const {
    // Binary mode keeps line-end bytes unchanged. A file that cannot be opened gives an empty
    // vector, just as an empty file does; Exists tells the two apart.
    std::ifstream file(Dir().PathOf(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool OutputTest::Exists(const std::string &name) const { return std::ifstream(Dir().PathOf(name)).good(); }
