#include "OutputTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/Diagnostics.h"
#include "parser/KeywordTable.h"
#include "parser/Sources.h"
#include "support/UText.h"
#include "model/Routine.h"
#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

const char *const Inspected = "inspected";
constexpr int32_t StartProcedurePosition = 22;

uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

// The objects area as the objects-area step leaves it: room for the native tables at its end,
// the size a multiple of 4, every byte zero.
void LayOutObjectsArea(KScriptEngine &engine) {
    KScriptEngine::KAssembly &assembly = engine.Assembly;
    assembly.ObjsSize = int(RoundUp4(uint32_t(assembly.ObjsSize + engine.Libraries.TotalSize +
                                              engine.LibrariesMethods.TotalSize)));
    assembly.Objs.reset(KStorageDetail::Reallocate(nullptr, uint32_t(assembly.ObjsSize)));
    std::memset(assembly.Objs.get(), 0, size_t(assembly.ObjsSize));
}

void Op(KBytecode &code, KVMOp op, std::initializer_list<int32_t> operands = {}) {
    const uint32_t at = code.Size();
    uint8_t *place = code.Expand(kVMOpSize[VMOpByte(op)]);
    place[0] = VMOpByte(op);
    uint32_t offset = 4;
    for (int32_t operand : operands) {
        WriteI32(code.Block() + at + offset, operand);
        offset += 4;
    }
}

// The start-up stub calling the start procedure at code position 22, which returns 7 (61 bytes); the call
// names the first start candidate through the link targets. Every raise entry is the procedure's
// last instruction.
void BuildCode(KScriptEngine &engine, bool withPoint) {
    KBytecode &code = engine.Assembly.AssemblyCode;
    if (withPoint) {
        code.DebugPoints.Pending = &engine.DebugShared;
        engine.DebugShared.Deferred.Lines.Add(UString(u"/* Bytecode startup point */"));
        code.DebugPoints.AddDebugPoint(code.DebugPoints.Pending, 0, 8);
    }
    if (engine.StartupCandidates.Count() == 0) throw EKInternalError(UString(u"no start candidate"));
    KScriptObjRoutine *start = engine.StartupCandidates[0];
    start->CodePosition = StartProcedurePosition;
    Op(code, KVMOp::Call, {engine.LinkTargets.Routines.IndexOf(start)});
    code.AddPostLink(KBytecode::PostLinkRoutine, 0);
    Op(code, KVMOp::E_ExceptionJump);
    WriteI32(code.Block() + 9, int32_t(kStartupRouteTarget) - 8);
    for (KVMOp op : {KVMOp::NormalExit, KVMOp::PopupUnhandledException, KVMOp::Exception_PushHide,
                     KVMOp::SL_SafeRefRemove_1, KVMOp::DestructorTail_2, KVMOp::UnhandledExceptionExit})
        Op(code, op);
    Op(code, KVMOp::PushInt, {7});
    Op(code, KVMOp::BPOff_SetDP, {-16});
    Op(code, KVMOp::DP_Push);
    Op(code, KVMOp::SPOff_Copy_SPOffDrf, {-8, -4});
    Op(code, KVMOp::Remove, {8});
    for (int32_t &entry : engine.Assembly.RaiseEntries) entry = int32_t(code.Size());
    Op(code, KVMOp::Return);
    Op(code, KVMOp::Return);  // never reached: the code's size is no multiple of 4
}

}  // namespace

const char *const OutputTest::FrameworkWithLibraryConstructor =
    "partial class ExceptionLibrary : Exception { public ExceptionLibrary() { } "
    "public ExceptionLibrary(string message) { } }\n";

void OutputTest::SetUp() {
    InitInternationalMessages();
    InitKeywordTable();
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
    steps.Set(KCompileStep::OpenObjectsListing, [](KScriptEngine &) {});
    steps.Set(KCompileStep::ObjectsArea, LayOutObjectsArea);
    steps.Set(KCompileStep::Startup, [&build](KScriptEngine &engine) {
        if (build.WithCode) BuildCode(engine, build.WithDebugPoint);
    });
    steps.Set(KCompileStep::AssembleClasses, [&build](KScriptEngine &engine) {
        if (build.Prepare) build.Prepare(engine);
    });
    const KCompileSteps base = steps;
    steps.Set(build.Last, [&, base, step = build.Last](KScriptEngine &engine) {
        base.Run(step, engine);
        inspected = true;
        if (inspect) inspect(engine);
        if (build.Stop) throw EKInternalError(UString(u"inspected"));
    });
    inspected = false;
    KScriptEngine engine;
    try {
        engine.Compile(&sources, &startNames, steps);
    } catch (const KScriptParseError &) {
    } catch (const KException &error) {
        if (std::string(error.what()) != Inspected) return u"internal error: " + Text(UFromBytes(error.what()));
    }
    std::u16string lines;
    for (const KCode::KStoredMessage &message : sources.Messages()) {
        if (!lines.empty()) lines += u"\n";
        lines += Text(message.Text);
    }
    return lines;
}

KScriptClass *OutputTest::Find(KScriptEngine &engine, const char16_t *name) {
    const int length = UString::TextLength(name);
    const KScriptLexeme range{{name, 0, 1, 1}, {name + length, 0, 1, 1 + length}};
    KScriptLookup lookup;
    if (!engine.RootNamespace->FindName(range, lookup)) return nullptr;
    return static_cast<KScriptClass *>(lookup.Found);
}

const uint8_t *OutputTest::Row(KScriptEngine &engine, const KScriptClass *type, int i) {
    return engine.Assembly.Rtti->Block() + type->Rttis[i].RttiRowPosition + kRttiClassPointerInRow;
}

std::vector<uint8_t> OutputTest::FileBytes(const std::string &name) const {
    std::ifstream file(Dir().PathOf(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool OutputTest::Exists(const std::string &name) const { return std::ifstream(Dir().PathOf(name)).good(); }
