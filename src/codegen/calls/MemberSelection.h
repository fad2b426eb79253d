// Member selection: which method, constructor, indexer, event invocation or operator routine a use
// in an expression means, chosen among the overloads by the arguments already compiled.
//
// The candidates are walked in the order of the member index (for indexers from the cursor's index
// down to the first). A candidate whose every argument fits exactly is taken at once; the others
// that fit are kept with the number of arguments they convert, and the fewest conversions win (two
// with that number are ambiguous). The winner is checked for access, static use and virtual
// dispatch. Nothing is emitted: the choice is left in the caller's cursor, and the arguments are
// converted to its parameters when the call is emitted.
#pragma once

#include "codegen/code/WorksPool.h"
#include "model/ScriptLookup.h"

class KScriptEngine;

// What a selection looks for: it chooses the candidates and the message when none fits.
struct KWantedMember {
    enum : int { Operator, EventInvocation, Indexer, Constructor, Method };
};

// Chooses the member named `name` (an operator's source item for operators) for the argument works
// of `work`, in the code of `context` (null for operators), and leaves it in `cursor`. Access mode
// ResolveModeOperand for a method or constructor named without an object and for operators,
// ResolveModeMember for a method called through an object, ResolveModeNone for indexers and event
// invocations. Cursor presets: methods and constructors, the first member of the name
// (FindMember); indexers, KindIndexer with the class and the index of the first indexer to try
// (KindNone when the class has none); events, the event; operators, nothing. `opening` and
// `closing` bound the call range of the messages. A virtual method called non-virtually comes back
// as KindMethod. Every refusal is a compile error (KScriptParseError).
void SelectMember(KScriptEngine *engine, KBuildParsingWork &work, const KScriptLexeme &name, int wantedKind,
                  int accessMode, KScriptClass *context, KScriptLookup &cursor, const KScriptLexeme &opening,
                  const KScriptLexeme &closing);

// The parameters of a selected member that its arguments pair with: entries [First, End) of List
// (null without parameters). The implicit result and this are skipped; a write-only indexer's
// implicit value is left out at the end.
struct KCalleeParameters {
    const KScriptLocalVars *List = nullptr;
    int First = 0;
    int End = 0;

    int Arity() const noexcept { return End - First; }
    const KScriptLocalVars::KLocalVar &At(int argument) const { return List->At(First + argument); }
};
// The parameters of the member a cursor holds: a routine entry (KindOperator or a routine kind), an
// indexer of the cursor's class (KindIndexer) or an event (KindEvent). Any other kind throws
// EKUnexpectedExecutionPoint.
KCalleeParameters CalleeParameters(const KScriptLookup &cursor);
// The routine entry a cursor of a routine kind or KindOperator holds (for KindVirtualMethod the start
// of the slot).
inline KScriptClass::KRoutineEnvelop &SelectedRoutineEntry(const KScriptLookup &cursor) {
    return *static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found);
}
// The routine whose parameter list CalleeParameters reads for an indexer: the read accessor, else
// the write accessor.
KScriptObjRoutine *IndexerAccessor(const KScriptClass::KIndexer &indexer);
