// Parameters and local variables: one record, KScriptLocalVars::KLocalVar, in lists of type
// KScriptLocalVars::KLocalVars. A routine holds its parameters (through its
// KScriptObjRoutineParameters base) and the locals of its whole body (a KScriptLocalVars); an event
// holds a parameter list too. Names are compared unit by unit: exact case, no normalisation.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/KeywordTable.h"
#include "core/Klist.h"
#include "core/Kstrings.h"
#include "model/ScriptObj.h"

class KDiagnostics;
class KNameIndex;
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

    // With the version its name index follows it by (NameIndex.h).
    class KLocalVars : public KList<KLocalVar, int, KListVersion> {
    public:
        explicit KLocalVars(bool ownsNames = true) noexcept : OwnsNames(ownsNames) {}
        // With OwnsNames, deletes the name of every entry, in order.
        ~KLocalVars();

        bool OwnsNames;
    };

    KScriptLocalVars() noexcept;
    KScriptLocalVars(const KScriptLocalVars &) = delete;
    KScriptLocalVars &operator=(const KScriptLocalVars &) = delete;
    ~KScriptLocalVars();

    int Count() const noexcept { return List ? List->Count() : 0; }
    // The entry at i (the list's index error outside it, also without a list).
    KLocalVar &At(int i);
    const KLocalVar &At(int i) const;
    // The list, made (owning its names) when missing.
    KLocalVars &Ensure();

    // The position of the first entry from `from` on named `name`, or -1, read from the name index
    // of the list, made at the first call (the lookups call this for long lists only). The index
    // follows whichever list the holder has by the list's version (NameIndex.h): a list put in the
    // place of another is filed afresh, wherever it lies.
    int FirstNamedAtOrAfter(std::u16string_view name, int from) const;
    // The name index: null until a lookup finds the list long.
    const KNameIndex *NameIndex() const noexcept;

    std::unique_ptr<KLocalVars> List;

private:
    // Kept beside the holder rather than in the list, which every routine has: a short list carries
    // nothing for it.
    mutable std::unique_ptr<KNameIndex> index;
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
// Before a local is added to `block`: one more local in the block, whose last local is the next
// entry of its routine's list, and its first too when it had none.
void PrepareBlockForLocal(KScriptObjBlock &block);

// The first entry among [first, first + count) named exactly like the token / the string, or null.
KScriptLocalVars::KLocalVar *FindParameterByLexeme(const KScriptLocalVars &list, const KScriptLexeme &name, int first,
                                                   int count);
KScriptLocalVars::KLocalVar *FindLocalVarByName(const KScriptLocalVars &list, const UString &name, int first,
                                                int count);

// The signature of a parameter list, item by item, as IsSameParameterList compares two lists and
// RoutineSignatureHash hashes one, so that the two cannot part: whether the list has any entry at
// all, then the type and modifier of each declared parameter in order (implicit entries skipped).
class KSignatureItems {
public:
    explicit KSignatureItems(const KScriptLocalVars &list) noexcept
        : list(list), next(ImplicitParameterCount(list)) {}
    bool WithoutEntries() const noexcept { return list.Count() == 0; }
    bool Done() const noexcept { return next >= list.Count(); }
    // The next declared parameter's type and modifier.
    std::pair<const KScriptObj *, int> Next() {
        const KScriptLocalVars::KLocalVar &parameter = list.At(next++);
        return {parameter.Type, parameter.Modifier};
    }

private:
    const KScriptLocalVars &list;
    int next;
};

// Whether two parameter lists have the same signature items: the same types with the same
// modifiers, and a list without any entry matches only another without any.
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
