// Object and struct layout: the value size of every class, the offsets of its fields and static
// fields, the part offsets of what it inherits, and its parent rows (one per part of an object).
//
// An object of a class that derives from object alone has 8 bytes before its fields and 4 after
// them; a class with other parents is its parents' parts one after the other (each part its
// parent's size less the trailing 4, padded to a multiple of 4), then its own fields, then 4 bytes.
// A field takes 4 bytes for a reference, else its value's size, and the next field starts at a
// multiple of 4 unless it is a byte. Sizes are counted in 64 bits; a type that would not fit in 31
// bits is reported at the class.
#pragma once

#include "model/ScriptClass.h"
#include "semantics/ClassCompletion.h"

// After the parents of `type` are complete: its size after the parents' parts, and the offsets and
// part offsets of the copies of the parents' fields, static field types, properties, indexers,
// routines and virtual slots at the front of its lists. Nothing for the root object class; a class
// whose first parent is the root object class only gets the size of the bare object header.
void LayoutParentParts(KScriptEngine *engine, KScriptClass *type);

// How a field held by value whose class is not complete gets its class completed first.
class KHeldTypeCompleter {
public:
    virtual void CompleteHeldType(KScriptClass *held, const KScriptClass::KField &field) = 0;

protected:
    ~KHeldTypeCompleter() = default;
};

// The class's own fields, each at the running size (a field of a value type marked by value, the
// class of a by-value field completed first through `completer`), then the final size. `Metatype`
// keeps the fixed places of the RTTI row instead and refuses further fields.
void LayoutOwnFields(KScriptEngine *engine, KScriptClass *type, KHeldTypeCompleter &completer);

// LayoutOwnFields with the class of a by-value field completed in the chain (reason 1); a class
// already in the chain is a containment cycle, reported at the field.
void LayoutStructFields(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain);

// The static fields: the copies of the direct parents' static fields take their slots, each own
// static field the next slot of the static pool (4 bytes for a reference, a value's size rounded
// up to 4). The class of every static field held by value must be complete.
void LayoutStaticFields(KScriptEngine *engine, KScriptClass *type);

// The root object class's only row: part offset plus 4 = 4, owned by the class, not direct.
void SetRootRow(KScriptEngine *engine, KScriptClass *type);
// Every other class, after its own virtual table is final: one row per part of the hierarchy, in
// depth-first order of the parents, each with the slots of the class's own table that its part's
// class declares, their part offsets made relative to the part.
void FlattenRttiRows(KScriptEngine *engine, KScriptClass *type);

// The class of a resolved parent record (an internal error while it is still a parsed name).
KScriptClass *ParentClassOf(const KScriptClass::KRtti &row);
// The class a resolved field has (an internal error while its type is still parsed).
KScriptClass *FieldClassOf(const KScriptClass::KField &field);
