// The texts of the access checks: the refusals of name resolution (nested classes, events, enums,
// fields, properties) and of member selection (methods, constructors, indexers) come from one
// catalogue, each text a pattern of one subject.
#pragma once

#include "core/Kstrings.h"

// What an access text speaks of. A routine's subject carries how it is bound (virtual, static) and
// whether it is a constructor, as its texts name both.
enum class KAccessSubject : int {
    NestedClass,
    Event,
    Enum,
    Field,
    Property,
    Method,
    VirtualMethod,
    StaticMethod,
    Constructor,
    VirtualConstructor,
    StaticConstructor,
    Indexer,
};

// The subject of a routine entry found under member lookup kind `kind` (method, virtual or static
// method), a constructor when `constructor`.
KAccessSubject RoutineAccessSubject(int kind, bool constructor);

// The error of a refused use and the info at the declaration: `closed` for a private member, else
// a protected one; `text` names the member.
UString AccessDeniedText(KAccessSubject subject, bool closed, const UString &text);
UString AccessDeclaredText(KAccessSubject subject, bool closed, const UString &text);

// An instance member named without an object where the current class holds no copy of it (fields,
// properties, methods and virtual methods).
UString ObjectNeededText(KAccessSubject subject, const UString &text);

// A static member named after "." on a value (fields, properties, static methods); `text` is the
// syntax to use instead.
UString StaticThroughValueText(KAccessSubject subject, const UString &text);

// The current class holds two copies of the member (fields, properties, methods, virtual and static
// methods).
UString AmbiguousCopiesText(KAccessSubject subject, const UString &first, const UString &second);
// A name that reaches a class by two paths or parents, named by its first two members: the text of
// two copies of a field or property.
UString AmbiguousMembersText(const UString &first, const UString &second);
