#include "semantics/UsedClasses.h"

#include "model/LocalVars.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "semantics/ClassCompletion.h"
#include "semantics/ClassWalker.h"
#include "semantics/CompletionState.h"

namespace {

// A type that is a class (not a parsed name) and an instance of a generic not complete yet.
void CompleteIfIncompleteInstance(KScriptEngine *engine, KScriptObj *type) {
    if (type == nullptr || type->ObjectKind != KindClass) return;
    auto *instance = static_cast<KScriptClass *>(type);
    if (instance->TemplateOrigin != nullptr && (instance->Flags & KScriptClass::FlagPass1Done) == 0)
        CompleteClass(engine, instance);
}

void CompleteVariableTypes(KScriptEngine *engine, const KScriptLocalVars &variables) {
    // Completing an instance never adds to these lists, but the count is read each time all the same.
    for (int i = 0; i < variables.Count(); ++i) CompleteIfIncompleteInstance(engine, variables.At(i).Type);
}

void CompleteAccessorUsedClasses(KScriptEngine *engine, KScriptObjRoutine *read, KScriptObjRoutine *write) {
    if (read != nullptr) CompleteRoutineUsedClasses(engine, read);
    if (write != nullptr) CompleteRoutineUsedClasses(engine, write);
}

}  // namespace

void CompleteTemplateArguments(KScriptEngine *engine, KScriptClass *type) {
    for (int i = 0; i < type->TemplateParams.Count(); ++i)
        CompleteIfIncompleteInstance(engine, type->TemplateParams[i].Argument);
}

void CompleteUsedClasses(KScriptEngine *engine, KScriptClass *type) {
    // A completed type stays complete, so a field of the type the field before it has needs nothing:
    // the inherited fields of a long chain mostly share a few types.
    const KScriptObj *previous = nullptr;
    for (int i = 0; i < type->Fields.Count(); ++i) {
        KScriptObj *fieldType = type->Fields[i].Declaration->Type;
        if (fieldType != previous) CompleteIfIncompleteInstance(engine, fieldType);
        previous = fieldType;
    }
    for (int i = 0; i < type->StaticFields.Count(); ++i)
        CompleteIfIncompleteInstance(engine, type->StaticFields[i].Declaration->Type);
    for (int i = 0; i < type->Properties.Count(); ++i) {
        KScriptClass::KProperty &property = type->Properties[i];
        CompleteIfIncompleteInstance(engine, property.Declaration->Type);
        CompleteAccessorUsedClasses(engine, property.Declaration->Read, property.Declaration->Write);
    }
    for (int i = 0; i < type->Indexers.Count(); ++i) {
        KScriptClass::KIndexer &indexer = type->Indexers[i];
        CompleteIfIncompleteInstance(engine, indexer.ValueType);
        CompleteAccessorUsedClasses(engine, indexer.Read, indexer.Write);
    }
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor)) {
        KScriptObjRoutine *routine = static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found)->Routine;
        if (routine != nullptr && routine->NativeMarker != KScriptObjRoutine::NativeIntrinsic)
            CompleteRoutineUsedClasses(engine, routine);
    }
}

void CompleteRoutineUsedClasses(KScriptEngine *engine, KScriptObjRoutine *routine) {
    CompleteVariableTypes(engine, *routine);
    CompleteVariableTypes(engine, routine->Locals);
}

void CompleteNamedInstances(KScriptEngine *engine, KScriptClass *named) {
    CompleteIfIncompleteInstance(engine, named);
    // Completing an instance may make more; they join the list and are taken in the same round.
    KList<KScriptClass *, int> &made = engine->Completion->InstancesToComplete;
    for (int i = 0; i < made.Count(); ++i) ForEachClass(engine, made[i], false, CompleteClassPass);
    made.SetCount(0);
}
