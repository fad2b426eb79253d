// The dispatch on the statement kind and the rules of expression statements, return, break,
// continue, the if chain and the for loop, with the body and the handlers that every loop shares.
#include "codegen/statements/StatementCode.h"

#include "base/CompilePlace.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/statements/BlockCode.h"
#include "codegen/statements/ExceptionStatements.h"
#include "codegen/statements/StatementExpressions.h"
#include "codegen/statements/StatementRules.h"
#include "codegen/statements/StatementWriting.h"
#include "core/Kexceptions.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/Statements.h"

namespace {

void CompileExpression(const KStatementScope &scope, KScriptObj *expression, KValuePurpose purpose) {
    auto *parsed = dynamic_cast<KScriptParsedExp *>(expression);
    if (parsed == nullptr) throw EKUnexpectedExecutionPoint();
    if (scope.Routes == nullptr) throw EKUnexpectedExecutionPoint();
    BuildStatementExpression(scope.Engine, parsed, purpose, scope.ScopeBlock, scope.Routine, scope.Type, *scope.Routes);
}

void CompileExpressionStatement(const KStatementScope &scope, KScriptParsedExp *expression) {
    // An explicit parent-constructor initialiser is compiled by the constructor's defaults.
    if (expression->Target.Kind == KScriptParsedExp::KTarget::ParentClass) return;
    CompileExpression(scope, expression, KValuePurpose::Discarded);
}

void CompileReturn(const KStatementScope &scope, KScriptObjReturn *statement) {
    *scope.HasReturn = true;
    if (statement->Expression) CompileExpression(scope, statement->Expression.get(), KValuePurpose::Discarded);
    EmitThrowPrebuilt(scope.Engine, scope.Engine->ExceptionReturnObj, scope.Routes);
}

// break and continue belong to the innermost loop, which the statement parser guarantees.
void CompileLoopExit(const KStatementScope &scope, bool isBreak) {
    if (scope.Loop == nullptr) throw EKUnexpectedExecutionPoint();
    if (isBreak) {
        scope.Loop->HasBreak = true;
        EmitThrowPrebuilt(scope.Engine, scope.Engine->ExceptionForBreakObj, scope.Routes);
    } else {
        scope.Loop->HasContinue = true;
        EmitThrowPrebuilt(scope.Engine, scope.Engine->ExceptionForContinueObj, scope.Routes);
    }
}

// The links of an else-if chain are walked in a loop, so a chain of any length costs no depth.
// Each link: its condition, its statement, a Jump to the end of the whole chain; the condition's
// false jump leads behind that Jump, to the next link's condition or the final else part.
void CompileIfChain(const KStatementScope &scope, KScriptObjIf *first) {
    KScriptEngine *engine = scope.Engine;
    KList<int32_t, int> exits;
    for (KScriptObjIf *link = first;;) {
        CompileExpression(scope, link->Condition.get(), KValuePurpose::Condition);
        const int32_t condition = ClosingFalseJump(engine);
        if (link->Then) CompileStatement(scope.InParent(link), link->Then.get());
        exits.Add(Emit(engine, KVMOp::Jump));
        PatchToHere(engine, condition);
        if (link->NextCondition) {
            KScriptObjIf *next = link->NextCondition.get();
            AnnouncePosition(engine, next->Range());
            link = next;
            continue;
        }
        if (KScriptObjElse *otherwise = link->ElsePart.get()) {
            AnnouncePosition(engine, otherwise->Range());
            if (otherwise->Statement) CompileStatement(scope.InParent(link), otherwise->Statement.get());
        }
        break;
    }
    PatchAllToHere(engine, exits);
}

// The step names a loop announces for the listing at its body's end, where the routes of the
// body lead, and at its tests of a break and of a continue object.
struct KLoopStepNames {
    const char16_t *BodyRoutes;
    const char16_t *Break;
    const char16_t *Continue;
};

// The tests of a loop whose body threw break or continue objects, at the point where the body's
// routes lead: a break object is dropped and leaves the loop (the returned Jump, patched at the
// loop end), a continue object is dropped and goes on behind the tests; any other pending
// exception takes a Jump routed to the enclosing block's release code. Returns the break Jump, or
// -1.
int32_t CompileLoopHandlers(const KStatementScope &scope, const KLoopContext &loop, const KLoopStepNames &names) {
    KScriptEngine *engine = scope.Engine;
    const int32_t noException = Emit(engine, KVMOp::NoExceptionJump);
    int32_t breakJump = -1;
    if (loop.HasBreak) {
        AnnounceStep(engine, names.Break);
        const int32_t notBreak = EmitDropIfPendingIs(engine, engine->ClassExceptionForBreak);
        breakJump = Emit(engine, KVMOp::Jump);
        PatchToHere(engine, notBreak);
        if (!loop.HasContinue) EmitJumpToRelease(engine, scope.Routes);
    }
    if (loop.HasContinue) {
        AnnounceStep(engine, names.Continue);
        const int32_t notContinue = EmitDropIfPendingIs(engine, engine->ClassExceptionForContinue);
        const int32_t onward = Emit(engine, KVMOp::Jump);
        PatchToHere(engine, notContinue);
        EmitJumpToRelease(engine, scope.Routes);
        PatchToHere(engine, onward);
    }
    PatchToHere(engine, noException);
    return breakJump;
}

// The body of `loop` (none: nothing) with a loop context and a route list of its own, then, when it
// breaks or continues, its handlers: a continue goes on behind them, where the loop writes what
// follows a round (a for loop's step, the Jump back). Without handlers the body's routes join the
// enclosing block's list. Returns the break Jump to patch at the loop end, or -1.
int32_t CompileLoopBody(const KStatementScope &scope, KScriptObj *loop, KScriptObj *body, const KLoopStepNames &names) {
    if (body == nullptr) return -1;
    KLoopContext context;
    KRtStackWind bodyRoutes;
    KStatementScope inner = scope.InParent(loop);
    inner.Routes = &bodyRoutes;
    inner.Loop = &context;
    CompileStatement(inner, body);
    if (!context.HasBreak && !context.HasContinue) {
        if (scope.Routes == nullptr) throw EKUnexpectedExecutionPoint();
        scope.Routes->AppendShifted(bodyRoutes, 0);
        return -1;
    }
    AnnounceStep(scope.Engine, names.BodyRoutes);
    BuildBlockWindToAssembly(scope.Engine, bodyRoutes);
    return CompileLoopHandlers(scope, context, names);
}

// init; condition; body; the handlers (only when the body breaks or continues); step; a Jump back
// to the condition.
void CompileFor(const KStatementScope &scope, KScriptObjFor *loop) {
    static constexpr KLoopStepNames steps{u"/* For BuildBlockWindToAssembly */", u"/* For HasBreak */",
                                          u"/* For HasContinue */"};
    KScriptEngine *engine = scope.Engine;
    if (loop->Init) {
        AnnounceStep(engine, u"/* For init */");
        CompileExpression(scope, loop->Init.get(), KValuePurpose::Discarded);
    }
    const int32_t start = engine->Codegen->Assembly.AssemblyCode.End();
    int32_t condition = -1;
    if (loop->Condition) {
        AnnounceStep(engine, u"/* For continue condition */");
        CompileExpression(scope, loop->Condition.get(), KValuePurpose::Condition);
        condition = ClosingFalseJump(engine);
    }
    const int32_t breakJump = CompileLoopBody(scope, loop, loop->Body.get(), steps);
    if (loop->Step) {
        AnnounceStep(engine, u"/* For step */");
        CompileExpression(scope, loop->Step.get(), KValuePurpose::Discarded);
    }
    EmitJumpBack(engine, start);
    if (condition >= 0) PatchToHere(engine, condition);
    if (breakJump >= 0) PatchToHere(engine, breakJump);
}

}  // namespace

void CompileStatement(const KStatementScope &scope, KScriptObj *statement) {
    KScriptEngine *engine = scope.Engine;
    const KCompilePlace place(*engine, *statement);
    const int kind = statement->ObjectKind;
    // A compiled expression has no source; a block announces itself unless it is a body.
    if (kind != KindBuiltExp && kind != KindBlock) AnnouncePosition(engine, *statement);
    switch (kind) {
    case KindParsedExp:
        return CompileExpressionStatement(scope, static_cast<KScriptParsedExp *>(statement));
    case KindBuiltExp: {
        if (scope.Routes == nullptr) throw EKUnexpectedExecutionPoint();
        auto *built = static_cast<KScriptBuiltExp *>(statement);
        return AppendBuiltCode(engine, *built->Code, *built->Routes, *scope.Routes);
    }
    case KindReturn:
        return CompileReturn(scope, static_cast<KScriptObjReturn *>(statement));
    case KindBreak:
        return CompileLoopExit(scope, true);
    case KindContinue:
        return CompileLoopExit(scope, false);
    case KindIf:
        return CompileIfChain(scope, static_cast<KScriptObjIf *>(statement));
    case KindFor:
        return CompileFor(scope, static_cast<KScriptObjFor *>(statement));
    case KindBlock:
        return CompileBlockStatement(scope, static_cast<KScriptObjBlock *>(statement));
    case KindTry:
        return CompileTry(scope, static_cast<KScriptObjTry *>(statement));
    case KindException:
        return CompileExceptionChain(scope, static_cast<KScriptObjException *>(statement));
    case KindFinally:
        return CompileFinally(scope, static_cast<KScriptObjFinally *>(statement));
    case KindThrow:
        return CompileThrow(scope, static_cast<KScriptObjThrow *>(statement));
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

void BuildAssemblyMethodBody(KScriptEngine *engine, KScriptObj *parent, KScriptObj *statement,
                             KScriptObjBlock *scopeBlock, KScriptObjRoutine *routine, KScriptClass *type,
                             KRtStackWind *routeList, KLoopContext *loopContext, bool &hasReturn) {
    const KStatementScope scope{engine, parent, scopeBlock, routine, type, routeList, loopContext, &hasReturn};
    CompileStatement(scope, statement);
}
