#include "semantics/IntrinsicMembers.h"

#include <memory>

#include "driver/ScriptEngine.h"
#include "model/Routine.h"
#include "parser/Code.h"
#include "parser/OperatorTable.h"

namespace {

// Makes the routine, lets `complete` give it its parameters and flags, binds the emitter and files
// the routine public and accessible in the owner's static routines. The entry is appended only once
// the routine is whole, so a failure leaves no half entry behind.
template <class Complete>
KScriptClass::KRoutineEnvelop *AddIntrinsic(KScriptEngine *engine, int kind, KScriptClass *owner, KScriptClass *result,
                                            IntrinsicEmitter emitter, Complete complete) {
    std::unique_ptr<KScriptObjRoutine> routine(NewRoutine(engine, kind, owner, result));
    complete(*routine);
    routine->NativeMarker = KScriptObjRoutine::NativeIntrinsic;
    routine->Emitter = emitter;
    KScriptClass::KRoutineEnvelop entry;
    entry.PartOffset = 0;
    entry.Routine = routine.get();
    entry.DeclaringClass = owner;
    entry.Access = KScriptClass::AccessPublic;
    entry.Flags = KScriptClass::EnvelopAccessible;
    KScriptClass::KRoutineEnvelop *added = owner->StaticRoutines.Add(entry);
    routine.release();
    return added;
}

}  // namespace

void PointLastTokenAt(KCode &reader, const char16_t *text) {
    const char16_t *end = text;
    while (*end != u'\0') ++end;
    reader.LastToken = KScriptLexeme{{text, -1, -1, -1}, {end, -1, -1, -1}};
}

void AddBuiltinParameter(KScriptObjRoutine &routine, KScriptClass *type, const char16_t *name) {
    KScriptLocalVars::KLocalVars &list = routine.Ensure();
    auto text = std::make_unique<UString>(name);
    list.Add(
        KScriptLocalVars::KLocalVar{EmptyLexeme, 0, type, &routine, text.get(), KScriptLocalVars::ModifierNone, -1});
    text.release();
}

void AddBuiltinOperator(KScriptEngine *engine, int operatorId, KScriptClass *left, KScriptClass *right,
                        bool ownerIsRight, KScriptClass *result, IntrinsicEmitter emitter) {
    KScriptClass *owner = ownerIsRight ? right : left;
    PointLastTokenAt(*engine->Code, engine->ExpressionEngine->Operation(operatorId).Symbol);
    AddIntrinsic(engine, KScriptObjRoutine::DeclareOperator, owner, result, emitter, [&](KScriptObjRoutine &routine) {
        if (left == nullptr) {
            AddBuiltinParameter(routine, right, u"Operand");
            return;
        }
        AddBuiltinParameter(routine, left, u"LeftOperand");
        AddBuiltinParameter(routine, right, u"RightOperand");
    });
}

void AddBuiltinCast(KScriptEngine *engine, bool implicit, KScriptClass *source, KScriptClass *target,
                    IntrinsicEmitter emitter) {
    AddIntrinsic(engine, KScriptObjRoutine::DeclareCast, source, target, emitter, [&](KScriptObjRoutine &routine) {
        routine.Flags |= implicit ? KScriptObjRoutine::FlagImplicitCast : KScriptObjRoutine::FlagExplicitCast;
        AddBuiltinParameter(routine, source, u"Operand");
    });
}

KScriptClass::KRoutineEnvelop *AddBuiltinRoutine(KScriptEngine *engine, KScriptClass *owner, const char16_t *name,
                                                 KScriptClass *result, IntrinsicEmitter emitter) {
    PointLastTokenAt(*engine->Code, name);
    return AddIntrinsic(engine, KScriptObjRoutine::DeclareStatic, owner, result, emitter, [](KScriptObjRoutine &) {});
}

void AddImplicitComparisons(KScriptEngine *engine, KScriptClass *type) {
    if ((type->Flags & KScriptClass::FlagValueType) != 0 || type == engine->ClassString) return;
    KScriptClass *boolean = engine->ClassBool;
    KScriptClass *null = engine->ClassNull;
    AddBuiltinOperator(engine, OpEqual, type, type, false, boolean, &EmitOp_SLPInt_CompareE_SLInt_SLPP);
    AddBuiltinOperator(engine, OpNotEqual, type, type, false, boolean, &EmitOp_SLPInt_CompareNE_SLInt_SLPP);
    AddBuiltinOperator(engine, OpEqual, type, null, false, boolean, &EmitOp_SL_CompareENull_SLP);
    AddBuiltinOperator(engine, OpNotEqual, type, null, false, boolean, &EmitOp_SL_CompareNENull_SLP);
}
