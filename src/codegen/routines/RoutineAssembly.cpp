#include "codegen/routines/RoutineAssembly.h"

#include "base/CompilePlace.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/expressions/OperandClasses.h"
#include "codegen/routines/ConstructorDefaults.h"
#include "codegen/routines/DestructorDefaults.h"
#include "codegen/routines/RaiseEntries.h"
#include "codegen/routines/RoutineCode.h"
#include "codegen/statements/BlockCode.h"
#include "codegen/statements/StatementCode.h"
#include "codegen/statements/StatementWriting.h"
#include "core/Localization.h"
#include "model/ClassQueries.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/Statements.h"
#include "semantics/RoutineFrames.h"

namespace {

bool IsDestructor(const KScriptObjRoutine &routine) noexcept {
    return routine.Name.Length() > 0 && routine.Name.c_str()[0] == u'~';
}

bool HasSourceRange(const KScriptObjRoutine &routine) noexcept {
    return routine.Begin.Pointer != nullptr && routine.End.Pointer != nullptr;
}

// The routine's source range, or for an implicit routine its name in the message language.
void AnnounceRoutine(KScriptEngine *engine, const KScriptObjRoutine &routine) {
    KBytecode::KDebugPoints &points = engine->Codegen->Assembly.AssemblyCode.DebugPoints;
    if (HasSourceRange(routine)) {
        engine->Codegen->AnnounceDebugPosition(points, routine.Range());
        return;
    }
    const KLocaleNames &names = routine.LocaleNames;
    const UString &name = names.Count() > MessageLanguage ? names[MessageLanguage]
                          : names.Count() > 0             ? names[0]
                                                          : routine.Name;
    engine->Codegen->AnnounceDebugStepName(points, name + u"() /* implicit */", true);
}

// Every part of the object gets its row: the class's own through the first record, the others
// at their parts.
void EmitRttiInitialisation(KScriptEngine *engine, KScriptClass *type, int32_t thisOffset) {
    EmitRttiReference(engine,
                      KInstruction(KVMOp::AssemblyOffRtti_Init_BPOffDrfObj)
                          .Set(KVMOp_AssemblyOffRtti_Init_BPOffDrfObj::BOOff, thisOffset),
                      type->Rttis[0]);
    for (int i = 1; i < type->Rttis.Count(); ++i) {
        KScriptClass::KRtti &record = type->Rttis[i];
        EmitRttiReference(engine,
                          KInstruction(KVMOp::AssemblyOffRtti_Init_BPOffDrf_OffObj)
                              .Set(KVMOp_AssemblyOffRtti_Init_BPOffDrf_OffObj::BOOff, thisOffset)
                              .Set(KVMOp_AssemblyOffRtti_Init_BPOffDrf_OffObj::Off, PartOffset(record)),
                          record);
    }
}

// The constructor's defaults and the rows of its parts. With several parts the rows are written
// before the defaults too: a later parent's constructor then finds every part's header word set to
// the whole object's, which the machine keeps. So are they for a class that declares an embedded
// object: its initialiser reads the owner's header word, which must be set by then. Returns the
// position of the E_ExceptionJump that lets an exception left by the defaults skip the body, or -1.
int32_t EmitConstructorPrologue(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                                KRtStackWind &routes) {
    const int32_t thisOffset = ThisFrameOffset(*constructor);
    if (type->Rttis.Count() > 1 || DeclaresEmbeddedObject(type)) {
        AnnounceRoutineStep(engine, u"/* Rtti init */");
        EmitRttiInitialisation(engine, type, thisOffset);
    }
    AnnounceRoutineStep(engine, u"/* CompleteConstructorDefaults( ) */");
    CompleteConstructorDefaults(engine, type, constructor, routes);
    const bool routed = routes.Count() != 0;
    if (routed) {
        AnnounceRoutineStep(engine, u"/* BuildBlockWindToAssembly( ) */");
        BuildBlockWindToAssembly(engine, routes);
    }
    AnnounceRoutineStep(engine, u"/* Rtti init */");
    EmitRttiInitialisation(engine, type, thisOffset);
    return routed ? EmitCode(engine, KInstruction(KVMOp::E_ExceptionJump)) : -1;
}

// Drops a pending return exception, so that the routine returns normally; any other stays
// pending. Returns the position of its first instruction.
int32_t EmitReturnCheck(KScriptEngine *engine) {
    AnnounceRoutineStep(engine, u"/* HasReturn */");
    const int32_t check = EmitCode(engine, KInstruction(KVMOp::NoExceptionJump));
    const int32_t notReturn = EmitDropIfPendingIs(engine, engine->ClassExceptionReturn);
    PatchToHere(engine, check);
    PatchToHere(engine, notReturn);
    return check;
}

// A destructor that ends normally puts back the exception saved by its prologue; one that ends
// with an exception of its own drops the saved one.
void EmitDestructorFinalisation(KScriptEngine *engine, int32_t returnCheck) {
    AnnounceRoutineStep(engine, u"/* Destructor finalize */");
    const int32_t restore = EmitRestoreHiddenException(engine);
    if (returnCheck >= 0)
        PatchDistance(engine->Codegen->Assembly.AssemblyCode, returnCheck, KVMOp_NoExceptionJump::Jump, restore);
}

void EmitBody(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *routine, KRtStackWind &routes,
              bool &hasReturn) {
    AnnounceRoutineStep(engine, u"/* BuildAssemblyMethodBody( ) */");
    BuildAssemblyMethodBody(engine, routine, routine->Body, routine->Body, routine, type, &routes, nullptr,
                            hasReturn);
    AnnounceRoutineStep(engine, u"/* BuildBlockWindToAssembly( ) */");
    BuildBlockWindToAssembly(engine, routes);
}

}  // namespace

void AssembleRoutine(KScriptEngine *engine, KScriptObjRoutine *routine, KScriptClass *type) {
    const KCompilePlace place(*engine, routine->Range());
    KBytecode &code = engine->Codegen->Assembly.AssemblyCode;
    const bool constructor = (routine->Flags & KScriptObjRoutine::FlagConstructor) != 0;
    const bool destructor = IsDestructor(*routine);
    const bool reference = (type->Flags & KScriptClass::FlagValueType) == 0;
    if (constructor) CheckRaisedClassConstructors(engine, type);

    routine->CodePosition = code.End();
    AnnounceRoutine(engine, *routine);
    const int32_t locals = LocalsAreaSize(*routine);
    if (locals != 0) EmitCode(engine, KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, locals));

    KRtStackWind routes;
    bool hasReturn = false;
    int32_t constructorJump = -1;
    if (reference && constructor) constructorJump = EmitConstructorPrologue(engine, type, routine, routes);
    if (reference && destructor) EmitHidePendingException(engine);
    if (routine->Body != nullptr) EmitBody(engine, type, routine, routes, hasReturn);
    const int32_t returnCheck = hasReturn ? EmitReturnCheck(engine) : -1;
    if (destructor) {
        if (reference) EmitDestructorFinalisation(engine, returnCheck);
        AnnounceRoutineStep(engine, u"/* CompleteDestructorDefaults( ) */");
        CompleteDestructorDefaults(engine, type, routine);
    }

    if (constructorJump >= 0) PatchDistance(code, constructorJump, KVMOp_E_ExceptionJump::ExceptionJump, code.End());
    if (locals != 0) EmitCode(engine, KInstruction(KVMOp::Remove).Set(KVMOp_Remove::Length, locals));
    EmitCode(engine, KInstruction(KVMOp::Return));
    if (constructor) AppendRaiseEntry(engine, type, routine);
}
