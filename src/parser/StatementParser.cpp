// The statement parser. One reader object per call chain: it reads a statement by its keyword and
// recurses for nested statements, one level of the nesting guard per call. Chains (else-if links,
// exception parts) are read in loops, so only real nesting counts against the limit.
#include "parser/ParserErrorTexts.h"
#include "parser/StatementParser.h"

#include <memory>

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/Statements.h"
#include "parser/Code.h"
#include "parser/ExpressionParser.h"
#include "parser/Lexemes.h"
#include "parser/ParseState.h"

using namespace keyword_rows;
using namespace lexemes;

namespace {
using Exp = KScriptParsedExp;

// Hands a new statement to its parent, which owns it from then on; a refusal deletes it.
template <class T> T *Attach(KScriptObj *parent, std::unique_ptr<T> statement) {
    T *attached = statement.get();
    parent->AddChild(attached);
    statement.release();
    return attached;
}

// The engine's expression slot lent to the expression parser as a plain pointer, which a
// declaration may empty or lend to its initialisers; whatever it holds at the end goes back.
class LentExpression {
public:
    explicit LentExpression(std::unique_ptr<Exp> &owner) noexcept : owner(owner), slot(owner.release()) {}
    LentExpression(const LentExpression &) = delete;
    LentExpression &operator=(const LentExpression &) = delete;
    ~LentExpression() { owner.reset(slot); }

    Exp **Slot() noexcept { return &slot; }

private:
    std::unique_ptr<Exp> &owner;
    Exp *slot;
};

// One more loop body around the statements read while it lives.
class LoopBody {
public:
    explicit LoopBody(int &depth) noexcept : depth(depth) { ++depth; }
    LoopBody(const LoopBody &) = delete;
    LoopBody &operator=(const LoopBody &) = delete;
    ~LoopBody() { --depth; }

private:
    int &depth;
};

class StatementReader {
public:
    StatementReader(KScriptEngine &engine, KScriptObjRoutine &routine)
        : engine(engine), reader(*engine.Code), routine(routine) {}

    void Parse(KScriptObj *parent, KScriptObjBlock *block, int row);

private:
    bool ReadStatement(int row, KScriptObj *parent, KScriptObjBlock *block);
    void ReadNested(KScriptObj *parent, KScriptObjBlock *block) { Parse(parent, block, -1); }

    void ReadExpressionStatement(KScriptObj *parent);
    void ReadReturn(KScriptObj *parent);
    void ReadLoop(KScriptObj *parent, KScriptObjBlock *block);
    void ReadJump(int row, KScriptObj *parent);
    void ReadIf(KScriptObj *parent, KScriptObjBlock *block);
    void ReadTry(KScriptObj *parent, KScriptObjBlock *block);
    void AddExceptionVariable(KScriptObjException &part, bool named);
    void ReadThrow(KScriptObj *parent, KScriptObjBlock *block);

    Exp *Install(std::unique_ptr<KScriptObj> &field, bool valueDiscarded) const;
    std::unique_ptr<Exp> NewExpression(bool valueDiscarded) const;
    const char16_t *Read(Exp *expression, const KCode::KLexemeSet &endSet);
    void Require(const char16_t *word) {
        if (!reader.MatchLiteral(word, false)) reader.ReportExpected(word);
    }
    [[noreturn]] void ReportAtToken(const char16_t *text) { reader.ReportErrorAtToken(UString(text)); }

    KScriptEngine &engine;
    KCode &reader;
    KScriptObjRoutine &routine;
};

void StatementReader::Parse(KScriptObj *parent, KScriptObjBlock *block, int row) {
    KCode::KNestingLevel level(reader);
    // A given "{" is the parent block's own, already read: its statements follow at this level.
    if (row == RowOpenBrace) row = -1;
    for (;;) {
        const int keyword = row != -1 ? row : reader.FindReservedKeyword();
        row = -1;
        if (!ReadStatement(keyword, parent, block)) return;
        if (!HoldsStatementList(parent->ObjectKind)) return;
    }
}

// One statement by its keyword; false when it was the "}" that ends the parent.
bool StatementReader::ReadStatement(int row, KScriptObj *parent, KScriptObjBlock *block) {
    switch (row) {
    case -1:
        ReadExpressionStatement(parent);
        return true;
    case RowReturn:
        ReadReturn(parent);
        return true;
    case RowFor:
        ReadLoop(parent, block);
        return true;
    case RowBreak:
    case RowContinue:
        ReadJump(row, parent);
        return true;
    case RowIf:
        ReadIf(parent, block);
        return true;
    case RowElseIf:
    case RowElse:
        reader.ReportErrorAtToken(FillText(OperatorWithoutPrecedingIf, KeywordText(row), KeywordText(RowIf)));
    case RowOpenBrace: {
        auto *nested = Attach(parent, std::make_unique<KScriptObjBlock>(reader.LastToken, block, routine));
        ReadNested(nested, nested);
        return true;
    }
    case RowCloseBrace:
        if (!HoldsStatementList(parent->ObjectKind))
            reader.ReportErrorAtToken(InternationalMessage(MessageUnexpectedCloseBrace));
        return false;
    case RowTry:
        ReadTry(parent, block);
        return true;
    case RowException:
        ReportAtToken(ExceptionWithoutTry);
    case RowFinally:
        ReportAtToken(FinallyWithoutTry);
    case RowThrow:
        ReadThrow(parent, block);
        return true;
    default:
        reader.ReportErrorAtToken(InternationalMessage(MessageInvalidKeywordPlace));
    }
}

// An empty statement, an expression statement or a declaration, which the expression parser turns
// into locals of the routine (the holder then gives its expression to the first variable).
void StatementReader::ReadExpressionStatement(KScriptObj *parent) {
    if (reader.MatchLiteral(Semicolon, false)) return;
    engine.Parse->ParsedExp = NewExpression(true);
    reader.SkipBlanks();
    reader.LastToken = {reader.Position, reader.Position};
    {
        LentExpression lent(engine.Parse->ParsedExp);
        KExpressionEngine::KParseRequest request;
        request.EndSet = &SetSemicolon;
        request.Reader = &reader;
        request.Parent = parent;
        request.Routine = &routine;
        request.Holder = lent.Slot();
        ParseExpression(*engine.ExpressionEngine, &request);
    }
    if (engine.Parse->ParsedExp) Attach(parent, std::move(engine.Parse->ParsedExp));
}

// In a function the value is assigned to the result variable: "result" "=" goes in front of it.
void StatementReader::ReadReturn(KScriptObj *parent) {
    auto *statement = Attach(parent, std::make_unique<KScriptObjReturn>(reader.LastToken));
    if (routine.ObjectKind == KindFunction) {
        Require(OpenParen);
        Exp *value = Install(statement->Expression, true);
        Read(value, SetCloseParenOnly);
        if (value->IsEmpty()) ReportAtToken(ExpressionExpected);
        value->Prepend<Exp::KSeqItemOperation>(EmptyLexeme).Operation = OpAssign;
        value->Prepend<Exp::KSeqItemName>(ResultLexeme).Name = ResultLexeme;
    } else if (reader.MatchLiteral(OpenParen, false)) {
        reader.ReportError(UString(ProcedureReturnsValue));
    }
    Require(Semicolon);
}

void StatementReader::ReadLoop(KScriptObj *parent, KScriptObjBlock *block) {
    const KScriptLexeme keyword = reader.LastToken;
    Require(OpenParen);
    auto *loop = Attach(parent, std::make_unique<KScriptObjFor>(keyword));
    // No parent statement is given: a declaration in the header is refused.
    if (!reader.MatchLiteral(Semicolon, false)) Read(Install(loop->Init, true), SetSemicolon);
    if (!reader.MatchLiteral(Semicolon, false)) Read(Install(loop->Condition, false), SetSemicolon);
    if (!reader.MatchLiteral(CloseParen, false)) Read(Install(loop->Step, true), SetCloseParenOnly);
    LoopBody body(engine.Parse->LoopDepth);
    ReadNested(loop, block);
}

void StatementReader::ReadJump(int row, KScriptObj *parent) {
    const KScriptLexeme keyword = reader.LastToken;
    if (engine.Parse->LoopDepth < 1) ReportAtToken(row == RowBreak ? BreakOutsideLoop : ContinueOutsideLoop);
    Require(Semicolon);
    if (row == RowBreak)
        Attach(parent, std::make_unique<KScriptObjBreak>(keyword));
    else
        Attach(parent, std::make_unique<KScriptObjContinue>(keyword));
}

// The first if stands in the parent; each "else if" is the next link of the one before, and an
// "else" belongs to the last link.
void StatementReader::ReadIf(KScriptObj *parent, KScriptObjBlock *block) {
    KScriptObjIf *current = Attach(parent, std::make_unique<KScriptObjIf>(reader.LastToken));
    for (;;) {
        Require(OpenParen);
        Exp *condition = Install(current->Condition, false);
        Read(condition, SetCloseParenOnly);
        if (condition->IsEmpty()) ReportAtToken(ExpressionExpected);
        ReadNested(current, block);
        if (!reader.MatchKeyword(RowElseIf)) break;
        current->NextCondition = std::make_unique<KScriptObjIf>(reader.LastToken);
        current = current->NextCondition.get();
    }
    if (!reader.MatchKeyword(RowElse)) return;
    current->ElsePart = std::make_unique<KScriptObjElse>(reader.LastToken);
    ReadNested(current->ElsePart.get(), block);
}

void StatementReader::ReadTry(KScriptObj *parent, KScriptObjBlock *block) {
    auto *attempt = Attach(parent, std::make_unique<KScriptObjTry>(reader.LastToken, block, routine));
    Require(OpenBrace);
    ReadNested(attempt, attempt);

    KScriptObjException *previous = nullptr;
    while (reader.MatchKeyword(RowException)) {
        const KScriptLexeme keyword = reader.LastToken;
        const bool named = reader.MatchLiteral(OpenParen, false);
        if (previous != nullptr && previous->CatchAll != 0)
            ReportAtToken(named ? CatchAllMustBeLast : DuplicateCatchAll);
        auto part = std::make_unique<KScriptObjException>(keyword, block, routine);
        part->CatchAll = named ? 0 : 1;
        KScriptObjException *current = part.get();
        (previous != nullptr ? previous->NextHandler : attempt->FirstHandler) = std::move(part);
        AddExceptionVariable(*current, named);
        Require(OpenBrace);
        ReadNested(current, current);
        previous = current;
    }

    if (!reader.MatchKeyword(RowFinally)) return;
    attempt->Finally = std::make_unique<KScriptObjFinally>(reader.LastToken, block, routine);
    Require(OpenBrace);
    ReadNested(attempt->Finally.get(), attempt->Finally.get());
}

// "(Type name)" declares the part's variable; a catch-all part gets "value" of the object class,
// which has no place among the numbered locals (ordinal -1). Either way the part's first local is
// the variable's position in the routine's list.
void StatementReader::AddExceptionVariable(KScriptObjException &part, bool named) {
    if (!named) {
        PrepareBlockForLocal(part);
        KScriptLocalVars::KLocalVar *value = AddLocalVariable(routine.Locals, engine.ClassObject, EmptyLexeme, &part);
        *value->Name = GetKeywordText(RowValue, LanguageEnglish);
        value->Ordinal = -1;
        return;
    }
    auto type = std::make_unique<Exp>();
    type->ValueDiscarded = true;
    engine.Parse->ParsedExp = std::move(type);
    reader.SkipBlanks();
    engine.Parse->ParsedExp->Begin = engine.Parse->ParsedExp->End = reader.Position;
    reader.ParseTypeName(*engine.Parse->ParsedExp, true, true);
    reader.ReadIdentifier(true, false);
    const KScriptLexeme name = reader.LastToken;
    reader.MatchLexemeSet(SetCloseParen, true, false, true);
    PrepareBlockForLocal(part);
    AddLocalVariable(routine.Locals, engine.Parse->ParsedExp.get(), name, &part);
    engine.Parse->ParsedExp.release();  // the variable owns it now
}

// "throw (value);" or, inside an exception part, the rethrow "throw;".
void StatementReader::ReadThrow(KScriptObj *parent, KScriptObjBlock *block) {
    const KScriptLexeme keyword = reader.LastToken;
    std::unique_ptr<Exp> thrown;
    if (reader.MatchLiteral(OpenParen, false)) thrown = NewExpression(false);
    Exp *value = thrown.get();
    auto *statement = Attach(parent, std::make_unique<KScriptObjThrow>(keyword));
    statement->Expression = std::move(thrown);
    if (value != nullptr) {
        Read(value, SetCloseParenOnly);
        if (value->IsEmpty()) ReportAtToken(ThrownExpressionMissing);
    } else {
        const KScriptContext *scope = block;
        while (scope != nullptr && scope->ObjectKind != KindFunction && scope->ObjectKind != KindProcedure &&
               scope->ObjectKind != KindException)
            scope = scope->Scope;
        if (scope == nullptr || scope->ObjectKind != KindException) ReportAtToken(RethrowOutsideHandler);
    }
    Require(Semicolon);
}

// A new expression in a statement's field, which owns it from the start.
Exp *StatementReader::Install(std::unique_ptr<KScriptObj> &field, bool valueDiscarded) const {
    std::unique_ptr<Exp> expression = NewExpression(valueDiscarded);
    Exp *installed = expression.get();
    field = std::move(expression);
    return installed;
}

std::unique_ptr<Exp> StatementReader::NewExpression(bool valueDiscarded) const {
    auto expression = std::make_unique<Exp>();
    expression->VisibleLocals = routine.Locals.Count();
    expression->ValueDiscarded = valueDiscarded;
    return expression;
}

// Reads an expression that is no statement of its own: no declaration can replace it.
const char16_t *StatementReader::Read(Exp *expression, const KCode::KLexemeSet &endSet) {
    Exp *slot = expression;
    KExpressionEngine::KParseRequest request;
    request.EndSet = &endSet;
    request.Reader = &reader;
    request.Holder = &slot;
    return ParseExpression(*engine.ExpressionEngine, &request);
}
}  // namespace

bool HoldsStatementList(int kind) {
    return kind == KindBlock || kind == KindTry || kind == KindException || kind == KindFinally;
}

void ParseStatements(KScriptEngine *engine, KScriptObj *parent, KScriptObjBlock *block, KScriptObjRoutine *routine,
                     int row) {
    StatementReader(*engine, *routine).Parse(parent, block, row);
}
