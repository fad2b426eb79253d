// The try statement with its exception parts and finally part, and throw.
//
// Layout of a try statement: the try block and its release code; NoExceptionJump over the parts;
// each part (test, Catch, cast, statements, release code, Jump to the end of the chain); the
// finally part (save the pending exception, statements, release code, restore); E_ExceptionJump,
// which passes whatever is still pending on to the enclosing block.
#include "codegen/statements/ExceptionStatements.h"

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/statements/BlockCode.h"
#include "codegen/statements/StatementExpressions.h"
#include "codegen/statements/StatementRules.h"
#include "codegen/statements/StatementWriting.h"
#include "core/Kexceptions.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/Statements.h"

namespace {

// The parts of a try statement are compiled with the statement's own loop context and return
// flag, in the try statement as parent and scope, without an enclosing route list: each makes its
// own, and nothing of it reaches the enclosing block but through the closing E_ExceptionJump.
KStatementScope PartScope(const KStatementScope &scope, KScriptObjTry *attempt) {
    KStatementScope part = scope.InParent(attempt);
    part.ScopeBlock = attempt;
    part.Routes = nullptr;
    return part;
}

// Return, break and continue travel as prebuilt objects, which a part that takes any object (the
// root class's) must let pass untouched: each is tested first and jumps to the part's no-match
// point, still pending. A test that fails skips its own Jump (false jump 16).
void EmitControlFlowTests(KScriptEngine *engine, KList<int32_t, int> &noMatch) {
    KScriptClass *const controlFlow[] = {engine->ClassExceptionReturn, engine->ClassExceptionForBreak,
                                         engine->ClassExceptionForContinue};
    for (KScriptClass *type : controlFlow) {
        EmitExceptionClassTest(engine, type);
        constexpr int32_t overJump = KVMOp_SLBoolDrf_FalseJump__Remove::OpLength + KVMOp_Jump::OpLength;
        Emit(engine, KInstruction(KVMOp::SLBoolDrf_FalseJump__Remove)
                         .Set(KVMOp_SLBoolDrf_FalseJump__Remove::ShortJump, overJump));
        noMatch.Add(Emit(engine, KVMOp::Jump));
    }
}

// One exception part up to its release code: the class test of a typed part (its false jump is
// added to `noMatch`), the control-flow tests of a part that takes any object, Catch into the
// variable, the cast of the caught object to the variable's class, and the part's block.
void CompileExceptionPart(const KStatementScope &scope, KScriptObjException *part, KList<int32_t, int> &noMatch) {
    KScriptEngine *engine = scope.Engine;
    const KScriptLocalVars::KLocalVar &variable = FirstLocalOf(part, scope.Routine);
    KScriptClass *type = VariableClass(variable);
    if (part->CatchAll == 0) {
        EmitExceptionClassTest(engine, type);
        noMatch.Add(Emit(engine, KVMOp::SLBoolDrf_FalseJump__Remove));
    }
    // The root class lies on every row's chain, so its cast would find it ambiguous in any object
    // with more than one row; a variable of the root class needs no cast anyway.
    const bool takesAnyObject = type == engine->ClassObject;
    if (takesAnyObject) EmitControlFlowTests(engine, noMatch);
    Emit(engine, KInstruction(KVMOp::Catch).Set(KVMOp_Catch::BPOff, variable.FrameOffset));
    KRtStackWind partRoutes;
    if (!takesAnyObject) {
        Emit(engine, KInstruction(KVMOp::BPOff_SetDP).Set(KVMOp_BPOff_SetDP::BPOff, variable.FrameOffset));
        const int32_t row = engine->Codegen->LinkTargets.Rttis.IndexOf(&type->Rttis[0]);
        const int32_t cast = EmitRouted(
            engine, KInstruction(KVMOp::E_DPDrfObj_Cast).Set(KVMOp_E_DPDrfObj_Cast::AssemblyOff, row), &partRoutes);
        engine->Codegen->Assembly.AssemblyCode.AddPostLink(KBytecode::PostLinkClass, cast);
    }
    BuildBlockToAssembly(engine, part, scope.Routine, scope.Type, &partRoutes, nullptr, scope.Loop, *scope.HasReturn);
}

}  // namespace

void CompileTry(const KStatementScope &scope, KScriptObjTry *attempt) {
    KScriptEngine *engine = scope.Engine;
    KRtStackWind tryRoutes;
    const bool ownRoutes = attempt->LocalCount > 0 || attempt->FirstHandler || attempt->Finally;
    BuildBlockToAssembly(engine, attempt, scope.Routine, scope.Type, ownRoutes ? &tryRoutes : nullptr, scope.Routes,
                         scope.Loop, *scope.HasReturn);
    const KStatementScope parts = PartScope(scope, attempt);
    if (attempt->FirstHandler) {
        const int32_t noException = Emit(engine, KVMOp::NoExceptionJump);
        CompileStatement(parts, attempt->FirstHandler.get());
        PatchToHere(engine, noException);
    }
    if (attempt->Finally) CompileStatement(parts, attempt->Finally.get());
    EmitPassPendingOn(engine, scope.Routes);
}

// The parts of a chain are walked in a loop, so a chain of any length costs no depth. A part that
// does not match leaves the exception pending and untouched and goes on to the next part's test;
// a part that caught it jumps after its release code to the end of the chain. A catch-all part is
// the last of its chain.
void CompileExceptionChain(const KStatementScope &scope, KScriptObjException *first) {
    KScriptEngine *engine = scope.Engine;
    KList<int32_t, int> exits;
    for (KScriptObjException *part = first; part != nullptr;) {
        if (part != first) AnnouncePosition(engine, part->Range());
        KList<int32_t, int> noMatch;
        CompileExceptionPart(scope.InParent(part), part, noMatch);
        KScriptObjException *next = part->CatchAll == 0 ? part->NextHandler.get() : nullptr;
        if (next != nullptr) exits.Add(Emit(engine, KVMOp::Jump));
        PatchAllToHere(engine, noMatch);
        part = next;
    }
    PatchAllToHere(engine, exits);
}

// The pending exception is saved while the part runs and pending again behind it; when the part
// itself ends with an exception, the saved one is released and the new one goes on.
void CompileFinally(const KStatementScope &scope, KScriptObjFinally *part) {
    KScriptEngine *engine = scope.Engine;
    KRtStackWind partRoutes;
    EmitHidePendingException(engine);
    BuildBlockToAssembly(engine, part, scope.Routine, scope.Type, &partRoutes, nullptr, scope.Loop, *scope.HasReturn);
    EmitRestoreHiddenException(engine);
}

// throw (value) throws the value that the expression leaves on the stack; a rethrow moves the
// object caught by the innermost enclosing exception part out of its variable, which then
// releases nothing.
void CompileThrow(const KStatementScope &scope, KScriptObjThrow *statement) {
    KScriptEngine *engine = scope.Engine;
    if (statement->Expression) {
        auto *thrown = dynamic_cast<KScriptParsedExp *>(statement->Expression.get());
        if (thrown == nullptr || scope.Routes == nullptr) throw EKUnexpectedExecutionPoint();
        BuildStatementExpression(engine, thrown, KValuePurpose::ThrownObject, scope.ScopeBlock, scope.Routine,
                                 scope.Type, *scope.Routes);
    } else {
        KScriptContext *enclosing = scope.ScopeBlock;
        while (enclosing != nullptr && enclosing->ObjectKind != KindException) enclosing = enclosing->Scope;
        if (enclosing == nullptr) throw EKUnexpectedExecutionPoint();
        const KScriptLocalVars::KLocalVar &caught =
            FirstLocalOf(static_cast<KScriptObjException *>(enclosing), scope.Routine);
        Emit(engine, KInstruction(KVMOp::BPOffDrf_MovePush).Set(KVMOp_BPOffDrf_MovePush::BPOff, caught.FrameOffset));
    }
    EmitRouted(engine, KInstruction(KVMOp::E_Throw), scope.Routes);
}
