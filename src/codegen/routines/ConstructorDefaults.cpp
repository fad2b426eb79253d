/*
 * Puts together the part of a constructor that runs without being written out: the construction of
 * each parent part the class names, then the initialisers of the class's own fields. Explicit
 * parent initialisers are compiled first into a table with a slot per parent record; a named
 * parent whose slot stays null gets a call to its parameterless constructor instead. Both kinds of
 * code are appended to the caller's route list in record order. Two constructor flags carry
 * results between classes: a constructor without code of its own is skipped or replaced by the
 * calls to its parents' constructors, so a parent's constructors have to be completed before those
 * of its children.
 */
#include "codegen/routines/ConstructorDefaults.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"
#include "codegen/code/Instruction.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/code/WorksPool.h"
#include "codegen/expressions/BuiltExp.h"
#include "codegen/routines/RoutineCode.h"
#include "codegen/statements/StatementExpressions.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/Statements.h"
#include "vm/VmMemory.h"

namespace {

using KRoutineEnvelop = KScriptClass::KRoutineEnvelop;
using KInitialiserTable = KList<KBuildParsingWork *, int>;

bool HasFlag(const KScriptObjRoutine &routine, uint16_t flag) noexcept { return (routine.Flags & flag) != 0; }

// A lookup key over the units of a name, without a source position.
KScriptLexeme NameKey(const UString &text) noexcept {
    // The key points into the name's own units and copies nothing, so the string must outlive the
    // key. The end lies one past the last unit: a name of 7 units ends at units + 7.
    const char16_t *units = text.c_str();
    return {{units, -1, 0, 0}, {units + text.Length(), -1, 0, 0}};
}

// The parent records' parts that the class names itself, in record order.
template <class Action> void ForEachNamedParent(KScriptClass *type, Action action) {
    // The action gets the index in Rttis, not a running number of named parents. With records 0
    // and 2 direct and 1 not, it sees 0 and 2, which lets the index address the initialiser table.
    for (int i = 0; i < type->Rttis.Count(); ++i) {
        KScriptClass::KRtti &record = type->Rttis[i];
        if (record.Direct != 0 && record.Parent != nullptr) action(i, record);
    }
}

// ImplicitConstructorWords for an implicit constructor, whose messages stand at the
// parent's name in the class header; a written one's stand at its body.
struct KDefaultsReport {
    UString Kind;
    KScriptLexeme At;
};
KDefaultsReport ReportPlace(const KScriptObjRoutine &constructor, const KScriptClass::KRtti &record) {
    if (HasFlag(constructor, KScriptObjRoutine::FlagImplicit))
        return {UString(ImplicitConstructorWords), record.Position};
    // A constructor without a body falls back to the range of its declaration.
    return {UString(), constructor.Body != nullptr ? constructor.Body->Range() : constructor.Range()};
}

// The error at the child goes in first, then the note that points at the parent, and only then the
// throw; both messages have to be stored before control leaves.
[[noreturn]] void ReportMissingDefault(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                                       const KScriptClass::KRtti &record, KScriptClass *parent) {
    const KDefaultsReport place = ReportPlace(*constructor, record);
    engine->Diagnostics->StoreError(
        FillText(NoParentDefaultConstructor, place.Kind, type->GetText(), parent->GetText()), place.At);
    engine->Diagnostics->StoreInfo(FillText(DefaultConstructorMissing, parent->GetText()), parent->Range());
    KDiagnostics::ThrowParseError();
}

[[noreturn]] void ReportPrivateDefault(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                                       const KScriptClass::KRtti &record, const KRoutineEnvelop &found) {
    const KDefaultsReport place = ReportPlace(*constructor, record);
    const UString text = RoutineEnvelopText(found);
    engine->Diagnostics->StoreError(FillText(PrivateParentDefaultConstructor, place.Kind, type->GetText(), text),
                                    place.At);
    engine->Diagnostics->StoreInfo(FillText(PrivateConstructor, text), found.Routine->Range());
    KDiagnostics::ThrowParseError();
}

// Compiles the constructor's explicit parent initialisers (the leading statements of its body that
// construct a parent) into the table, each at the slot of the parent record it constructs.
void CompileParentInitialisers(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                               KInitialiserTable &table) {
    if (constructor->Body == nullptr) return;
    for (KScriptObj *statement : constructor->Body->Statements) {
        // The first statement that is not a parent initialiser ends the search, so a parent
        // construction further down the body is not collected here.
        if (statement->ObjectKind != KindParsedExp) return;
        auto *initialiser = static_cast<KScriptParsedExp *>(statement);
        if (initialiser->Target.Kind != KScriptParsedExp::KTarget::ParentClass) return;
        initialiser->InitializedParents = &table;
        KBuildParsingWork *work = engine->Codegen->WorksPool.TakeWork();
        BuildExpression(engine, work, initialiser, constructor, constructor, type, true);
        // The slot index is read from the expression only after it has been built. The table
        // merely refers to the work; the pool keeps it until ReleaseAll.
        table[initialiser->InitParentIndex] = work;
    }
}

// Constructs every part the class names itself, in record order.
void ConstructParents(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                      const KInitialiserTable &table, KRtStackWind &routeList) {
    ForEachNamedParent(type, [&](int i, KScriptClass::KRtti &record) {
        // The table is empty when the first record has no parent, hence the bound check before the
        // slot is read.
        if (i < table.Count() && table[i] != nullptr) {
            AppendBuiltCode(engine, *table[i]->Code, *table[i]->Routes, routeList);
            return;
        }
        auto *parent = static_cast<KScriptClass *>(record.Parent);
        const KRoutineEnvelop *found = FindDefaultConstructor(parent, type);
        if (found == nullptr) ReportMissingDefault(engine, type, constructor, record, parent);
        // The root object class is exempt from the access check.
        if ((found->Flags & KScriptClass::EnvelopAccessible) == 0 && found->DeclaringClass() != engine->ClassObject)
            ReportPrivateDefault(engine, type, constructor, record, *found);
        EmitDefaultConstructorCall(engine, found->Routine, PartOffset(record), routeList, constructor);
    });
}

// Appends the initialisers of the fields the class declares itself, each reaching the object
// through the constructor's this.
void InitialiseOwnFields(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                         KRtStackWind &routeList) {
    const int32_t thisOffset = ThisFrameOffset(*constructor);
    for (KScriptClass::KField &field : type->Fields) {
        // Inherited fields are passed over, being the business of their own class's constructors,
        // and so are fields without an initialiser or with an emptied holder.
        if (field.DeclaringClass() != type || field.Declaration->Initializer == nullptr ||
            field.Declaration->Initializer->Get() == nullptr)
            continue;
        KScriptObj *held = field.Declaration->Initializer->Get();
        // Pass 2 replaces the parsed initialisers with built ones before it assembles the class's
        // routines; anything else here means the order was broken.
        if (held->ObjectKind != KindBuiltExp) throw EKUnexpectedExecutionPoint();
        auto *built = static_cast<KScriptBuiltExp *>(held);
        KBytecode &code = *built->Code;
        // The initialiser's code starts by pointing DP at the field through this.
        if (code.End() < int32_t(kVMOpSize[VMOpByte(KVMOp::BPOffDrfOff_SetDP)]) || code.Block()[0] != uint8_t(KVMOp::BPOffDrfOff_SetDP))
            throw EKUnexpectedExecutionPoint();
        // The built code is shared by all constructors of the class and patched in place, so the
        // offset of this must be written anew before each append.
        WriteU32(code.Block() + KVMOp_BPOffDrfOff_SetDP::BPOff, uint32_t(thisOffset));
        AppendBuiltCode(engine, code, *built->Routes, routeList);
        // With field code inside, the constructor can no longer be bypassed: a child has to call
        // it rather than its parents' constructors.
        constructor->Flags &= uint16_t(~KScriptObjRoutine::FlagNoOwnCode);
    }
}

}  // namespace

// Searches from the child, so the envelope returned is the child's view of the constructor, with
// the access flag that ConstructParents tests. Returns null when no constructor fits.
KScriptClass::KRoutineEnvelop *FindDefaultConstructor(KScriptClass *parent, KScriptClass *type) {
    const KScriptLexeme key = NameKey(parent->Name);
    KScriptLookup cursor;
    for (bool hit = FindMember(cursor, type, key); hit; hit = FindNextMember(cursor, key)) {
        if (cursor.Kind != KindMethod) continue;
        auto *envelope = static_cast<KRoutineEnvelop *>(cursor.Found);
        const KScriptObjRoutine *routine = envelope->Routine;
        if (routine == nullptr || !HasFlag(*routine, KScriptObjRoutine::FlagConstructor)) continue;
        // The lookup goes by name alone, so a constructor of another class with the same name can
        // turn up and is skipped.
        if (envelope->DeclaringClass() != parent) continue;
        // Implicit parameters do not count: 2 in all with 2 implicit gives 0 and matches, 3 with 2
        // implicit does not.
        if (routine->Count() - ImplicitParameterCount(*routine) == 0) return envelope;
    }
    return nullptr;
}

void CompleteConstructorDefaults(KScriptEngine *engine, KScriptClass *type, KScriptObjRoutine *constructor,
                                 KRtStackWind &routeList) {
    KInitialiserTable table;
    // One null slot per record, named or not, so that record indexes fit the table without
    // conversion.
    if (type->Rttis.Count() > 0 && type->Rttis[0].Parent != nullptr)
        for (int i = 0; i < type->Rttis.Count(); ++i) table.Add(nullptr);
    try {
        CompileParentInitialisers(engine, type, constructor, table);
        ConstructParents(engine, type, constructor, table, routeList);
    } catch (...) {
        // The pool is emptied on failure too, since a missing or inaccessible parent constructor
        // leaves by an exception.
        engine->Codegen->WorksPool.ReleaseAll();
        throw;
    }
    // Only now may the works go: the table's entries were still being read while the parents were
    // constructed.
    engine->Codegen->WorksPool.ReleaseAll();
    InitialiseOwnFields(engine, type, constructor, routeList);
}

void EmitDefaultConstructorCall(KScriptEngine *engine, KScriptObjRoutine *target, int32_t partOffset,
                                KRtStackWind &routeList, KScriptObjRoutine *constructor) {
    if (HasFlag(*target, KScriptObjRoutine::FlagNoOwnCode)) {
        // Neither own code nor parent calls: the constructor would do nothing, so no call is
        // emitted.
        if (!HasFlag(*target, KScriptObjRoutine::FlagParentCalls)) return;
        KScriptClass *targetClass = target->Owner();
        KScriptClass *type = constructor->Owner();
        ForEachNamedParent(targetClass, [&](int, KScriptClass::KRtti &record) {
            const KRoutineEnvelop *found = FindDefaultConstructor(static_cast<KScriptClass *>(record.Parent), type);
            if (found == nullptr) throw EKUnexpectedExecutionPoint();
            // Offsets add up along the way: a part at 8 whose own parent lies at 4 within it is
            // constructed at 12.
            EmitDefaultConstructorCall(engine, found->Routine, partOffset + PartOffset(record), routeList,
                                       constructor);
        });
        return;
    }
    // The work is not given back here; CompleteConstructorDefaults releases it with the others.
    KBuildParsingWork *work = engine->Codegen->WorksPool.TakeWork();
    KBytecode &code = *work->Code;
    KRtStackWind &routes = *work->Routes;
    AppendInstruction(code, &routes,
                      KInstruction(KVMOp::BPOffDrfOff_SetDP)
                          .Set(KVMOp_BPOffDrfOff_SetDP::BPOff, ThisFrameOffset(*constructor))
                          .Set(KVMOp_BPOffDrfOff_SetDP::Off2, partOffset));
    AppendInstruction(code, &routes, KInstruction(KVMOp::DP_Push), KWindRecord::StackChange(4));
    EmitCall(engine, code, &routes, target);
    // Takes off the 4 bytes recorded for the pushed object address, bringing the recorded depth
    // back to where it was before the push.
    AppendInstruction(code, &routes, KInstruction(KVMOp::E_SL_Remove), KWindRecord::Routed(-4));
    ResolveWindRoutes(code, routes);
    AppendBuiltCode(engine, code, routes, routeList);
    // Set only where a call was really emitted, also from within the recursion, so a child can
    // tell a constructor worth expanding from one that does nothing.
    constructor->Flags |= KScriptObjRoutine::FlagParentCalls;
}
