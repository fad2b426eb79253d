// KScriptObj: the root of the program model and of the parser's parsed types and expressions.
// Every object carries its source range (messages about it are placed there) and its object kind
// (base/EntityKinds.h), whose word in messages is its keyword row's text (KindKeywordRow).
#pragma once

#include "base/EntityKinds.h"
#include "base/SourcePosition.h"
#include "core/Kexceptions.h"
#include "core/Kstrings.h"

struct KScriptLookup;  // model/ScriptLookup.h

class KScriptObj : public KScriptLexeme {
public:
    explicit KScriptObj(int kind, const KScriptLexeme &range = EmptyLexeme) noexcept
        : KScriptLexeme(range), ObjectKind(kind) {}
    KScriptObj(const KScriptObj &) = default;
    KScriptObj &operator=(const KScriptObj &) = delete;
    virtual ~KScriptObj() = default;

    // Hands a child to a container, which takes ownership; objects that take no children refuse.
    virtual void AddChild(KScriptObj *child) {
        (void)child;
        throw EKOverloadRequired();
    }
    // Drops the contents of a reusable object.
    virtual void Clear() {}
    // The object's text for messages.
    virtual UString GetText() const { throw EKUnexpectedExecutionPoint(); }

    const KScriptLexeme &Range() const noexcept { return *this; }

    int ObjectKind;
};

// Every object that can be searched for names: a scope. Its enclosing scope is the scope it stands
// in (null only for the root namespace): a namespace's parent namespace, a class's namespace or outer
// class, a routine's class, a block's enclosing block or, for a body, its routine.
class KScriptContext : public KScriptObj {
public:
    KScriptContext(int kind, const KScriptLexeme &range, KScriptContext *scope) noexcept
        : KScriptObj(kind, range), Scope(scope) {}

    // Looks `name` (the text of its range) up in this scope and fills `lookup`, whose kind stays -1
    // when nothing is found; true on a hit. Scopes without a lookup of their own refuse.
    virtual bool FindName(const KScriptLexeme &name, KScriptLookup &lookup) {
        (void)name;
        (void)lookup;
        throw EKUnexpectedExecutionPoint();
    }

    KScriptContext *Scope;
};
