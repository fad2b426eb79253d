// The expression parser's loop: one set of the tokens allowed next (a KOperatorSet) drives it, so
// a symbol with two readings (prefix or infix, prefix or postfix, grouping or call) is read by the
// state alone. Calls, indexers and conditionals recurse on the same expression object.
#include <cstring>
#include <optional>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "parser/ExpressionParser.h"
#include "parser/Lexemes.h"
#include "parser/LocalDeclarations.h"

using namespace keyword_rows;
using namespace lexemes;

namespace {
using Request = KExpressionEngine::KParseRequest;
using Exp = KScriptParsedExp;

constexpr KOperatorSet Bit(int token) { return OperatorBit(token); }

// How an operator token is taken, by its row's kind: a prefix row (the cast is never read), a
// postfix row, or an infix row but "." and "[", which have cases of their own like the bracket
// rows and "?".
constexpr KOperatorSet Prefix = OperatorsOfKind(KExpOperation::KindPrefix) & ~Bit(OpCast);
constexpr KOperatorSet Postfix = OperatorsOfKind(KExpOperation::KindPostfix);
constexpr KOperatorSet Infix = OperatorsOfKind(KExpOperation::KindInfix) & ~(Bit(OpMember) | Bit(OpIndex));
constexpr KOperatorSet OwnCases =
    Bit(OpMember) | Bit(OpIndex) | Bit(OpOpenParen) | Bit(OpCloseParen) | Bit(OpConditional);
static_assert((Prefix | Postfix | Infix | OwnCases | Bit(OpCast)) == OperatorBit(OperationCount) - 1,
              "every operator row is read by its kind or by a case of its own");

// The allowed sets.
constexpr KOperatorSet Operand = Prefix | Bit(OpOpenParen) | Bit(TokenName) | Bit(TokenConstant);
constexpr KOperatorSet AfterName = Infix | Postfix | Bit(OpMember) | Bit(OpIndex) | Bit(OpCloseParen) |
                                   Bit(OpConditional) | Bit(TokenCallBracket) | Bit(TokenEndWord);
constexpr KOperatorSet AfterValue = AfterName & ~Postfix;
constexpr KOperatorSet AfterGeneric = Bit(OpMember) | Bit(TokenCallBracket);
constexpr KOperatorSet NameOnly = Bit(TokenName);
constexpr KOperatorSet CallOnly = Bit(TokenCallBracket);
constexpr KOperatorSet EndOnly = Bit(TokenEndWord);
constexpr KOperatorSet CloseOnly = Bit(OpCloseParen);

// The declaration test: whether the name just read, with its path and generic arguments, is the
// type of a declaration, a variable's name following it. On true `afterName`, a copy of the reader,
// stands after the first variable's name, and the type's pointer stars have been appended.
bool IsLocalDeclaration(KExpressionEngine &engine, Request &request, KCode &afterName) {
    const int stars = afterName.MatchStars();
    // A value word is no variable's name: "a true" is an operand too many, not a declaration.
    if (!afterName.ReadIdentifier(false, false) || IsConstantWord(afterName.LastToken)) return false;
    if (stars == 0) {
        // "a is b", "a metatype": the word after the type is an operator.
        KCode operatorCheck = *request.Reader;
        return engine.MatchOperation(operatorCheck) == OpNone;
    }
    if (request.Parent == nullptr) return false;  // "a * b" in a condition multiplies
    KCode follow = afterName;
    if (follow.MatchLexemeSet(SetOpenAssignComma, true, false, false) == nullptr &&
        follow.MatchLexemeSet(*request.EndSet, true, false, false) == nullptr)
        return false;
    (*request.Holder)->Append<Exp::KSeqItemAsterisk>(EmptyLexeme).Count = stars;
    return true;
}

// One call of ParseExpression: its request and the marks it keeps while reading.
class ExpressionCall {
public:
    ExpressionCall(KExpressionEngine &engine, Request &request)
        : engine(engine), request(request), reader(*request.Reader) {}

    // The end word; null when a ")" of a group enclosing a conditional's second branch ends the
    // branch (the ")" is left unread for the call that opened the group).
    const char16_t *Run();

private:
    Exp &Expression() const { return **request.Holder; }
    bool Allows(int token) const { return request.Allows(token); }
    [[noreturn]] void ReportAtToken(int message) { reader.ReportErrorAtToken(InternationalMessage(message)); }

    void Start();
    [[noreturn]] void ReportEarlyEnd(int token);
    void UpdateMarks(int token);
    KOperatorSet TokenBits(int token) const;
    int Twin(int token) const { return engine.Operation(token).Twin; }

    std::optional<const char16_t *> HandleSpecial(int token, KOperatorSet allowedBits);
    void HandleInfix(int token);
    std::optional<const char16_t *> HandleName();
    std::optional<const char16_t *> HandleCloseParen();
    std::optional<const char16_t *> HandleConditional();
    void HandleCall();
    void HandleIndexer();
    template <class Begin> void ReadArguments(const KCode::KLexemeSet &endSet);
    int ReadModifier();
    bool TryGenericArguments();
    bool TryPointerCast();
    bool TypeOperandPlace() const;
    const char16_t *ParseNested(const KCode::KLexemeSet *endSet, const KCode::KLexemeSet *secondSet,
                                int enclosingGroups);

    KExpressionEngine &engine;
    Request &request;
    KCode &reader;
    int targetKind = Exp::KTarget::None;
    bool initialiserMode = false;
    bool declarationMark = false;  // the tokens so far were names, "." and generic arguments
    bool castMark = false;         // a grouping "(" whose content may still be a cast's type
    // How many grouping "(" stand in a row up to and with the one that set the cast mark; after
    // its ")", how many of them are still open around the cast-shaped group alone, as in `((T))`.
    int castBrackets = 0;
    // The two tokens handled before the current one, as read (after turning into twins).
    int previous = OpNone;
    int beforePrevious = OpNone;
};

const char16_t *ExpressionCall::Run() {
    Start();
    for (;;) {
        int token = ReadExpressionToken(engine, &request);
        if (token == TokenEndWord && Allows(TokenEndWord)) {
            if (request.OpenBrackets != 0) ReportAtToken(MessageUnclosedParen);
            return request.EndWord;
        }
        if (token == TokenEndWord || token == TokenNothing) ReportEarlyEnd(token);
        UpdateMarks(token);
        const KOperatorSet allowedBits = TokenBits(token) & request.Allowed;
        if (allowedBits == 0) ReportAtToken(MessageErrorInExpression);

        if ((allowedBits & Prefix) != 0) {
            if ((Bit(token) & Prefix) == 0) token = Twin(token);
            Expression().AppendOperation(token, reader.LastToken);
            request.Allowed = Operand;
        } else if ((allowedBits & Postfix) != 0) {
            if ((Bit(token) & Postfix) == 0) token = Twin(token);
            castMark = false;
            Expression().AppendOperation(token, reader.LastToken);
        } else if ((allowedBits & Infix) == 0) {
            if (const std::optional<const char16_t *> end = HandleSpecial(token, allowedBits)) return *end;
            if (token == OpOpenParen && (allowedBits & Bit(OpOpenParen)) == 0) token = TokenCallBracket;
        } else {
            if ((Bit(token) & Infix) == 0) token = Twin(token);
            HandleInfix(token);
        }
        beforePrevious = previous;
        previous = token;
    }
}

void ExpressionCall::Start() {
    Exp &expression = Expression();
    targetKind = expression.Target.Kind;
    initialiserMode = targetKind != Exp::KTarget::None && expression.IsEmpty();
    if (!initialiserMode)
        request.Allowed = Operand;
    else
        request.Allowed = targetKind == Exp::KTarget::ParentClass ? NameOnly : CallOnly;
    declarationMark = targetKind == Exp::KTarget::None;
    castMark = false;
    if (expression.IsEmpty()) {
        expression.LeadLexeme.Begin = expression.LeadLexeme.End = reader.LastToken.Begin;
        reader.SkipBlanks();
        expression.Begin = expression.End = reader.Position;
    }
    request.OpenBrackets = 0;
}

// The expression ends (an end word not allowed here, or no token) before it is complete.
void ExpressionCall::ReportEarlyEnd(int token) {
    const KScriptLexeme place =
        token == TokenEndWord ? reader.LastToken : KScriptLexeme{reader.Position, reader.Position};
    int message = MessageUnexpectedEnd;
    if (token == TokenNothing && !reader.AtEnd())
        message = MessageInvalidSymbol;
    else if (Allows(TokenName) && initialiserMode && targetKind == Exp::KTarget::ParentClass)
        message = MessageParentNameExpected;
    else if (Allows(TokenName) || Allows(TokenConstant))
        message = MessageOperandExpected;
    else if (request.OpenBrackets != 0 || request.EnclosingGroups != 0)
        message = MessageCloseParenExpected;
    else if (Expression().IsEmpty())
        message = MessageExpressionExpected;
    reader.Diagnostics().ReportErrorAt(InternationalMessage(message), place);
}

void ExpressionCall::UpdateMarks(int token) {
    if (token != TokenName && token != OpMember) declarationMark = false;
    if (token != TokenName && token != OpMember && token != OpCloseParen && token != OpMultiply) castMark = false;
}

KOperatorSet ExpressionCall::TokenBits(int token) const {
    if (token < OperationCount && Twin(token) != OpNone) return Bit(token) | Bit(Twin(token));
    return Bit(token);
}

std::optional<const char16_t *> ExpressionCall::HandleSpecial(int token, KOperatorSet allowedBits) {
    switch (token) {
    case OpMember:
        Expression().AppendOperation(OpMember, reader.LastToken);
        request.Allowed = NameOnly;
        return std::nullopt;
    case OpOpenParen:
        // Where an operand is expected, "(" opens a group or a cast (this reading wins where both
        // are allowed); after an operand it opens a call.
        if ((allowedBits & Bit(OpOpenParen)) != 0) {
            ++request.OpenBrackets;
            castMark = true;
            castBrackets = previous == OpOpenParen ? castBrackets + 1 : 1;
            Expression().AppendOperation(OpOpenParen, reader.LastToken);
            request.Allowed = Operand;
        } else {
            HandleCall();
        }
        return std::nullopt;
    case OpIndex:
        HandleIndexer();
        return std::nullopt;
    case OpCloseParen:
        return HandleCloseParen();
    case OpConditional:
        return HandleConditional();
    case TokenName:
        return HandleName();
    case TokenConstant:
        request.Allowed = AfterValue;
        return std::nullopt;
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

void ExpressionCall::HandleInfix(int token) {
    if (castMark && token == OpMultiply && TryPointerCast()) return;
    castMark = false;
    Expression().AppendOperation(token, reader.LastToken);
    request.Allowed = Operand;
}

// "(T*" or "(T**" before a ")": the stars of a cast's pointer type, not a multiplication.
bool ExpressionCall::TryPointerCast() {
    KCode lookahead = reader;
    const int count = 1 + lookahead.MatchStars();
    if (!lookahead.PeekLiteral(CloseParen)) return false;
    Expression().Append<Exp::KSeqItemAsterisk>(EmptyLexeme).Count = count;
    reader.Position = lookahead.Position;
    reader.LastToken = lookahead.LastToken;
    request.Allowed = CloseOnly;
    return true;
}

std::optional<const char16_t *> ExpressionCall::HandleName() {
    Expression().Append<Exp::KSeqItemName>(reader.LastToken).Name = reader.LastToken;
    const bool generic = reader.PeekLiteral(Less) && TryGenericArguments();
    if (declarationMark) {
        KCode afterName = reader;
        if (IsLocalDeclaration(engine, request, afterName)) return DeclareLocals(engine, request, afterName);
    }
    if (generic && TypeOperandPlace())
        request.Allowed = AfterValue;  // a class named for "is" or "metatype" stands as a value
    else if (generic || initialiserMode)
        request.Allowed = AfterGeneric;
    else
        request.Allowed = AfterName;
    return std::nullopt;
}

// Directly after "is", after "metatype", or after the "(" right after "metatype": the place of a
// class name taken as the operand of a type operator.
bool ExpressionCall::TypeOperandPlace() const {
    return previous == OpIs || previous == OpMetatype || (previous == OpOpenParen && beforePrevious == OpMetatype);
}

// A well-formed generic argument list after the name makes it a generic name, also where a
// comparison was meant; a ">" directly followed by "=" is the comparison ">=", never a list's end.
bool ExpressionCall::TryGenericArguments() {
    KCode lookahead = reader;
    lookahead.MatchLiteral(Less, true);
    KScriptParsedType scratch;
    if (!lookahead.ParseTemplateArguments(scratch, false)) return false;
    if (!lookahead.AtEnd() && *lookahead.Position.Pointer == u'=') return false;
    Exp &expression = Expression();
    for (const auto *item = scratch.First(); item != nullptr; item = scratch.Next(item)) {
        const int32_t size = KScriptParsedType::KItems::ItemSize(item);
        std::memcpy(static_cast<void *>(expression.Items.Add(uint32_t(size))), item, size_t(size));
    }
    reader.Position = lookahead.Position;
    reader.LastToken = lookahead.LastToken;
    return true;
}

std::optional<const char16_t *> ExpressionCall::HandleCloseParen() {
    if (request.OpenBrackets == 0 && request.EnclosingGroups != 0) {
        reader.Position = reader.LastToken.Begin;  // the enclosing call closes its group with it
        return nullptr;
    }
    if (--request.OpenBrackets < 0) ReportAtToken(MessageExtraCloseParen);
    Expression().AppendOperation(OpCloseParen, reader.LastToken);
    if (castMark) {
        request.Allowed |= Operand;  // an operand may follow: a cast
        castMark = false;
        --castBrackets;
    } else if (previous == OpCloseParen && castBrackets > 0) {
        --castBrackets;  // brackets of their own around the cast-shaped group: still a cast
    } else {
        // A group holding more than a name path is never a cast: after `(1 + (a))` a "+", "-",
        // "*" or "&" is the binary operator, whatever the inner group let follow it.
        request.Allowed &= ~Operand;
        castBrackets = 0;
    }
    return std::nullopt;
}

// Condition, "?", first branch, ":", second branch. The second branch ends where this call would
// end, so it gets both end sets and the groups this call holds open; the end word that ends it is
// this call's own.
std::optional<const char16_t *> ExpressionCall::HandleConditional() {
    Expression().AppendOperation(OpConditional, reader.LastToken);
    ParseNested(&SetColon, nullptr, 0);
    Expression().Append<Exp::KSeqItemConditionalIfElse>(EmptyLexeme);
    const char16_t *end =
        ParseNested(request.EndSet, request.SecondEndSet, request.OpenBrackets + request.EnclosingGroups);
    Expression().Append<Exp::KSeqItemConditionalIfEnd>(EmptyLexeme);
    if (end == nullptr) return std::nullopt;  // a ")" closing one of this call's groups follows
    if (request.OpenBrackets != 0) ReportAtToken(MessageUnclosedParen);
    return end;
}

void ExpressionCall::HandleCall() {
    const bool wasInitialiser = initialiserMode;
    initialiserMode = false;
    if (reader.PeekLiteral(CloseParen)) {
        auto &begin = Expression().Append<Exp::KSeqItemMethodArgsBegin>(reader.LastToken);
        begin.Modifier = -1;
        begin.ModifierLexeme = EmptyLexeme;
        reader.MatchLiteral(CloseParen, true);
        Expression().Append<Exp::KSeqItemArgsEnd>(reader.LastToken);
    } else {
        ReadArguments<Exp::KSeqItemMethodArgsBegin>(SetCommaParen);
    }
    request.Allowed = wasInitialiser ? EndOnly : AfterValue;
}

void ExpressionCall::HandleIndexer() {
    if (reader.MatchLiteral(CloseBracket, true)) ReportAtToken(MessageIndexerArgumentExpected);
    ReadArguments<Exp::KSeqItemIndexerArgsBegin>(SetCommaBracket);
    request.Allowed = AfterValue;
}

// The arguments after an opening bracket (the last token), each read by a nested call.
template <class Begin> void ExpressionCall::ReadArguments(const KCode::KLexemeSet &endSet) {
    const KScriptLexeme open = reader.LastToken;
    const int modifier = ReadModifier();
    auto &begin = Expression().Append<Begin>(open);
    begin.Modifier = modifier;
    begin.ModifierLexeme = modifier != -1 ? reader.LastToken : EmptyLexeme;
    while (ParseNested(&endSet, nullptr, 0) == Comma) {
        const int next = ReadModifier();
        Expression().Append<Exp::KSeqItemArgsDelimiter>(reader.LastToken).Modifier = next;
    }
    Expression().Append<Exp::KSeqItemArgsEnd>(reader.LastToken);
}

int ExpressionCall::ReadModifier() {
    if (reader.MatchKeyword(RowRef)) return RowRef;
    if (reader.MatchKeyword(RowOut)) return RowOut;
    return -1;
}

// An argument or a branch: one level of nesting, on the same expression.
const char16_t *ExpressionCall::ParseNested(const KCode::KLexemeSet *endSet, const KCode::KLexemeSet *secondSet,
                                            int enclosingGroups) {
    KCode::KNestingLevel level(reader);
    Request nested;
    nested.EndSet = endSet;
    nested.SecondEndSet = secondSet;
    nested.Reader = &reader;
    nested.Routine = request.Routine;
    nested.Holder = request.Holder;
    nested.EnclosingGroups = enclosingGroups;
    return ExpressionCall(engine, nested).Run();
}
}  // namespace

// Most expressions fit in a few hundred bytes of items: a fresh one starts with that much, and a
// finished one gives back what it did not use, so its items are allocated once or twice instead of
// in doubling steps, and a long-lived model keeps no spare places.
constexpr uint32_t TypicalExpressionBytes = 512;

const char16_t *ParseExpression(KExpressionEngine &engine, KExpressionEngine::KParseRequest *request) {
    if (Exp *expression = *request->Holder; expression != nullptr && expression->IsEmpty())
        expression->Items.Reserve(TypicalExpressionBytes);
    const char16_t *end = ExpressionCall(engine, *request).Run();
    // A declaration may have moved the expression out of the holder, or put its last initialiser in.
    if (Exp *expression = *request->Holder; expression != nullptr) expression->Items.ShrinkToFit();
    return end;
}
