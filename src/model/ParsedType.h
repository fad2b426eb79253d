// Parsed types and expressions. The parsers neither resolve names nor build expression trees: a type
// name is kept as a KScriptParsedType and an expression as a KScriptParsedExp, both a flat sequence
// of small item records in source order. Class completion resolves the items of a type later, and
// the expression compiler walks the items of an expression with an operator stack.
//
// Items are trivially copyable records kept back to back in one growing block; walk them with
// First and Next. The item kinds and their numbers are shared with the later stages of the compiler.
#pragma once

#include <type_traits>

#include "base/SourcePosition.h"
#include "core/Kexceptions.h"
#include "core/Klist.h"
#include "core/Kstorage.h"
#include "core/Kstrings.h"
#include "model/ScriptObj.h"

class KBuildParsingWork;
class KScriptLocalVars;

class KScriptParsedType : public KScriptObj {
public:
    // Item kinds. A number only names its kind: nothing counts them or reads a range of them, so
    // the gaps between them mean nothing.
    enum : int {
        ItemAsterisk = 24,
        ItemConditionalIfElse = 36,
        ItemConditionalIfEnd = 37,
        ItemName = 39,
        ItemTemplateParamsBegin = 40,
        ItemTemplateParamsDelimiter = 41,
        ItemTemplateParamsEnd = 42,
        ItemMethodArgsBegin = 43,
        ItemIndexerArgsBegin = 44,
        ItemArgsDelimiter = 45,
        ItemArgsEnd = 46,
        ItemOperation = 47,
        ItemChar = 48,
        ItemInt = 49,
        ItemDouble = 50,
        ItemString = 51,
        ItemBool = 52,
        ItemNull = 53,
        ItemThis = 54,
    };

    // The item base: the item's source range and its kind. Each item class names its kind as
    // ItemKind, which Append sets and As checks.
    struct KSeqItem : KScriptLexeme {
        int Kind;
    };
    template <int K> struct KSeqItemOf : KSeqItem { static constexpr int ItemKind = K; };

    // Pointer stars at the end of a type name, Count of them (1 or more); no-position range.
    struct KSeqItemAsterisk : KSeqItemOf<ItemAsterisk> {
        int Count;
    };
    // A name; Name is its range, whose units are the name.
    struct KSeqItemName : KSeqItemOf<ItemName> {
        KScriptLexeme Name;
    };
    struct KSeqItemTemplateParamsBegin : KSeqItemOf<ItemTemplateParamsBegin> {};          // the "<"
    struct KSeqItemTemplateParamsDelimiter : KSeqItemOf<ItemTemplateParamsDelimiter> {};  // the ","
    struct KSeqItemTemplateParamsEnd : KSeqItemOf<ItemTemplateParamsEnd> {};              // no-position
    // An operator of the operator table ("." in type names).
    struct KSeqItemOperation : KSeqItemOf<ItemOperation> {
        int Operation;
    };

    using KItems = KMemStorageUnidirect<KSeqItem>;

    explicit KScriptParsedType(const KScriptLexeme &range = EmptyLexeme) noexcept
        : KScriptParsedType(KindParsedType, range) {}
    KScriptParsedType(const KScriptParsedType &) = delete;

    // Empties the sequence for reuse; the block stays allocated.
    void Clear() override { Items.Clear(); }
    // The text of a type name: names, "." between them, generic lists as "<A, B>" and pointer stars
    // as "*" each. Any other item throws EKUnexpectedExecutionPoint.
    UString GetText() const override;

    // Makes this sequence a copy of another type's items. Sequences whose string constants own
    // texts are never copied (EKUnexpectedExecutionPoint).
    void Assign(const KScriptParsedType &other);

    // --- Items ---
    // Appends an item of class T with the given source range; its other fields are zero.
    template <class T> T &Append(const KScriptLexeme &range) { return Place<T>(Items.Add(sizeof(T)), range); }
    // Inserts an item of class T before the first one; the items held move up with their contents
    // (a string constant's text keeps its one owner).
    template <class T> T &Prepend(const KScriptLexeme &range) { return Place<T>(Items.InsertFirst(sizeof(T)), range); }
    // Appends an Operation item.
    KSeqItemOperation &AppendOperation(int operation, const KScriptLexeme &range) {
        KSeqItemOperation &item = Append<KSeqItemOperation>(range);
        item.Operation = operation;
        return item;
    }

    KSeqItem *First() noexcept { return Items.First(); }
    const KSeqItem *First() const noexcept { return Items.First(); }
    KSeqItem *Next(const KSeqItem *item) noexcept { return Items.Next(item); }
    const KSeqItem *Next(const KSeqItem *item) const noexcept { return Items.Next(item); }
    bool IsEmpty() const noexcept { return Items.IsEmpty(); }

    // The item as its class; a kind that does not fit throws EKUnexpectedExecutionPoint.
    template <class T> static T &As(KSeqItem &item) {
        if (item.Kind != T::ItemKind) throw EKUnexpectedExecutionPoint();
        return static_cast<T &>(item);
    }
    template <class T> static const T &As(const KSeqItem &item) {
        if (item.Kind != T::ItemKind) throw EKUnexpectedExecutionPoint();
        return static_cast<const T &>(item);
    }

    // A second source range; see the expression parser. Types keep the no-position range.
    KScriptLexeme LeadLexeme = EmptyLexeme;
    KItems Items;

protected:
    KScriptParsedType(int kind, const KScriptLexeme &range) noexcept : KScriptObj(kind, range) {}

private:
    template <class T> static T &Place(KSeqItem *place, const KScriptLexeme &range) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_base_of_v<KSeqItem, T>, "items are plain records");
        T *item = ::new (static_cast<void *>(place)) T{};
        static_cast<KScriptLexeme &>(*item) = range;
        item->Kind = T::ItemKind;
        return *item;
    }
};

class KScriptParsedExp : public KScriptParsedType {
public:
    // Argument lists of calls (the "(") and indexers (the "["): the modifier of the first argument
    // (-1 none, or the keyword row of "ref" or "out") and the range of its word.
    struct KSeqItemArgsBegin : KSeqItem {
        int Modifier;
        KScriptLexeme ModifierLexeme;
    };
    struct KSeqItemMethodArgsBegin : KSeqItemArgsBegin {
        static constexpr int ItemKind = ItemMethodArgsBegin;
    };
    struct KSeqItemIndexerArgsBegin : KSeqItemArgsBegin {
        static constexpr int ItemKind = ItemIndexerArgsBegin;
    };
    // Between arguments: the modifier of the next argument (-1, or the row of "ref" or "out").
    struct KSeqItemArgsDelimiter : KSeqItemOf<ItemArgsDelimiter> {
        int Modifier;
    };
    struct KSeqItemArgsEnd : KSeqItemOf<ItemArgsEnd> {};                      // the ")" or "]"
    struct KSeqItemConditionalIfElse : KSeqItemOf<ItemConditionalIfElse> {};  // the ":" of a conditional
    struct KSeqItemConditionalIfEnd : KSeqItemOf<ItemConditionalIfEnd> {};    // the end of a conditional
    // A character constant: one UTF-16 unit.
    struct KSeqItemChar : KSeqItemOf<ItemChar> {
        char16_t Value;
    };
    struct KSeqItemInt : KSeqItemOf<ItemInt> {
        int Value;
    };
    struct KSeqItemDouble : KSeqItemOf<ItemDouble> {
        double Value;
    };
    // A string constant: its value is Text when set, else the units of Raw, the content's range in
    // the source. Its own range runs from the opening quote to after the closing one (the last of
    // joined constants). The expression owns Text (a heap UString), released when the expression goes.
    struct KSeqItemString : KSeqItemOf<ItemString> {
        UString *Text;
        KScriptLexeme Raw;

        UString Value() const;
        // Releases and deletes the text; the item then stands for its raw range again.
        void ReleaseText() noexcept {
            delete Text;
            Text = nullptr;
        }
    };
    // The value words true and false (RowTrue, RowYes: true; RowFalse, RowNo: false).
    struct KSeqItemBool : KSeqItemOf<ItemBool> {
        bool Value;
    };
    struct KSeqItemNull : KSeqItemOf<ItemNull> {};
    struct KSeqItemThis : KSeqItemOf<ItemThis> {};

    // What an argument-list initialiser constructs.
    struct KTarget {
        // The kind of what is constructed; ParentClass is no entity kind.
        enum : int {
            None = -1,
            Field = KindField,
            StaticField = KindStaticField,
            LocalVariable = KindLocal,
            ParentClass = 68,
        };
        int Kind = None;
        int Index = 0;                       // field index, or the local variable's ordinal
        KScriptLocalVars *Holder = nullptr;  // the routine's local variables, for LocalVariable
    };

    // How an expression stands as an initialiser.
    enum : int { InitialiserNone = 0, InitialiserArguments = 1, InitialiserAssignment = 2 };

    explicit KScriptParsedExp(const KScriptLexeme &range = EmptyLexeme) noexcept
        : KScriptParsedType(KindParsedExp, range) {}
    ~KScriptParsedExp() override { ReleaseTexts(); }

    // Empties the sequence, releasing the texts of its string constants first.
    void Clear() override {
        ReleaseTexts();
        Items.Clear();
    }

    int VisibleLocals = 0;  // local variables of the routine when the expression was made
    int InitialiserForm = InitialiserNone;
    KTarget Target;
    bool ValueDiscarded = false;
    // A parent initialiser of a constructor: the constructor's list with one entry per parent
    // record of its class (non-null once that parent has its initialiser), lent by the routine
    // compiler, and the index of the record this expression initialises, written when it is
    // compiled.
    KList<KBuildParsingWork *, int> *InitializedParents = nullptr;
    int InitParentIndex = -1;

private:
    void ReleaseTexts() noexcept;
};
