// Blocks: their statements, the release code of their locals, and the patching that sends every
// route recorded inside a block with locals to that release code.
#include "codegen/statements/BlockCode.h"

#include "base/EntityKinds.h"
#include "base/ScriptEngine.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/StructFieldCode.h"
#include "codegen/statements/StatementRules.h"
#include "codegen/statements/StatementWriting.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "model/Statements.h"
#include "vm/VmMemory.h"

namespace {

bool IsRoutine(const KScriptObj *object) {
    return object->ObjectKind == KindFunction || object->ObjectKind == KindProcedure;
}

// The release code of a block's locals, in list order. The locals are read from the routine
// being compiled: a generic instance's routine has its own copy with its own frame offsets.
void EmitBlockCleanup(KScriptEngine *engine, KScriptObjBlock *block, KScriptObjRoutine *routine) {
    BlockLocalCursor cursor;
    for (bool more = FirstBlockLocal(cursor, block, routine); more; more = NextBlockLocal(cursor))
        EmitVariableCleanup(engine, *cursor.Variable);
}

}  // namespace

// A block with locals keeps its own route list and, unless something behind it tests the pending
// exception itself, ends with an E_ExceptionJump that passes an exception still pending after its
// release code on to the enclosing block's. A routine's body is followed by the routine's own
// tests; a loop body by the loop's handlers when the loop has any. A loop without handlers gets
// the jump too: without it a pending exception would run the step and enter the body again.
void CompileBlockStatement(const KStatementScope &scope, KScriptObjBlock *block) {
    KScriptEngine *engine = scope.Engine;
    const bool isBody = IsRoutine(scope.Parent);
    if (!isBody) AnnouncePosition(engine, block->Range());
    if (block->LocalCount == 0) {
        BuildBlockToAssembly(engine, block, scope.Routine, scope.Type, nullptr, scope.Routes, scope.Loop,
                             *scope.HasReturn);
        return;
    }
    KRtStackWind ownRoutes;
    BuildBlockToAssembly(engine, block, scope.Routine, scope.Type, &ownRoutes, scope.Routes, scope.Loop,
                         *scope.HasReturn);
    const bool loopHandlersFollow = IsLoopKind(scope.Parent->ObjectKind) && scope.Loop != nullptr &&
                                    (scope.Loop->HasBreak || scope.Loop->HasContinue);
    if (!isBody && !loopHandlersFollow) EmitPassPendingOn(engine, scope.Routes);
}

void BuildBlockToAssembly(KScriptEngine *engine, KScriptObjBlock *block, KScriptObjRoutine *routine, KScriptClass *type,
                          KRtStackWind *ownRoutes, KRtStackWind *enclosingRoutes, KLoopContext *loopContext,
                          bool &hasReturn) {
    const KStatementScope scope{engine,      block,     block,
                                routine,     type,      ownRoutes != nullptr ? ownRoutes : enclosingRoutes,
                                loopContext, &hasReturn};
    const int count = block->Statements.Count();
    for (int i = 0; i < count; ++i) CompileStatement(scope, block->Statements[i]);
    if (ownRoutes == nullptr) return;
    BuildBlockWindToAssembly(engine, *ownRoutes);
    AnnounceStep(engine, u"/* CleaningLocalVarVMCodeToAssembly */");
    EmitBlockCleanup(engine, block, routine);
}

void BuildBlockWindToAssembly(KScriptEngine *engine, KRtStackWind &routes) {
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    const int32_t end = code.End();
    for (const KRtStackWindItem &route : routes) {
        const uint64_t place = uint64_t(uint32_t(route.Position)) + uint32_t(route.RouteOffset);
        if (route.Position < 0 || route.RouteOffset < 0 || place + 4 > uint64_t(end))
            throw EKUnexpectedExecutionPoint();
        WriteI32(code.Block() + place, end - route.Position);
    }
    routes.Clear();
}
