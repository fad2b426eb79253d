/*
 * Compiles the body of routine F of class T by itself and hands its bytes to the statement tests,
 * with builders for the instructions they expect. CompileBody installs a callback that Compile
 * runs on the live engine; the callback emits the body and copies out all that the tests compare.
 * Positions in the result are relative to the start of the body, so a test can move the body with
 * `start` and keep most of its expectations.
 */
#include "StatementTestSupport.h"

#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/StructFieldCode.h"
#include "codegen/statements/BlockCode.h"
#include "codegen/statements/StatementCode.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "model/Statements.h"
#include "support/UText.h"

// Raw bytes laid end to end; unlike in an assembly, no links or debug points are recorded.
Bytes Code(std::initializer_list<KInstruction> instructions) {
    Bytes bytes;
    for (const KInstruction &instruction : instructions)
        bytes.insert(bytes.end(), instruction.Bytes(), instruction.Bytes() + instruction.Length());
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes &part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

KInstruction Op(KVMOp op, uint32_t offset, int64_t value) { return KInstruction(op).Set(offset, value); }

// The operand is the distance from the push itself back to the object, plus 4. Objects lie ahead
// of the code, which begins at ObjsSize: with object 8, ObjsSize 100, Start 0 and position 20 it
// is 8 + 4 - 100 - 20 = -108. `position` must therefore be the place of this very push in the
// body.
KInstruction StatementCodeTest::PushPrebuilt(const KCompiledBody &body, int objectOffset, int32_t position) {
    return Op(KVMOp::AssemblyOff_Push, KVMOp_AssemblyOff_Push::AssemblyOff,
              objectOffset + 4 - body.ObjsSize - (body.Start + position));
}

// `at` throws for a class without a recorded row, so a misspelt name cannot pass as row 0.
Bytes StatementCodeTest::ClassTest(const KCompiledBody &body, const std::u16string &className) {
    return Code({Op(KVMOp::Push, KVMOp_Push::Length, 4),
                 Op(KVMOp::Exception_Is, KVMOp_Exception_Is::AssemblyOff, body.Rows.at(className))});
}

namespace {

// Returns the first routine of that name, whatever its parameters, or null if there is none.
KScriptObjRoutine *FindRoutine(const KScriptClass::KRoutines &routines, const std::u16string &name) {
    for (const KScriptClass::KRoutineEnvelop &envelope : routines)
        if (envelope.Routine != nullptr && Text(envelope.Routine->Name) == name) return envelope.Routine;
    return nullptr;
}

// The part of the test that runs inside the compile, after pass 1.
void CompileF(KScriptEngine &engine, KCompiledBody &result, int32_t start, bool debugHooks) {
    KScriptClass *type = nullptr;
    for (KScriptNamed *member : engine.RootNamespace->Members) {
        auto *named = dynamic_cast<KScriptClass *>(member);
        if (named == nullptr) continue;
        if (Text(named->Name) == u"T") type = named;
    }
    if (type == nullptr) throw EKInternalError(UString(u"no class T"));
    // A static F is preferred; an instance F is taken only if there is no static one.
    KScriptObjRoutine *routine = FindRoutine(type->StaticRoutines, u"F");
    if (routine == nullptr) routine = FindRoutine(type->Routines, u"F");
    if (routine == nullptr || routine->Body == nullptr) throw EKInternalError(UString(u"no routine T.F"));

    KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    // Moves the body away from offset 0. The code must be empty before this, as `start` is used
    // below as the body's position. The hooks come later, so the filler gets no debug point.
    if (start > 0) {
        const Bytes filler(size_t(start), 0);
        AppendInstruction(code, nullptr, filler.data(), uint32_t(start));
    }
    engine.Codegen->InstallDebugHooks(debugHooks);
    result.Start = start;
    result.ObjsSize = engine.ObjsSize;
    result.ReturnObj = engine.ExceptionReturnObj;
    result.BreakObj = engine.ExceptionForBreakObj;
    result.ContinueObj = engine.ExceptionForContinueObj;

    // The stub routine context: the routine's list, the body, every route left led to its end.
    KRtStackWind routes;
    BuildAssemblyMethodBody(&engine, routine, routine->Body, routine->Body, routine, type, &routes, nullptr,
                            result.HasReturn);
    // The routes are noted before the next call leads them to the end of the body.
    for (const KRtStackWindItem &route : routes) result.Routes.emplace_back(route.Position - start, route.RouteOffset);
    BuildBlockWindToAssembly(&engine, routes);

    // Copied before the releases are appended further down, which would otherwise become part of
    // the body.
    result.Body.assign(code.Block() + start, code.Block() + code.End());
    for (int32_t position : code.PostLinks[KBytecode::PostLinkClass]) result.ClassLinks.push_back(position - start);
    result.DebugPoints = code.DebugPoints.Count();
    for (KScriptNamed *member : engine.RootNamespace->Members)
        if (auto *named = dynamic_cast<KScriptClass *>(member); named != nullptr && named->Rttis.Count() > 0)
            result.Rows[Text(named->Name)] = engine.Codegen->LinkTargets.Rttis.IndexOf(&named->Rttis[0]);
    result.Rows[u"object"] = engine.Codegen->LinkTargets.Rttis.IndexOf(&engine.ClassObject->Rttis[0]);
    // Switched off first so that the release code is emitted without debug points.
    engine.Codegen->InstallDebugHooks(false);
    // Each local's release code as the block release writes it, appended behind the body.
    for (int i = 0; i < routine->Locals.Count(); ++i) {
        KScriptLocalVars::KLocalVar &local = routine->Locals.At(i);
        const std::u16string name = Text(*local.Name);
        result.Frame[name] = local.FrameOffset;
        // Each release is cut out by the end of the code before and after its emission; a local
        // for which nothing is emitted gets an empty entry.
        const int32_t from = code.End();
        EmitVariableCleanup(&engine, local);
        result.Releases[name] = Bytes(code.Block() + from, code.Block() + code.End());
    }
}

}  // namespace

KCompiledBody StatementCodeTest::CompileBody(const std::string &source, int32_t start, bool debugHooks) {
    KCompiledBody result;
    std::u16string failure;
    inspect = [&](KScriptEngine &engine) {
        try {
            CompileF(engine, result, start, debugHooks);
        } catch (const KException &error) {
            // The text is kept aside and then takes the place of Compile's own outcome, so a test
            // sees why the body failed.
            failure = Text(error.Message());
        }
    };
    result.Outcome = Compile(source);
    if (!failure.empty()) result.Outcome = failure;
    return result;
}
