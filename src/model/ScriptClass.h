// KScriptClass: every type that has members — declared classes and structs, the built-in classes,
// pointer classes, enums and events (through their derived classes), generic declarations and their
// instances — with the records of its member lists.
//
// A class keeps its members in typed lists. From the moment its member index is built, every list
// holds copies of its parents' entries in front of its own, so walks over what a class declares
// itself go from the end of a list down to the first entry declared elsewhere. Each record says who
// declared it (a routine entry through its routine, and whether it is a copy), and, where a generic
// instance shares it, who owns its parts; the destructor deletes exactly what the class declared
// itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "core/Klist.h"
#include "core/Kowners.h"
#include "model/ListedNames.h"
#include "model/ScriptNamed.h"
#include "model/SharedLexeme.h"
#include "model/SharedRecord.h"

class KDiagnostics;
class KScriptEngine;
class KScriptObjRoutine;

class KScriptClass : public KScriptDataType {
public:
    // Bits of the flag byte.
    enum : unsigned char {
        FlagPartial = 0x01,          // further declarations of the name may extend the class
        FlagValueType = 0x02,        // struct, built-in value type, enum, pointer class
        FlagSealed = 0x04,           // no virtual method may be declared (always with FlagValueType)
        FlagNullType = 0x08,         // the null class and the pointer classes
        FlagParentsResolved = 0x10,  // parents resolved, implicit members declared, member index built
        FlagPass1Done = 0x20,
        FlagPass2Done = 0x40,
    };

    // Access levels of members.
    enum : int { AccessPrivate = 1, AccessProtected = 2, AccessPublic = 3 };

    // The mark of a member record that the member index examines (nested class, event, enum,
    // routine entry, template parameter): 0 unmarked, -1 reached through more than one inheritance
    // path or parent, else the mark number of the class whose own member of the same name hides it.
    // Fields, properties, indexers and parent records carry none: nothing reads one.
    struct KMemberCommon {
        static constexpr int32_t MarkAmbiguous = -1;
        int32_t Mark = 0;
    };

    // Flag values of the envelopes (nested class, event, enum, routine).
    enum : unsigned char { EnvelopAccessible = 1, EnvelopHide = 2 };

    struct KClassEnvelop : KMemberCommon {
        KScriptClass *Class = nullptr;
        KScriptClass *DeclaringClass = nullptr;
        int Access = 0;
        unsigned char Flags = 0;
    };

    // The event is a KScriptEvent; null while the event parser is still making it.
    struct KEventEnvelop : KMemberCommon {
        KScriptClass *Event = nullptr;
        KScriptClass *DeclaringClass = nullptr;
        int Access = 0;
        unsigned char Flags = 0;
    };

    // The enum is a KScriptEnum; null while the enum parser is still making it. The holder is the
    // class whose member the enum is, the owner the class that deletes it; they differ only in a
    // generic instance, which shares its generic's enums.
    struct KEnumEnvelop : KMemberCommon {
        KScriptClass *Enum = nullptr;
        KScriptClass *HolderClass = nullptr;
        KScriptClass *OwnerClass = nullptr;
        int Access = 0;
        unsigned char Flags = 0;
    };

    // An entry of the routine and static-routine lists. The part offset is 0 for the class's own
    // routines and, in a copy taken over from a parent, the offset of the part holding the
    // declaring class's members. Every class holds a copy of each inherited entry, so the small
    // members take two bytes after the routine, where a virtual slot's own members continue, and
    // the declaring class is not kept beside the routine: it is the routine's owner (a generic
    // instance holds clones that it owns).
    struct KRoutineEnvelop : KMemberCommon {
        int PartOffset = 0;
        KScriptObjRoutine *Routine = nullptr;
        unsigned char Access = 0;
        unsigned char Flags : 7 = 0;
        // 1 in a copy of a parent's entry. The copies stand in front of the class's own entries, so
        // a walk over what the class declares stops at the first copy without reading its routine,
        // which a parent released first has deleted.
        unsigned char Inherited : 1 = 0;

        // The routine's owner; null without a routine.
        KScriptClass *DeclaringClass() const noexcept;
        // Whether `type` declared the entry itself; the routine is read only when the entry is no copy.
        bool IsOwnOf(const KScriptClass *type) const noexcept { return Inherited == 0 && DeclaringClass() == type; }
    };

    // Field flag values.
    enum : unsigned char { FieldAccessible = 1, FieldByValue = 2, FieldHide = 4 };

    // What every copy of a field shares with its declaration. The type is a parsed type
    // (KindParsedType or KindParsedExp) until pass 1 resolves it to a KScriptDataType. The declaring
    // class is the class whose entry made the declaration (a generic instance makes its own). The
    // name owner owns and deletes the name and the initialiser holder (with what it holds).
    struct KFieldDeclaration {
        KSharedLexeme Position;
        KScriptObj *Type = nullptr;
        KScriptClass *DeclaringClass = nullptr;
        KScriptClass *NameOwner = nullptr;
        UString *Name = nullptr;
        KObjectPtrOwner<KScriptObj *> *Initializer = nullptr;
        // Set in the copy of a field for a generic instance whose generic field has an initialiser:
        // the generic's initialiser, which the copy's own holder starts with. The instance deletes
        // that holder and whatever pass 2 put in it in place of this object, never this object
        // itself (the generic does).
        KScriptObj *SharedInitializer = nullptr;
    };

    // An entry of the field and static-field lists. Every class holds a copy of each inherited
    // field: a copy carries what the class changes (offset, access and flags) and shares the
    // declaration, and with it the declaring class, with the declaring class's entry. A generic
    // instance's fields have declarations of their own, as their types and initialiser holders are
    // the instance's.
    struct KField {
        int Offset = 0;
        unsigned char Access = 0;
        unsigned char Flags = 0;
        KSharedRecord<KFieldDeclaration> Declaration;

        // Read without making a declaration: null for an entry that has none.
        KScriptClass *DeclaringClass() const noexcept { return Declaration->DeclaringClass; }
    };

    // Property flag values.
    enum : unsigned char { PropertyAccessible = 1, PropertyStatic = 2, PropertyHide = 4 };

    // What every copy of a property shares with its declaration: range, type, declaring class, name
    // (owned and deleted by the name owner) and accessors (deleted by the declaring class).
    struct KPropertyDeclaration {
        KSharedLexeme Position;
        KScriptObj *Type = nullptr;
        KScriptClass *DeclaringClass = nullptr;
        KScriptClass *NameOwner = nullptr;
        UString *Name = nullptr;
        KScriptObjRoutine *Read = nullptr;
        KScriptObjRoutine *Write = nullptr;
    };

    // An entry of the property list. As with fields, an inherited copy carries what the class
    // changes and shares the declaration; a generic instance's properties have their own.
    struct KProperty {
        int PartOffset = 0;
        unsigned char Access = 0;
        unsigned char Flags = 0;
        KSharedRecord<KPropertyDeclaration> Declaration;

        // Read without making a declaration: null for an entry that has none.
        KScriptClass *DeclaringClass() const noexcept { return Declaration->DeclaringClass; }
    };

    // An indexer has no name and so no mark; its copies share the declaration's range.
    struct KIndexer {
        KSharedLexeme Position;
        int PartOffset = 0;
        unsigned char Access = 0;
        unsigned char Flags = 0;
        KScriptObj *ValueType = nullptr;
        KScriptClass *DeclaringClass = nullptr;
        KScriptObjRoutine *Read = nullptr;
        KScriptObjRoutine *Write = nullptr;
    };

    // A parent record (a parent row once pass 1 has flattened the list). The first row's table is
    // the class's own table of virtual routines: slot 0 holds the destructor once the class has
    // one, then the inherited slots, then the class's own virtual routines.
    struct KRtti {
        // The slot's own members fill the routine entry's tail: a slot takes four words.
        struct KVirtualRoutineEnvelop : KRoutineEnvelop {
            unsigned short SlotIndex = 0;  // a table holds at most 65,535 slots
            int OverridePartOffset = 0;
            KScriptObjRoutine *OverridingRoutine = nullptr;  // null when nothing overrides the slot
        };
        // The slots, then the number of slots at the end that the class declares itself.
        class KVirtualRoutines
            : public KHandOverList<KListObjects<KVirtualRoutineEnvelop, unsigned short, KListVersion>> {
        public:
            KVirtualRoutines() noexcept = default;
            KVirtualRoutines(KVirtualRoutines &&other) noexcept
                : KHandOverList(static_cast<KHandOverList &&>(other)), OwnCount(other.OwnCount) {}
            int OwnCount = 0;
        };

        KScriptLexeme Position = EmptyLexeme;  // the first name of the parent's qualified name
        int PartOffsetPlus4 = 0;
        KScriptClass *OwningClass = nullptr;
        // A parsed type (KindParsedType) until resolved, then the KScriptClass; null without a parent.
        KScriptObj *Parent = nullptr;
        // 1 for a direct parent. A row starts direct, so that before the rows are flattened a class
        // inherits from the parents its declaration names.
        unsigned char Direct = 1;
        KVirtualRoutines VirtualRoutines;
        // The offset of the row in the RTTI part; -1 until the RTTI pass writes it.
        int RttiRowPosition = -1;
        // Where this row's slots begin in the owning class's own table (1 for the first row); set
        // when the rows are flattened, read when a derived class copies them.
        int FirstSlot = 1;
    };

    struct KPartialAncestor {
        KScriptLexeme Position = EmptyLexeme;
        KScriptObj *Parent = nullptr;  // a parsed type (KindParsedType) until resolved, then the class
    };
    // The parent list of one further declaration of a partial class.
    struct KPartial {
        KScriptLexeme Position = EmptyLexeme;
        KHandOverList<KList<KPartialAncestor, int>> Ancestors;
    };

    // In a generic declaration the position of a parameter's name; in an instance the argument.
    struct KTemplateParam {
        int32_t Mark = 0;  // as a member record's (KMemberCommon)
        KScriptLexeme Name = EmptyLexeme;
        KScriptDataType *Argument = nullptr;
        unsigned char Flags = 0;  // 1 hide; no declaration sets it
    };

    // An entry of the member-name index: the place of the member's record in the indexed class's
    // own list of the entry's lookup kind (the own virtual table for KindVirtualMethod, where the
    // record is the slot's KRoutineEnvelop part; the template parameters for KindTemplateParam),
    // whether the class took the member over from a parent, and the kind. A long inheritance chain
    // holds millions of entries, so the record, its name and its declaring class are read through
    // the indexed class.
    struct KIndexedName {
        uint32_t Position = 0;
        unsigned char Kind = 0;
        // Written by the index's sort: 1 when the entry's name is the previous entry's, else 0; the
        // first entry holds SortedWithRuns instead. A derived class reads the runs of its parent's
        // index from it instead of comparing names again.
        unsigned char SameNameAsPrevious = 0;
        // 1 for a copy of a parent's member: its declaring class is the record's; else the indexed class.
        unsigned char Inherited = 0;
        // Written by the index's sort for a derived class's sort: KeyKept for an inherited entry
        // whose record's mark the sort's marks left as it was (its place among the entries of its
        // name holds in a derived class too); in the first entry also OrderedStrictly when the index
        // is in the one order the rules give, every neighbour strictly before the next.
        unsigned char Reuse = 0;
        static constexpr unsigned char SortedWithRuns = 2;
        static constexpr unsigned char KeyKept = 1, OrderedStrictly = 2;

        // The record in `indexed`'s list; null for a kind that is not indexed or a place outside the list.
        void *Member(const KScriptClass &indexed) const noexcept;
        // The class that declares the member: `indexed` for its own members, else the record's
        // declaring class (the holder for an enum).
        KScriptClass *DeclaringClass(const KScriptClass &indexed) const noexcept;
        // The member's primary name: the record's own (a nested class's, event's or enum's name, a
        // field's or property's, a routine's), for an instance's template parameter the generic's
        // parameter name; empty for a record without a name and for kinds that are not indexed.
        std::u16string_view Name(const KScriptClass &indexed) const noexcept;
    };

    // The lists that list mode looks up by name carry the version their name indexes follow them by.
    class KClasses : public KListObjects<KClassEnvelop, int, KListVersion> {};
    class KEvents : public KListObjects<KEventEnvelop, unsigned short, KListVersion> {};
    class KEnums : public KListObjects<KEnumEnvelop, unsigned short, KListVersion> {};
    class KFields : public KListObjects<KField, int, KListVersion> {};
    class KProperties : public KListObjects<KProperty, int, KListVersion> {};
    class KIndexers : public KListObjects<KIndexer, int> {};
    class KRoutines : public KListObjects<KRoutineEnvelop, unsigned short, KListVersion> {};
    class KRttis : public KListObjects<KRtti, unsigned short> {};
    class KPartials : public KListObjects<KPartial, int> {};
    class KTemplateParams : public KList<KTemplateParam, int> {};
    class KIndexedNames : public KListObjects<KIndexedName, int> {};

    // --- Constructors ---
    // A declared class or struct (the name range names it): serial -1 for a generic declaration,
    // else the next number; flags 0x02 | 0x04 for a struct; one parent record without parent. Not
    // added to its scope.
    KScriptClass(const KScriptLexeme &nameRange, KScriptNamed *scope, bool structFlag, bool genericFlag);
    // A class of the given object kind (the class part of an enum): the next serial, the value size,
    // flags 0x02 | 0x04 for a value type, one parent record with the given parent. Not added.
    KScriptClass(int kind, const KScriptLexeme &nameRange, KScriptNamed *scope, KScriptClass *parent, int valueSize,
                 bool valueFlag);
    ~KScriptClass() override;

    // A built-in class with the empty range: the next serial, flags 0x02 | 0x04 for a value type and
    // 0x08 for a null type, one parent record with the given parent; added to its scope.
    static KScriptClass *ConstructBuiltin(const char16_t *name, KScriptNamed *scope, KScriptClass *parent,
                                          int valueSize, bool valueFlag, bool nullFlag);
    // A built-in reference class: value size 0, no flag.
    static KScriptClass *ConstructBuiltinReference(const char16_t *name, KScriptNamed *scope, KScriptClass *parent);
    // A new class of the given object kind (KScriptClass(kind, ...)).
    static KScriptClass *ConstructWithKind(int kind, const KScriptLexeme &nameRange, KScriptNamed *scope,
                                           KScriptClass *parent, int valueSize, bool valueFlag);
    // A new instance of the generic `source` in `scope`, not yet added anywhere and without template
    // arguments: named as the generic is written, its flag byte, the generic as template origin, and
    // copies of every member list (nested classes copied as classes of their own, events copied,
    // routines and accessors cloned; enums, names, initialisers and parsed types shared). The
    // nested-class and event copies take their serials before the instance. A generic nested in
    // `source` (at any depth) is reported into `diagnostics` at its name.
    static KScriptClass *ConstructInstance(KScriptClass *source, KScriptNamed *scope, KDiagnostics &diagnostics);

    // The pointer class of `type`, made on the first request (in the engine's Internal namespace,
    // with its comparisons and element indexer) and the same class on every later one.
    static KScriptClass *GetPointerType(KScriptClass *type, KScriptEngine *engine);

    static void CopyFlags(KScriptClass &destination, const KScriptClass &source) noexcept {
        destination.Flags = source.Flags;
    }

    // The class serial counter, one for the process: the next serial number. The built-in
    // registration (and a test) resets it, which also restarts the routines' sequence numbers.
    static int NextSerial;
    static void ResetSerials() noexcept;
    // A fresh mark number (see MarkNumber); never reset.
    static int32_t NextMarkNumber() noexcept;

    // The full name; a pointer class reads as its innermost pointee's full name and one "*" per level.
    UString GetText() const override;
    // The member lookup (FindMember): what the class declares so far, or, once its member index is
    // built, its own and inherited members.
    bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) override;

    // Template parameters and no origin: a generic declaration.
    bool IsGeneric() const noexcept { return TemplateParams.Count() != 0 && TemplateOrigin == nullptr; }
    // The routine in slot 0 of the own virtual table when its name begins with '~', else null. A
    // class without parent records raises the records' index error, a nameless slot-0 routine
    // "Index is out of bounds".
    KScriptObjRoutine *GetDestructor() const;
    // True for the class itself and every ancestor. Before the class is complete every parent row
    // is followed, afterwards only the direct ones (the parts of each parent follow from it); a row
    // that does not yet hold a resolved class is passed over.
    bool InheritsFrom(const KScriptClass *base) const;
    // Deletes the parsed types (KindParsedType, KindParsedExp) still held by the class's own records; the references
    // are left as they are. Generic classes (and the classes nested in them) run it when they are
    // destroyed, the others after a pass 1 that did not finish.
    void ReleaseParsedTypes() noexcept;

    int Serial;
    // The number a member record's mark names the class by: unique among the classes of the process
    // and never 0 or KMemberCommon::MarkAmbiguous (a generic declaration has no serial to use).
    const int32_t MarkNumber = NextMarkNumber();
    unsigned char Flags = 0;
    KScriptClass *PointerClass = nullptr;  // made on first use; owned by the Internal namespace
    KScriptClass *Pointee = nullptr;       // set for a pointer class
    KTemplateParams TemplateParams;
    KListOwner<KScriptClass *, int> Instances;  // the instances of this generic, owned
    KList<unsigned int, int> StringConstantOffsets;
    KScriptClass *StaticDataInstance = nullptr;
    KScriptClass *TemplateOrigin = nullptr;
    // The nesting depth of an instance: one more than its deepest argument's (0 for other classes).
    int InstanceDepth = 0;
    KClasses Classes;
    KEvents Events;
    KEnums Enums;
    KFields Fields;
    KFields StaticFields;
    KProperties Properties;
    KIndexers Indexers;
    KRoutines Routines;
    KRoutines StaticRoutines;
    KRttis Rttis;
    KPartials Partials;
    KIndexedNames IndexedNames;
    // The name indexes of the member lists while they are looked up in list mode (ListedNames.h).
    std::unique_ptr<KListedNames> ListedNames;

protected:
    // The bare class part of a copy made for a generic instance: every list empty (no parent
    // record either), value size 0, no flag, serial -1 until the copy is numbered.
    struct KCopyTag {};
    KScriptClass(KCopyTag, int kind, const KScriptLexeme &range, KScriptNamed *scope, UString name);
    // The class part of an event copied into the instance `owner`: parent records copied from
    // `source`, then the next serial.
    void ConstructEventCopy(const KScriptClass &source);

private:
    KScriptClass(int kind, const KScriptLexeme &range, KScriptNamed *scope, UString name, int serial, int valueSize,
                 bool valueFlag, KScriptClass *parent);
    // The copy of `source` (a generic, or a class nested in one) for an instance, in `scope`.
    static KScriptClass *CopyForInstance(const KScriptClass &source, KScriptNamed *scope);
    // Fills the new copy's member lists from `source`, in their fixed order.
    void CopyMemberLists(const KScriptClass &source);

    // Steps of the destructor, each safe on any state of the lists.
    void DeleteOwnMembers() noexcept;
    bool HasGenericAround() const noexcept;
    KScriptObjRoutine *DestructorInSlot0() const noexcept;
};

// The routines the class of a cursor declares itself, one per call: own routines from the last down
// to the first entry declared elsewhere, own virtual routines likewise but before slot 0, slot 0
// (the destructor slot, whoever declared it), own static routines likewise. Start the cursor with
// KindMethod, the class and the index at the routine list's count; false at the end (KindNone). Any
// other kind raises EKUnexpectedExecutionPoint; a class without parent records the records' index error.
bool NextRoutine(KScriptLookup &lookup);
