/*
 * Resolves overloads in two stages. SelectMember lets CandidateWalk step the caller's cursor
 * through the candidates, and Judge matches the last operand of each argument work with the
 * parameters, adding a case to the engine's shared OverloadCases list when a candidate fits only
 * through conversions. An exact fit empties that list and ends the walk, except for indexers,
 * which are walked to the end. Without an exact fit, ScoreCases picks from the list, or
 * ReportNotFound reports when it is empty. The chosen cursor finally passes through
 * CheckSelectedMember, which may still change it.
 */
#include "codegen/calls/MemberSelection.h"

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/calls/SelectedMemberChecks.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "model/ClassQueries.h"
#include "model/EntityTexts.h"
#include "model/MemberLookup.h"
#include "model/Routine.h"
#include "model/ScriptEvent.h"

namespace {
using C = KScriptClass;
using L = KScriptLookup;
using V = KScriptLocalVars;
using KCase = KCodegenState::KOverloadCase;

// What a candidate's parameter is matched against: an argument's static type and its modifier.
struct Argument {
    C *type = nullptr;
    int modifier = V::ModifierNone;
};

// The type comes from the work's last operand and the modifier from the work itself. An operand
// without a static type cannot be matched and counts as an internal error. Nothing is changed
// through the const_cast.
Argument ArgumentOf(const KBuildParsingWork &argumentWork) {
    const KBuildParsingWork::KEmulatorItem &operand = const_cast<KBuildParsingWork &>(argumentWork).Operands.Last();
    if (operand.StaticType == nullptr) throw EKUnexpectedExecutionPoint();
    return {operand.StaticType, argumentWork.ArgumentModifier};
}

bool IsByReference(int modifier) noexcept { return modifier == V::ModifierRef || modifier == V::ModifierOut; }

// One Rejected argument rules out the whole candidate, while each Converted one adds to the count
// by which ScoreCases ranks it.
enum class Fit { Exact, Converted, Rejected };

// How an argument fits a parameter. A reference argument (ref, out) fits only a parameter of the
// same class and modifier; the pointer and null rules ask for the same modifiers too, so that a
// callee never takes an address for a value or a value for an address.
Fit Match(KScriptEngine *engine, const Argument &argument, const V::KLocalVar &parameter) {
    C *target = ResolvedClass(parameter.Type);
    const bool sameModifier = argument.modifier == parameter.Modifier;
    if (argument.type == target && sameModifier) return Fit::Exact;
    if (sameModifier && !IsByReference(argument.modifier)) {
        // Passing to the root object class or to a base class is open only to arguments that are
        // not of a value class; a value class goes on to the cast operator lookup below.
        if (!IsValueClass(argument.type) && (target == engine->ClassObject || argument.type->InheritsFrom(target)))
            return Fit::Converted;
        const KScriptObjRoutine *cast = FindCastOperator(argument.type, target);
        // A cast operator that lacks the implicit flag does not make the argument fit, even though
        // it was found.
        if (cast != nullptr && (cast->Flags & KScriptObjRoutine::FlagImplicitCast) != 0) return Fit::Converted;
    }
    const C *pointee = argument.type->Pointee;
    // This rule takes single-level pointers only: a pointer to a pointer fails the second Pointee
    // test.
    if (sameModifier && pointee != nullptr && pointee->Pointee == nullptr && target == engine->ClassObjectPointer)
        return Fit::Converted;
    // Null fits a by-value parameter of a reference class or of a pointer class; any other value
    // class falls through to the rejection.
    if (argument.type == engine->ClassNull && parameter.Modifier == V::ModifierNone &&
        (!IsValueClass(target) || target->Pointee != nullptr))
        return Fit::Converted;
    return Fit::Rejected;
}

// The walk over the candidates of one selection, one at a time in the cursor.
class CandidateWalk {
public:
    CandidateWalk(KScriptEngine *engine, KBuildParsingWork &work, const KScriptLexeme &name, int wantedKind,
                  KScriptLookup &cursor)
        : engine(engine), work(work), name(name), wantedKind(wantedKind), cursor(cursor) {}

    // Walks every candidate; true when one was taken without conversions (it is in the cursor and the
    // case list is empty), false when the case list holds what fits through conversions.
    bool Run(const KScriptLexeme &callRange);

private:
    bool First();
    bool Next();
    bool NextOperator();
    bool RestartOperatorSearch(C *type);
    // Judges the candidate in the cursor: exact, kept with its conversions, or passed over.
    Fit Judge();
    C *OperandClass(int i) { return ArgumentOf(*work.SubWorks[i]).type; }

    KScriptEngine *engine;
    KBuildParsingWork &work;
    const KScriptLexeme &name;
    int wantedKind;
    // This is the caller's own cursor, so each step of the walk is visible to SelectMember, and
    // kept cases must copy it.
    KScriptLookup &cursor;
};

// Positions the cursor on the first candidate. Methods, constructors and indexers rely on the
// caller's preset and have no candidate when its kind is KindNone. Operators have no preset, so
// the cursor is built here from the left operand's class and NextOperator makes the first search
// as well.
bool CandidateWalk::First() {
    switch (wantedKind) {
    case KWantedMember::Method:
    case KWantedMember::Constructor:
    case KWantedMember::Indexer:
        return cursor.Kind != KindNone;
    case KWantedMember::Operator:
        cursor = L{};
        cursor.Kind = KindOperator;
        cursor.Class = OperandClass(0);
        cursor.Index = -1;
        return NextOperator();
    default:
        return true;  // the event
    }
}

bool CandidateWalk::Next() {
    switch (wantedKind) {
    case KWantedMember::Method:
    case KWantedMember::Constructor: {
        // The declaring class is read before FindNextMember moves the cursor. The walk ends at the
        // first entry declared by another class, so overloads of different classes do not compete
        // with each other.
        const C *declaring = SelectedRoutineEntry(cursor).DeclaringClass();
        if (!FindNextMember(cursor, name)) return false;
        const int kind = cursor.Kind;
        if (kind != KindMethod && kind != KindStaticMethod && kind != KindVirtualMethod) return false;
        return SelectedRoutineEntry(cursor).DeclaringClass() == declaring;
    }
    case KWantedMember::Indexer:
        // Index 0 is the last candidate: a preset index of 2 tries 2, 1 and 0. Only Kind is
        // cleared at the end, as the not-found message still reads Class; a successful choice
        // overwrites the whole cursor.
        if (cursor.Index <= 0) {
            cursor.Kind = KindNone;
            return false;
        }
        --cursor.Index;
        return true;
    case KWantedMember::Operator:
        return NextOperator();
    default:
        return false;
    }
}

// Operators: the left operand's class, then the right one's (two operands of different classes,
// the left not the root object class), then the root object class while nothing is kept.
bool CandidateWalk::NextOperator() {
    if (FindNextMember(cursor, name)) return true;
    C *searched = cursor.Class;
    C *left = OperandClass(0);
    // The right class is searched only when the class just finished is the left one, so it is not
    // restarted after its own search. For an int left and a double right operand the order is int,
    // double, then the root object class if no case was kept.
    if (searched == left && work.SubWorks.Count() == 2 && left != engine->ClassObject) {
        C *right = OperandClass(1);
        if (right != left) {
            if (RestartOperatorSearch(right)) return true;
            // Recording the right class keeps the root object class from being searched a second
            // time when it is itself the right operand's class.
            searched = right;
        }
    }
    if (searched != engine->ClassObject && engine->Codegen->OverloadCases.Count() == 0)
        return RestartOperatorSearch(engine->ClassObject);
    return false;
}

// Restarts from index -1 in another class, with the kind set again because the failed search may
// have left the cursor in another state.
bool CandidateWalk::RestartOperatorSearch(C *type) {
    cursor.Kind = KindOperator;
    cursor.Class = type;
    cursor.Index = -1;
    return FindNextMember(cursor, name);
}

// Adds at most one case per candidate. The first converted argument adds it with a count of 1 and
// later ones raise the count, so exact, converted, converted gives a case with 2. If a later
// argument is rejected, the case is removed again, and the list holds only candidates that fit as
// a whole. A call without arguments fits a parameterless candidate exactly.
Fit CandidateWalk::Judge() {
    const KCalleeParameters parameters = CalleeParameters(cursor);
    const int count = work.SubWorks.Count();
    // The argument count must equal the arity; there is no allowance for omitted or additional
    // arguments.
    if (parameters.Arity() != count) return Fit::Rejected;
    bool kept = false;
    for (int i = 0; i < count; ++i) {
        const Fit fit = Match(engine, ArgumentOf(*work.SubWorks[i]), parameters.At(i));
        if (fit == Fit::Exact) continue;
        if (fit == Fit::Rejected) {
            if (kept) engine->Codegen->OverloadCases.Decrease();
            return Fit::Rejected;
        }
        if (kept) {
            ++engine->Codegen->OverloadCases.Last().ConversionCount;
        } else {
            // The case stores a copy of the cursor, because the walk moves the original on to the
            // next candidate.
            engine->Codegen->OverloadCases.Add({cursor, 1});
            kept = true;
        }
    }
    return kept ? Fit::Converted : Fit::Exact;
}

[[noreturn]] void ReportAmbiguousIndexers(KScriptEngine *engine, const L &best, const L &second,
                                          const KScriptLexeme &callRange) {
    engine->Diagnostics->ReportErrorAt(FillText(AmbiguousIndexers, IndexerText(best.Class->Indexers[best.Index]),
                                                IndexerText(second.Class->Indexers[second.Index])),
                                       callRange);
}

bool CandidateWalk::Run(const KScriptLexeme &callRange) {
    // An indexer found exact is taken only when no other is exact as well: two inherited indexers
    // with the same index parameters are ambiguous, whichever of them the walk meets first.
    bool exactFound = false;
    L exact;
    for (bool more = First(); more; more = Next()) {
        if (Judge() != Fit::Exact) continue;
        // Conversions kept from earlier candidates no longer matter once one fits exactly.
        engine->Codegen->OverloadCases.SetCount(0);
        if (wantedKind != KWantedMember::Indexer) return true;
        if (exactFound) ReportAmbiguousIndexers(engine, exact, cursor, callRange);
        exact = cursor;
        exactFound = true;
    }
    if (!exactFound) return false;
    // Indexers walked after the exact one may have added cases again, and the cursor has moved
    // past it, so both are put right here.
    engine->Codegen->OverloadCases.SetCount(0);
    cursor = exact;
    return true;
}

// --- Messages of the walk ---

UString ClassText(const C *type) { return type != nullptr ? type->GetText() : UString(); }

// Does not return, so SelectMember can go on to ScoreCases knowing that at least one case exists.
[[noreturn]] void ReportNotFound(KScriptEngine *engine, KBuildParsingWork &work, const KScriptLexeme &name,
                                 int wantedKind, const L &cursor, const KScriptLexeme &callRange) {
    UString text;
    switch (wantedKind) {
    case KWantedMember::Constructor:
        text = FillText(NoCompatibleConstructor, ClassText(cursor.Class));
        break;
    case KWantedMember::Method:
        text = FillText(NoCompatibleMethod, LexemeText(name), ClassText(cursor.Class));
        break;
    case KWantedMember::Indexer:
        text = FillText(NoCompatibleIndexer, ClassText(cursor.Class));
        break;
    case KWantedMember::Operator: {
        // Operand types are read from the argument works, not from the cursor, because the
        // operator search may have moved cursor.Class to the right operand's class or the root
        // object class.
        const UString left = ClassText(ArgumentOf(*work.SubWorks[0]).type);
        if (work.SubWorks.Count() == 1)
            text = FillText(OperatorNotForType, LexemeText(name), left);
        else
            text = FillText(OperatorNotForTypes, LexemeText(name), left, ClassText(ArgumentOf(*work.SubWorks[1]).type));
        break;
    }
    case KWantedMember::EventInvocation:
        text = FillText(EventArgumentsIncompatible, ClassText(static_cast<const C *>(cursor.Found)));
        break;
    default:
        throw EKUnexpectedExecutionPoint();
    }
    engine->Diagnostics->ReportErrorAt(text, callRange);
}

UString SignatureOf(const L &lookup) { return RoutineSignatureText(*SelectedRoutineEntry(lookup).Routine, true); }

// The case with the fewest conversions, the first of them; a second case with as few is ambiguous.
void ScoreCases(KScriptEngine *engine, int wantedKind, L &cursor, const KScriptLexeme &callRange) {
    // Needs a non-empty list. The strict comparison keeps the first of equal minima, so a rival
    // can only stand after it. Counts 2, 1, 1 give best 1 and second 2, which is ambiguous; counts
    // 1, 2 give best 0 and no second.
    const KList<KCase, int> &cases = engine->Codegen->OverloadCases;
    int best = 0;
    for (int i = 1; i < cases.Count(); ++i)
        if (cases[i].ConversionCount < cases[best].ConversionCount) best = i;
    int second = -1;
    for (int i = best + 1; i < cases.Count() && second < 0; ++i)
        if (cases[i].ConversionCount == cases[best].ConversionCount) second = i;
    cursor = cases[best].Lookup;
    if (second < 0) return;
    const L &other = cases[second].Lookup;
    if (wantedKind == KWantedMember::Indexer) ReportAmbiguousIndexers(engine, cursor, other, callRange);
    engine->Diagnostics->ReportErrorAt(FillText(cursor.Kind == KindOperator ? AmbiguousOperators : AmbiguousMethods,
                                                SignatureOf(cursor), SignatureOf(other)),
                                       callRange);
}
}  // namespace

KScriptObjRoutine *IndexerAccessor(const KScriptClass::KIndexer &indexer) {
    return indexer.Read != nullptr ? indexer.Read : indexer.Write;
}

KCalleeParameters CalleeParameters(const KScriptLookup &cursor) {
    const KScriptLocalVars *list = nullptr;
    int trailing = 0;
    switch (cursor.Kind) {
    case KindOperator:
    case KindMethod:
    case KindStaticMethod:
    case KindVirtualMethod:
        list = SelectedRoutineEntry(cursor).Routine;
        break;
    case KindIndexer: {
        const C::KIndexer &indexer = cursor.Class->Indexers[cursor.Index];
        list = IndexerAccessor(indexer);
        if (list == nullptr) throw EKUnexpectedExecutionPoint();
        // For a write-only indexer with one index, the list holds this, the index and the value:
        // first is 1 and the end is 3 - 1 = 2, leaving an arity of 1.
        if (indexer.Read == nullptr) trailing = 1;  // the write accessor's value
        break;
    }
    case KindEvent:
        list = &static_cast<KScriptEvent *>(cursor.Found)->Parameters;
        break;
    default:
        throw EKUnexpectedExecutionPoint();
    }
    if (list == nullptr) throw EKUnexpectedExecutionPoint();
    const int first = ImplicitParameterCount(*list);
    // The end is held at first or above, so the arity cannot become negative.
    return {list, first, list->Count() - trailing < first ? first : list->Count() - trailing};
}

void SelectMember(KScriptEngine *engine, KBuildParsingWork &work, const KScriptLexeme &name, int wantedKind,
                  int accessMode, KScriptClass *context, KScriptLookup &cursor, const KScriptLexeme &opening,
                  const KScriptLexeme &closing) {
    const KScriptLexeme callRange{opening.Begin, closing.End};
    // The list belongs to the engine and outlives a selection, so cases left by an earlier one
    // would otherwise be scored with this one's.
    engine->Codegen->OverloadCases.SetCount(0);
    CandidateWalk walk(engine, work, name, wantedKind, cursor);
    if (!walk.Run(callRange)) {
        if (engine->Codegen->OverloadCases.Count() == 0)
            ReportNotFound(engine, work, name, wantedKind, cursor, callRange);
        ScoreCases(engine, wantedKind, cursor, callRange);
    }
    // Runs for exact and scored choices alike, and only after the choice: an inaccessible overload
    // can win and is then refused, rather than giving way to another.
    CheckSelectedMember(engine, accessMode, context, cursor, name, callRange);
}
