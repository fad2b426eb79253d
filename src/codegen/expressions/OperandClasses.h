// The class facts the code generators read of an operand's or member's class: whether its values
// are held in place, and how many bytes a value of it takes on the machine's stack.
#pragma once

#include <cstdint>

#include "model/ScriptClass.h"

// A value type: struct, built-in value type, enum or pointer class.
inline bool IsValueClass(const KScriptClass *type) noexcept { return (type->Flags & KScriptClass::FlagValueType) != 0; }

// The class a resolved type slot holds; a parsed type that was never resolved is an internal error.
KScriptClass *ResolvedClass(const KScriptObj *type);

// A field that holds an object of a reference class inside its owner (declared in constructor
// form): its count word, then the object.
bool IsEmbeddedObject(const KScriptClass::KField &field);
// Whether the class declares such a field itself.
bool DeclaresEmbeddedObject(const KScriptClass *type);

// Stack bytes of a value of the class: its value size for a value type, 4 for a reference.
int32_t StackSizeOf(const KScriptClass *type);
