// Parameters and local variables: one record, KScriptLocalVars::KLocalVar, in lists of type
// KScriptLocalVars::KLocalVars. A routine holds its parameters (through its
// KScriptObjRoutineParameters base) and the locals of its whole body (a KScriptLocalVars); an event
// holds a parameter list too. Names are compared unit by unit: exact case, no normalisation.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "base/KeywordTable.h"
#include "core/Klist.h"
#include "core/Kstrings.h"
#include "model/ScriptObj.h"

class KDiagnostics;
class KScriptClass;
class KScriptObjBlock;
class KScriptObjRoutine;

class KScriptLocalVars {
public:
    // The modifiers are the keyword rows of their words: messages print a modifier's word.
    enum : int {
        ModifierNone = -1,
        ModifierResult = keyword_rows::RowReturn,  // the implicit result of a function
        ModifierRef = keyword_rows::RowRef,
        ModifierOut = keyword_rows::RowOut,
        ModifierThis = keyword_rows::RowThis,  // the implicit this parameter
    };

    // A plain record: lists relocate it and copies take it byte for byte.
    struct KLocalVar {
        KScriptLexeme Range;  // the declared name; implicit parameters have the empty range
        int FrameOffset;      // set by the frame layout
        KScriptObj *Type;     // a parsed type (KindParsedType or KindParsedExp) until resolved, then the class
        KScriptObj *Owner;    // the routine or event (parameters), the block (locals)
        UString *Name;        // freed by a list that owns its names
        int Modifier;
        int Ordinal;  // a local's index in its routine's list; -1 for every parameter
    };

    class KLocalVars : public KList<KLocalVar, int> {
    public:
        explicit KLocalVars(bool ownsNames = true) noexcept : OwnsNames(ownsNames) {}
        // With OwnsNames, deletes the name of every entry, in order.
        ~KLocalVars();

        // The position of the first entry named `name` and, unless `owner` is null, owned by it; -1
        // when there is none. A long list answers from an index that follows it; the name and owner
        // of an entry must not change once a lookup may have filed it.
        int FindFirst(std::u16string_view name, const KScriptObj *owner) const;

        bool OwnsNames;

    private:
        // The index of a long list is kept beside it, in a table of LocalVars.cpp, so that the many
        // short lists carry nothing for it; the list forgets it when it goes.
        mutable bool indexed = false;
    };

    KScriptLocalVars() noexcept = default;
    KScriptLocalVars(const KScriptLocalVars &) = delete;
    KScriptLocalVars &operator=(const KScriptLocalVars &) = delete;

    int Count() const noexcept { return List ? List->Count() : 0; }
    // The entry at i (the list's index error outside it, also without a list).
    KLocalVar &At(int i);
    const KLocalVar &At(int i) const;
    // The list, made (owning its names) when missing.
    KLocalVars &Ensure();

    std::unique_ptr<KLocalVars> List;
};

static_assert(std::is_trivially_copyable_v<KScriptLocalVars::KLocalVar>, "lists move parameters as bytes");

// The parameter list of a routine (or an event).
class KScriptObjRoutineParameters : public KScriptLocalVars {
public:
    // The first parameter whose name is the text of `name`: KindLocal, index 0, found = the entry;
    // none: KindNone and found null; without parameters KindNone only.
    bool FindName(const KScriptLexeme &name, KScriptLookup &lookup);
};

// A parameter list that also owns the parsed types of its entries (an indexer's declared parameters
// while its accessors are made).
class KScriptObjRoutineParametersAuto : public KScriptObjRoutineParameters {
public:
    KScriptObjRoutineParametersAuto() noexcept = default;
    ~KScriptObjRoutineParametersAuto();
};

// A walk over the locals of one block; Variable is null when the walk has ended.
struct BlockLocalCursor {
    KScriptObjBlock *Block = nullptr;
    KScriptObjRoutine *Routine = nullptr;
    int Index = 0;
    KScriptLocalVars::KLocalVar *Variable = nullptr;
    int Remaining = 0;  // the block's locals after Variable: the walk ends at its last local
};

// The number of leading implicit entries of a list: 2 for [result, this], 1 for [result] or
// [this], else 0.
int ImplicitParameterCount(const KScriptLocalVars &parameters) noexcept;

// Appends a local variable (modifier -1, ordinal = its index, the name the token's text), making
// the list when missing, and returns it.
KScriptLocalVars::KLocalVar *AddLocalVariable(KScriptLocalVars &locals, KScriptObj *type, const KScriptLexeme &name,
                                              KScriptObj *owner);
// Before a local is added to `block`: one more local in the block, whose first local is the next
// entry of its routine's list when it had none.
void PrepareBlockForLocal(KScriptObjBlock &block);

// The first entry among [first, first + count) named exactly like the token / the string, or null.
KScriptLocalVars::KLocalVar *FindParameterByLexeme(const KScriptLocalVars &list, const KScriptLexeme &name, int first,
                                                   int count);
KScriptLocalVars::KLocalVar *FindLocalVarByName(const KScriptLocalVars &list, const UString &name, int first,
                                                int count);

// Whether two parameter lists declare the same types with the same modifiers (implicit entries
// skipped, but a list without any entry matches only another without any).
bool IsSameParameterList(const KScriptObjRoutineParameters &a, const KScriptObjRoutine &b);
// The first declared parameter of `a` whose modifier differs from its counterpart in `b`, among
// the entries both lists have; false when there is none.
bool FindModifierDifference(const KScriptObjRoutineParameters &a, const KScriptObjRoutine &b,
                            KScriptLocalVars::KLocalVar **inA, KScriptLocalVars::KLocalVar **inB);
// Equal primary names and IsSameParameterList.
bool IsSameRoutineSignature(const KScriptObjRoutine &a, const KScriptObjRoutine &b);

// The locals of `block`, from the list of `routine` or, when null, of the block's own routine.
bool FirstBlockLocal(BlockLocalCursor &cursor, KScriptObjBlock *block, KScriptObjRoutine *routine);
bool NextBlockLocal(BlockLocalCursor &cursor);

// Report a parameter (or a local) named like an earlier entry of the parameter list (MessageDuplicateParameter,
// then 49 at the earlier one) and a local named like a local of `block` (52, then 53); both end the
// compile with KScriptParseError.
void CheckDuplicateParameter(const KScriptLocalVars &parameters, const KScriptLocalVars::KLocalVar *entry,
                             KDiagnostics &diagnostics);
void CheckDuplicateLocal(KScriptObjBlock &block, const KScriptLocalVars::KLocalVar *entry, KDiagnostics &diagnostics);
// The checks of a new local of `block`: every enclosing block with locals, from `block` outward,
// then the parameters of the routine, where the walk ends.
void CheckLocalDeclaration(KScriptObjBlock &block, const KScriptLocalVars::KLocalVar *entry, KDiagnostics &diagnostics);

// Deletes the parsed types (KindParsedType, KindParsedExp) of every entry; the entries keep the
// dangling pointers, so the list must go (or be left alone) right after.
void ReleaseParameterTypes(KScriptLocalVars &holder) noexcept;
// ReleaseParameterTypes on the routine's parameters and locals.
void ReleaseRoutineParsedTypes(KScriptClass *owner, KScriptObjRoutine *routine) noexcept;
