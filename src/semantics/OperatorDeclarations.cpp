/*
 * Walks a class's static routines once their types are resolved and tests the casts and operators
 * among them. A routine with an empty name is treated as a cast, one flagged as an operator is
 * judged by its operand count, and the rest are passed over. In each tested routine entry 0 is the
 * result and the operands start at entry 1. The last test for casts and for operators with two
 * operand classes searches the other class for the same declaration. A report does not return, so
 * later tests rely on the earlier ones having passed.
 */
#include "semantics/OperatorDeclarations.h"

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "semantics/SemanticErrorTexts.h"

namespace {

using KLocalVar = KScriptLocalVars::KLocalVar;

bool IsByReference(const KLocalVar &parameter) {
    return parameter.Modifier == KScriptLocalVars::ModifierRef || parameter.Modifier == KScriptLocalVars::ModifierOut;
}

// The resolved class of parameter i; pass 1 leaves no other type behind.
KScriptClass *ParameterClass(const KScriptObjRoutine &routine, int i) {
    auto *type = dynamic_cast<KScriptClass *>(routine.At(i).Type);
    // A null type fails the cast just as a wrong kind of object does; both are internal errors,
    // not messages about the script.
    if (type == nullptr) throw EKUnexpectedExecutionPoint();
    return type;
}

UString Quoted(const UString &text) { return UString(u"'") + text + u"'"; }

class KOperatorRules {
public:
    KOperatorRules(KScriptEngine *engine, KScriptClass *type) : reporter(*engine->Diagnostics), type(type) {}

    void Check(const KScriptClass::KRoutineEnvelop &entry) {
        const KScriptObjRoutine *routine = entry.Routine;
        if (routine == nullptr) return;
        // Casts are told by their missing name alone, so this test comes before the operator flag
        // is looked at.
        if (routine->Name.IsEmpty()) {
            CastRules(entry);
        } else if ((routine->Flags & KScriptObjRoutine::FlagOperator) != 0) {
            // Count() includes the result, so 2 means one operand. Any other count goes to
            // BinaryRules, which reads entries 1 and 2 without testing that they exist.
            if (routine->Count() == 2) {
                UnaryRules(*routine);
            } else {
                BinaryRules(entry);
            }
        }
    }

private:
    void CastRules(const KScriptClass::KRoutineEnvelop &entry) {
        const KScriptObjRoutine &cast = *entry.Routine;
        KScriptClass *result = ParameterClass(cast, 0);
        KScriptClass *source = ParameterClass(cast, 1);
        const KLocalVar &parameter = cast.At(1);
        // Exactly one end may be the class itself. In class A, a cast from A to A stops here and
        // one from B to C stops at the next test, while A to B and B to A pass both.
        if (result == type && source == type)
            reporter.ReportErrorAt(FillText(CastOneSideOfType, Quoted(type->Name)), parameter.Range);
        if (result != type && source != type)
            reporter.ReportErrorAt(FillText(CastNeedsOwnType, Quoted(type->Name)), parameter.Range);
        if (IsByReference(parameter))
            reporter.ReportErrorAt(FillText(CastParameterModifier, Quoted(KeywordText(parameter.Modifier))),
                                   parameter.Range);
        // The two ends differ by now. If B inherits from A, a cast from A to B stops here and one
        // from B to A at the test after it.
        if (result->InheritsFrom(source))
            reporter.ReportErrorAt(FillText(CastParentToChild, Quoted(source->GetText()), Quoted(result->GetText())),
                                   cast.Range());
        if (source->InheritsFrom(result))
            reporter.ReportErrorAt(FillText(CastChildToParent, Quoted(source->GetText()), Quoted(result->GetText())),
                                   cast.Range());
        // Only the class at the other end could declare the same cast. For A to B declared in A,
        // the search in B wants 2 entries with B at 0 and A at 1; a cast from B to A is no match.
        KScriptClass *other = result == type ? source : result;
        if (const KScriptClass::KRoutineEnvelop *twin = FindTwin(other, EmptyLexeme, 2, 0, result, 1, source))
            ReportTwins(*twin, entry);
    }

    // The operand must be the class itself, so no other class can validly declare the same
    // operator and no twin is searched for.
    void UnaryRules(const KScriptObjRoutine &routine) {
        const KLocalVar &operand = routine.At(1);
        if (ParameterClass(routine, 1) != type)
            reporter.ReportErrorAt(FillText(OperatorParameterType, Quoted(type->Name)), operand.Range);
        CheckOperandPassedByValue(operand);
    }

    void BinaryRules(const KScriptClass::KRoutineEnvelop &entry) {
        const KScriptObjRoutine &routine = *entry.Routine;
        KScriptClass *left = ParameterClass(routine, 1);
        KScriptClass *right = ParameterClass(routine, 2);
        if (left != type && right != type)
            reporter.ReportErrorAt(FillText(OperatorNeedsOwnType, Quoted(type->Name)), routine.At(1).Range);
        CheckOperandPassedByValue(routine.At(1));
        CheckOperandPassedByValue(routine.At(2));
        // With both operands of this class, the rule above keeps other classes from declaring the
        // operator. With operands A and B declared in A, class B is searched for 3 entries with A
        // at 1 and B at 2. Operand order counts; the result type is not compared.
        if (left == right) return;
        KScriptClass *other = left == type ? right : left;
        if (const KScriptClass::KRoutineEnvelop *twin = FindTwin(other, routine.Range(), 3, 1, left, 2, right))
            ReportTwins(*twin, entry);
    }

    void CheckOperandPassedByValue(const KLocalVar &operand) {
        if (IsByReference(operand))
            reporter.ReportErrorAt(FillText(OperatorParameterModifier, Quoted(KeywordText(operand.Modifier))),
                                   operand.Range);
    }

    // The first routine among the members of `other` named like `name` that has `count`
    // parameters, parameter i of class a and parameter j of class b; null when there is none.
    static const KScriptClass::KRoutineEnvelop *FindTwin(KScriptClass *other, const KScriptLexeme &name, int count,
                                                         int i, const KScriptClass *a, int j, const KScriptClass *b) {
        KScriptLookup cursor;
        for (bool hit = FindMember(cursor, other, name); hit; hit = FindNextMember(cursor, name)) {
            if (cursor.Kind != KindMethod && cursor.Kind != KindStaticMethod && cursor.Kind != KindVirtualMethod)
                continue;
            const auto *envelope = static_cast<const KScriptClass::KRoutineEnvelop *>(cursor.Found);
            const KScriptObjRoutine *routine = envelope->Routine;
            // The count is tested before At(i) and At(j), which keeps both indexes inside the
            // list. Classes are compared by address.
            if (routine != nullptr && routine->Count() == count && routine->At(i).Type == a && routine->At(j).Type == b)
                return envelope;
        }
        return nullptr;
    }

    // The other class's declaration is the error, this one the note.
    [[noreturn]] void ReportTwins(const KScriptClass::KRoutineEnvelop &twin, const KScriptClass::KRoutineEnvelop &own) {
        // Both messages must be stored before the throw. ReportErrorAt would end the compile with
        // the error alone and lose the note.
        reporter.StoreError(FillText(DuplicateOperator, RoutineEnvelopText(twin)), twin.Routine->Range());
        reporter.StoreInfo(FillText(PreviousOperator, RoutineEnvelopText(own)), own.Routine->Range());
        KDiagnostics::ThrowParseError();
    }

    KDiagnostics &reporter;
    KScriptClass *type;
};

}  // namespace

void CheckOperatorDeclarations(KScriptEngine *engine, KScriptClass *type) {
    KOperatorRules rules(engine, type);
    // Entries are only read; a report ends the walk.
    for (int i = 0; i < type->StaticRoutines.Count(); ++i) rules.Check(type->StaticRoutines[i]);
}
