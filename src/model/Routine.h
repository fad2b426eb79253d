// Routines: every callable thing — methods, static methods, constructors and destructors (declared
// or implicit), operators and casts, accessors, the built-in operators and routines, and methods of
// native libraries. A function (KindFunction) has a result, a procedure (KindProcedure) none; code tells them
// apart by the object kind. Every routine is made by NewRoutine.
#pragma once

#include <cstdint>

#include "model/IntrinsicId.h"
#include "model/LocalVars.h"
#include "model/ScriptNamed.h"

class KScriptEngine;
class KScriptObjBlock;

class KScriptObjRoutine : public KScriptNamed, public KScriptObjRoutineParameters {
public:
    // Declaration kinds of NewRoutine: the member modifier's keyword row as the declaration parser
    // reads it (none: DeclarePlain), the indexer's row for an indexer accessor, and the other kinds
    // beyond the keyword table.
    enum : int {
        DeclarePlain = -1,
        DeclareStatic = keyword_rows::RowStatic,
        DeclareVirtual = keyword_rows::RowVirtual,
        DeclareOverride = keyword_rows::RowOverride,
        DeclareIndexerAccessor = keyword_rows::RowKindIndexer,
        DeclareConstructor = KeywordRowCount,
        DeclareImplicitConstructor,
        DeclareDestructor,
        DeclareImplicitDestructor,
        DeclareOperator,
        DeclareCast,
    };

    // Routine flags; the image keeps the set of every static routine, so the values are fixed.
    enum : uint16_t {
        FlagVirtual = 0x0001,
        FlagOverride = 0x0002,
        FlagStatic = 0x0004,
        FlagImplicitCast = 0x0008,
        FlagExplicitCast = 0x0010,
        FlagOperator = 0x0020,
        FlagConstructor = 0x0040,
        FlagImplicit = 0x0080,
        FlagNoOwnCode = 0x0100,
        FlagParentCalls = 0x0200,
        FlagIndexerAccessor = 0x0400,
    };

    // What the body field holds.
    enum : int { NativeBody = 0, NativeIntrinsic = 1, NativeLibrary = 2 };

    // The parameters hold the name only through the routine.
    bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) override {
        return KScriptObjRoutineParameters::FindName(name, lookup);
    }

    // The class that declares the routine (its enclosing scope).
    KScriptClass *Owner() const noexcept;

    static void CopyFlags(KScriptObjRoutine &destination, const KScriptObjRoutine &source) noexcept {
        destination.Flags = source.Flags;
    }

    // The fields are ordered by width, so that a routine, of which a program has many, has no gaps.
    KScriptLocalVars Locals;  // every local of the body, in order of declaration
    // Marker 0: the body, owned unless the routine belongs to a generic instance (which shares its
    // generic's bodies). Marker 1: the intrinsic's id. Marker 2: the entry in the library-method table.
    KScriptObjBlock *Body = nullptr;
    int NativeMarker = NativeBody;
    int NextBlockNumber = 1;
    int LibraryIndex = 0;
    int CodePosition = -1;  // set when the routine is assembled
    // The creation order of routines (restarts with the class serials): ties are ordered by it.
    int Sequence;
    static int NextSequence;  // reset by KScriptClass::ResetSerials
    uint16_t Flags = 0;
    KIntrinsicId Intrinsic = KIntrinsicId::None;

    // Deletes the body it owns (marker 0, the owner no generic instance), the locals and the
    // parameters with their names; parsed types still held must have been released before.
    ~KScriptObjRoutine() override;

protected:
    KScriptObjRoutine(int kind, const KScriptLexeme &range, KScriptContext *owner, UString name);
};

class KScriptObjRoutineFunc : public KScriptObjRoutine {
public:
    KScriptObjRoutineFunc(const KScriptLexeme &range, KScriptContext *owner, UString name)
        : KScriptObjRoutine(KindFunction, range, owner, static_cast<UString &&>(name)) {}
};

class KScriptObjRoutineProc : public KScriptObjRoutine {
public:
    KScriptObjRoutineProc(const KScriptLexeme &range, KScriptContext *owner, UString name)
        : KScriptObjRoutine(KindProcedure, range, owner, static_cast<UString &&>(name)) {}
};

// A new routine of declaration kind `kind` for `owner`, a function when `resultType` (a parsed type
// or a class) is given: named after `lastToken`, the declaration's name as the caller read it
// (implicit constructors and destructors and casts are named by the rule of their kind, and stand for
// no source text), with the implicit result parameter "result" and, for routines with an object, the
// implicit this parameter named in the message language of the moment. Not added to any list of the
// owner.
KScriptObjRoutine *NewRoutine(KScriptEngine *engine, const KScriptLexeme &lastToken, int kind, KScriptClass *owner,
                              KScriptObj *resultType);
// The same with the built-in object class given.
KScriptObjRoutine *NewRoutine(const KScriptLexeme &lastToken, const KScriptClass *objectClass, int kind,
                              KScriptClass *owner, KScriptObj *resultType);

// The copy of `source` for `newOwner`, an instance of the source's generic class (or a class copied
// into one): a routine of the source's object kind with its name, range, flags and native marker;
// parameter and local lists copied entry by entry without owning the names, types shared, except
// that the this parameter takes the new owner as its type; the body shared (an instance's routine
// never deletes it); a sequence number of its own and no code position yet.
KScriptObjRoutine *CloneRoutine(const KScriptObjRoutine *source, KScriptClass *newOwner);
