// Statement objects: a routine body is a tree of blocks, which hold lists of statements, and one
// object per statement keyword. Expressions stay parsed (KindParsedExp) until the body is compiled; a
// parsed expression standing in a block is an expression statement. Every object owns what its
// fields point to and deletes it with itself.
#pragma once

#include <memory>

#include "core/Klist.h"
#include "model/LocalVars.h"
#include "model/ScriptObj.h"

class KScriptObjRoutine;

class KScriptObjBlock : public KScriptContext {
public:
    // A braced block (or a body, whose scope is the routine) of `routine`'s body: it takes the
    // routine's next block number.
    KScriptObjBlock(const KScriptLexeme &range, KScriptContext *scope, KScriptObjRoutine &routine)
        : KScriptObjBlock(KindBlock, range, scope, routine) {}

    // Appends a statement, which the block owns from then on.
    void AddChild(KScriptObj *child) override;
    // A block is searched through FindLocal; FindName is refused.
    // The first local of the block named like the token: KindLocal, index 0, found = the entry. The
    // entries come from `routine`'s list, or from the block's own routine's when null.
    virtual bool FindLocal(const KScriptLexeme &name, KScriptObjRoutine *routine, KScriptLookup &lookup);

    KScriptLocalVars *Locals;  // the local-variable holder of the block's routine
    int FirstLocal = 0;        // index of the block's first local in that list
    int LocalCount = 0;
    int LastLocal = -1;        // index of the block's last local in that list
    int BlockNumber;
    KListOwner<KScriptObj *, int> Statements;  // deleted from the last to the first

protected:
    KScriptObjBlock(int kind, const KScriptLexeme &range, KScriptContext *scope, KScriptObjRoutine &routine);
};

class KScriptObjException;
class KScriptObjFinally;

class KScriptObjTry : public KScriptObjBlock {
public:
    KScriptObjTry(const KScriptLexeme &range, KScriptContext *scope, KScriptObjRoutine &routine)
        : KScriptObjBlock(KindTry, range, scope, routine) {}
    // The finally block, the handler chain (in a loop), then the statements.
    ~KScriptObjTry() override;

    std::unique_ptr<KScriptObjException> FirstHandler;
    std::unique_ptr<KScriptObjFinally> Finally;
};

class KScriptObjException : public KScriptObjBlock {
public:
    KScriptObjException(const KScriptLexeme &range, KScriptContext *scope, KScriptObjRoutine &routine)
        : KScriptObjBlock(KindException, range, scope, routine) {}
    // The rest of the chain (in a loop, however long), then the statements.
    ~KScriptObjException() override;

    // 1 when the block declares no exception variable (it then gets an implicit one).
    unsigned char CatchAll = 0;
    std::unique_ptr<KScriptObjException> NextHandler;
};

class KScriptObjFinally : public KScriptObjBlock {
public:
    KScriptObjFinally(const KScriptLexeme &range, KScriptContext *scope, KScriptObjRoutine &routine)
        : KScriptObjBlock(KindFinally, range, scope, routine) {}
};

class KScriptObjElse;

// One condition of an "if", "else if", ..., "else" chain; only the first stands in its block.
class KScriptObjIf : public KScriptObj {
public:
    explicit KScriptObjIf(const KScriptLexeme &range) noexcept : KScriptObj(KindIf, range) {}
    // The else part, the rest of the chain (in a loop, however long), the then-statement, the condition.
    ~KScriptObjIf() override;

    // Takes the then-statement.
    void AddChild(KScriptObj *child) override { Then.reset(child); }

    std::unique_ptr<KScriptObj> Condition;  // a parsed expression
    std::unique_ptr<KScriptObj> Then;
    std::unique_ptr<KScriptObjIf> NextCondition;  // the following "else if"
    std::unique_ptr<KScriptObjElse> ElsePart;     // only on the last condition of a chain
};

class KScriptObjElse : public KScriptObj {
public:
    explicit KScriptObjElse(const KScriptLexeme &range) noexcept : KScriptObj(KindElse, range) {}

    void AddChild(KScriptObj *child) override { Statement.reset(child); }

    std::unique_ptr<KScriptObj> Statement;
};

// A loop with three clauses (each a parsed expression, null when empty) and a body.
class KScriptObjFor : public KScriptObj {
public:
    explicit KScriptObjFor(const KScriptLexeme &range) noexcept : KScriptObj(KindFor, range) {}

    void AddChild(KScriptObj *child) override { Body.reset(child); }

    // Destroyed in reverse: the body, the step, the condition, the init.
    std::unique_ptr<KScriptObj> Init;
    std::unique_ptr<KScriptObj> Condition;
    std::unique_ptr<KScriptObj> Step;
    std::unique_ptr<KScriptObj> Body;
};

class KScriptObjBreak : public KScriptObj {
public:
    explicit KScriptObjBreak(const KScriptLexeme &range) noexcept : KScriptObj(KindBreak, range) {}
};

class KScriptObjContinue : public KScriptObj {
public:
    explicit KScriptObjContinue(const KScriptLexeme &range) noexcept : KScriptObj(KindContinue, range) {}
};

// In a function the expression assigns the returned value to the result variable; null in a procedure.
class KScriptObjReturn : public KScriptObj {
public:
    explicit KScriptObjReturn(const KScriptLexeme &range) noexcept : KScriptObj(KindReturn, range) {}

    std::unique_ptr<KScriptObj> Expression;
};

// The thrown object's expression; null for a rethrow.
class KScriptObjThrow : public KScriptObj {
public:
    explicit KScriptObjThrow(const KScriptLexeme &range) noexcept : KScriptObj(KindThrow, range) {}

    std::unique_ptr<KScriptObj> Expression;
};
