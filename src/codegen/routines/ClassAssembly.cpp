#include "codegen/routines/ClassAssembly.h"

#include "base/CompilePlace.h"
#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/routines/RoutineAssembly.h"
#include "codegen/statements/StatementExpressions.h"
#include "core/Kexceptions.h"
#include "model/EntityTexts.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/ParserErrorTexts.h"
#include "semantics/OperatorDeclarations.h"

namespace {

using KField = KScriptClass::KField;

bool IsDone(const KScriptClass &type) { return (type.Flags & KScriptClass::FlagPass2Done) != 0; }

void MarkDone(KScriptEngine *engine, KScriptClass *type) {
    type->Flags |= KScriptClass::FlagPass2Done;
    ++engine->Codegen->AssembledClassCount;
}

// The own fields that have an initialiser, last declared first. An instance's field compiles the
// generic's shared parsed expression into a holder of its own, leaving the expression to the
// other instances; only the class that owns the expression lets it go.
void BuildFieldInitializers(KScriptEngine *engine, KScriptClass *type, const KClassAssemblySteps &steps) {
    for (int i = type->Fields.Count() - 1; i >= 0 && type->Fields[i].DeclaringClass() == type; --i) {
        KField &field = type->Fields[i];
        if (field.Declaration->Initializer != nullptr)
            steps.BuildInitializer(engine, field.Declaration->Initializer, field.Declaration->NameOwner == type, type,
                                   nullptr, type);
    }
    // The declaration parser refuses static field initialisers; the constructors never run one.
    for (int i = type->StaticFields.Count() - 1; i >= 0 && type->StaticFields[i].DeclaringClass() == type; --i)
        if (type->StaticFields[i].Declaration->Initializer != nullptr)
            throw EKInternalError(UString(u"static field with an initialiser in pass 2: ") +
                                  FieldText(type->StaticFields[i]));
}

void AssembleAccessors(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *read, KScriptObjRoutine *write,
                       const KClassAssemblySteps &steps) {
    if (read != nullptr) steps.AssembleRoutine(engine, read, type);
    if (write != nullptr) steps.AssembleRoutine(engine, write, type);
}

// A library method in a virtual slot (an override or a destructor) has no code for a virtual call
// or the machine's destructor call to jump to.
[[noreturn]] void ReportVirtualLibraryMethod(KScriptEngine *engine, const KScriptObjRoutine &routine) {
    engine->Diagnostics->ReportErrorAt(FillText(LibraryVirtualMethod, RoutineSignatureText(routine, true)),
                                       routine.Range());
}

// The routines the class declares itself, in the cursor's order; an inherited destructor in slot
// 0, a library method and a built-in routine have no code of the class's to assemble.
void AssembleRoutines(KScriptEngine *engine, KScriptClass *type, const KClassAssemblySteps &steps) {
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor)) {
        const auto &entry = *static_cast<const KScriptClass::KRoutineEnvelop *>(cursor.Found);
        KScriptObjRoutine *routine = entry.Routine;
        if (routine == nullptr || !entry.IsOwnOf(type)) continue;
        if (routine->NativeMarker == KScriptObjRoutine::NativeLibrary && cursor.Kind == KindVirtualMethod)
            ReportVirtualLibraryMethod(engine, *routine);
        if (routine->NativeMarker == KScriptObjRoutine::NativeBody) steps.AssembleRoutine(engine, routine, type);
    }
}

}  // namespace

const KClassAssemblySteps &CompilerAssemblySteps() {
    static const KClassAssemblySteps steps{BuildExpressionToBuiltExp, AssembleRoutine};
    return steps;
}

void VisitParentsFirst(KScriptEngine *engine, KScriptClass *type, ClassPassCallback action) {
    const int rows = type->Rttis.Count();
    for (int i = 0; i < rows; ++i) {
        auto *parent = dynamic_cast<KScriptClass *>(type->Rttis[i].Parent);
        if (parent != nullptr && parent != engine->ClassObject && !IsDone(*parent))
            VisitParentsFirst(engine, parent, action);
    }
    action(engine, type);
}

void AssembleClass(KScriptEngine *engine, KScriptClass *type, const KClassAssemblySteps &steps) {
    if (IsDone(*type)) return;
    const KCompilePlace place(*engine, type->Range());
    if (type->Pointee == nullptr) {
        CheckOperatorDeclarations(engine, type);
        engine->Codegen->Assembly.TemplateLiteralIndex = 0;
        if (type->ObjectKind == KindClass) {
            BuildFieldInitializers(engine, type, steps);
            for (int i = type->Properties.Count() - 1; i >= 0 && type->Properties[i].DeclaringClass() == type; --i)
                AssembleAccessors(engine, type, type->Properties[i].Declaration->Read,
                                  type->Properties[i].Declaration->Write, steps);
            for (int i = type->Indexers.Count() - 1; i >= 0 && type->Indexers[i].DeclaringClass == type; --i)
                AssembleAccessors(engine, type, type->Indexers[i].Read, type->Indexers[i].Write, steps);
            AssembleRoutines(engine, type, steps);
        }
    }
    MarkDone(engine, type);
}

void AssembleClass(KScriptEngine *engine, KScriptClass *type) { AssembleClass(engine, type, CompilerAssemblySteps()); }

void AssembleClassPass(KScriptEngine *engine, KScriptClass *type) {
    VisitParentsFirst(engine, type, [](KScriptEngine *e, KScriptClass *c) { AssembleClass(e, c); });
}

void AssembleAllClasses(KScriptEngine *engine, ClassPassCallback pass) {
    int before;
    do {
        before = engine->Codegen->AssembledClassCount;
        ForEachClass(engine, engine->RootNamespace.get(), false, pass);
    } while (engine->Codegen->AssembledClassCount != before);
}
