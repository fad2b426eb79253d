// The class body of the declaration parser: access words and modifiers, nested types, events and
// enums, the destructor, constructors, procedures, functions, operators and casts (handed to
// DeclareRoutine), properties and indexers, and fields with their initialisers.
#include <memory>

#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/DuplicateMembers.h"
#include "model/MemberListLimit.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "parser/Code.h"
#include "parser/DeclarationInternals.h"
#include "parser/Declarations.h"
#include "parser/ExpressionParser.h"
#include "parser/Lexemes.h"
#include "parser/OperatorTable.h"
#include "parser/ParseState.h"
#include "parser/ParserErrorTexts.h"
#include "parser/RoutineDeclaration.h"

using namespace declarations;
using namespace lexemes;

namespace {
using Exp = KScriptParsedExp;
using Routine = KScriptObjRoutine;

const char16_t Tilde[] = u"~";

// The operator id of routines that are not operators.
constexpr int NoOperator = OpNone;

// Reads one class body, member by member. Run takes the leading words, then each handler picks the
// next by what follows. Between handlers the reader's last token stands for the member's name, so
// punctuation is matched without recording it wherever the name is still needed.
class ClassBody {
public:
    ClassBody(KScriptEngine *engine, KScriptClass *owner) : engine(engine), reader(*engine->Code), owner(owner) {}

    void Run();

private:
    bool ReservedMember(int row);
    void Destructor();
    void TypedMember();
    void ConstructorOrProcedure();
    void OperatorMember(bool explicitCast);
    void NamedMember();
    bool FunctionFollows();
    void Fields(const char16_t *separator, KSourcePosition separatorStart);
    void ReadInitialiser(const char16_t *&separator, KSourcePosition separatorStart, int fieldIndex);

    // Compares the reader's last token, not a stored name, so it holds only while nothing after
    // the member's name has been recorded.
    bool NameIsClassName() const { return TextEqualsLexeme(owner->Name, reader.LastToken); }
    // Does not return, so the checks that call it need no else branch and later lines may rely on
    // the tested condition.
    [[noreturn]] void Error(const UString &text) { reader.ReportErrorAtToken(text); }

    KScriptEngine *engine;
    KCode &reader;
    KScriptClass *owner;
    // 0 while the member has no access word. The raw value is kept because "}" and the destructor
    // must tell an omitted word from a written one.
    int access = 0;
    int modifier = ModifierNone;
};

// Access and modifier are cleared for each member, and an access word is taken only before a
// modifier. In "static public" the second word therefore reaches ReservedMember as an ordinary row
// and is reported there as misused.
void ClassBody::Run() {
    for (;;) {
        access = 0;
        modifier = ModifierNone;
        int row = reader.FindReservedKeyword();
        if (row >= RowPrivate && row <= RowPublic) {
            // Needs the access rows and the access values to run in the same order: the row one
            // after RowPrivate gives AccessPrivate + 1.
            access = row - RowPrivate + KScriptClass::AccessPrivate;
            row = reader.FindReservedKeyword();
        }
        if (row >= RowStatic && row <= RowOverride) {
            modifier = row;
            row = reader.FindReservedKeyword();
        }
        if (row != -1) {
            if (!ReservedMember(row)) return;
        } else if (reader.MatchLiteral(Tilde, true)) {
            Destructor();
        } else {
            // The end of the text also arrives here. TypedMember insists on a name, so a body
            // without its "}" ends in an error instead of looping forever.
            TypedMember();
        }
    }
}

// A member that starts with a reserved word (after access and modifier); false at the body's "}".
bool ClassBody::ReservedMember(int row) {
    switch (row) {
    case RowClass:
    case RowPartial:
    case RowStruct:
        ParseDeclarations(engine, owner, row, RecordAccess(access));
        return true;
    case RowEnum: {
        KScriptClass::KEnumEnvelop envelope;
        envelope.HolderClass = owner;
        envelope.OwnerClass = owner;
        envelope.Access = RecordAccess(access);
        envelope.Flags = KScriptClass::EnvelopAccessible;
        CheckMemberListRoom(*owner, owner->Enums.Count(), 1, reader.LastToken, reader.Diagnostics());
        // The envelope joins the list first and its enum is then parsed in place through Last(),
        // so the class already holds the entry while its body is read. Events below follow the
        // same order.
        owner->Enums.Add(envelope);
        ParseEnum(engine, owner->Enums.Last().Enum, owner);
        return true;
    }
    case RowEvent: {
        KScriptClass::KEventEnvelop envelope;
        envelope.DeclaringClass = owner;
        envelope.Access = RecordAccess(access);
        envelope.Flags = KScriptClass::EnvelopAccessible;
        CheckMemberListRoom(*owner, owner->Events.Count(), 1, reader.LastToken, reader.Diagnostics());
        owner->Events.Add(envelope);
        ParseEvent(engine, owner->Events.Last().Event, owner);
        return true;
    }
    case RowCloseBrace:
        // A "}" may close the body only when no word of an unfinished member precedes it, so
        // "public }" is an error.
        if (access != 0 || modifier != ModifierNone)
            reader.ReportError(InternationalMessage(MessageUnexpectedCloseBrace));
        return false;
    default:
        Error(InternationalMessage(MessageInvalidKeywordUse, LexemeText(reader.LastToken)));
    }
}

// "~" and the class name, "(" and ")": the destructor.
void ClassBody::Destructor() {
    if (IsStruct(*owner)) Error(UString(DestructorInStruct));
    if (access != 0 || modifier != ModifierNone) Error(UString(DestructorWithModifiers));
    const KSourcePosition nameStart = reader.Position;
    reader.ReadIdentifier(true, true);
    // The last token still begins at the recorded "~", because the name was read with its start
    // kept. For "~Foo" it covers all four characters, so the comparison builds its own range from
    // nameStart, covering "Foo".
    if (!TextEqualsLexeme(owner->Name, {nameStart, reader.LastToken.End}))
        Error(FillText(DestructorNameNotClassName, owner->Name));
    if (owner->GetDestructor() != nullptr) Error(FillText(DestructorAlreadyDefined, owner->Name));
    if (!reader.MatchLiteral(OpenParen, false)) reader.ReportExpected(OpenParen);
    // The ")" is only peeked at, so it is still unread when DeclareRoutine takes over.
    if (!reader.PeekLiteral(CloseParen)) reader.ReportError(UString(DestructorWithParameters));
    DeclareRoutine(engine, Routine::DeclareDestructor, owner, 0);
}

// Every member that begins with a type name (or, for constructors and procedures, a name).
void ClassBody::TypedMember() {
    // A constructor or procedure name is read as a type too, since only the next word tells them
    // apart: "(" directly after it means there was no result type.
    reader.ParseTypeName(StartParsedType(engine->Parse->ParsedType, reader), true, true);
    if (reader.MatchLiteral(OpenParen, false))
        ConstructorOrProcedure();
    else if (reader.MatchKeyword(RowExplicit))
        OperatorMember(true);
    else if (reader.MatchKeyword(RowOperator))
        OperatorMember(false);
    else
        NamedMember();
}

void ClassBody::ConstructorOrProcedure() {
    KScriptParsedType &name = *engine->Parse->ParsedType;
    // A second item means the text was more than one plain name, as in "A.B(", which cannot name a
    // routine.
    if (name.Next(name.First()) != nullptr) Error(UString(RoutineNameNotSimple));
    // What was read was the routine's name and not a type, so the items are dropped before the
    // declaration goes on.
    name.Clear();
    if (NameIsClassName()) {
        if (modifier != ModifierNone) Error(FillText(ConstructorWithModifier, KeywordText(modifier)));
        // With "(" already consumed, a ")" standing next means an empty parameter list, which a
        // struct constructor may not have.
        if (IsStruct(*owner) && reader.PeekLiteral(CloseParen)) Error(UString(StructDefaultConstructor));
        DeclareRoutine(engine, Routine::DeclareConstructor, owner, access);
        return;
    }
    if (reader.MatchKeyword(RowOperator)) Error(UString(OperatorWithoutResult));
    DeclareRoutine(engine, modifier, owner, access);
}

// After the type, "explicit" (when `explicitCast`) and "operator", or "operator" alone (the words
// consumed, the last one the last token): an indexer, a cast or an overloaded operator.
void ClassBody::OperatorMember(bool explicitCast) {
    // Copied now because matching "operator" replaces the last token, and an indexer is handed the
    // place of "explicit".
    const KScriptLexeme explicitWord = reader.LastToken;
    if (explicitCast && !reader.MatchKeyword(RowOperator)) reader.ReportExpectedKeyword(RowOperator);
    // Indexers branch off before the public static test, which applies to casts and operators
    // only.
    if (reader.MatchLiteral(OpenBracket, false)) {
        ParseIndexer(engine, owner, access, explicitCast ? &explicitWord : nullptr);
        return;
    }
    if (access != KScriptClass::AccessPublic || modifier != RowStatic)
        Error(FillText(OperatorNotPublicStatic, KeywordText(RowPublic), KeywordText(RowStatic)));
    if (reader.MatchLiteral(OpenParen, true)) {
        reader.LastToken.Begin = reader.LastToken.End;  // a cast has no name
        KScriptClass::KRoutineEnvelop *entry = DeclareRoutine(
            engine, Routine::DeclareCast, owner, KScriptClass::AccessPublic, engine->Parse->ParsedType, NoOperator);
        // The flag can only be set afterwards, on the routine that DeclareRoutine has just
        // entered.
        entry->Routine->Flags |= explicitCast ? Routine::FlagExplicitCast : Routine::FlagImplicitCast;
        return;
    }
    const KExpressionEngine &operators = *engine->ExpressionEngine;
    const int operation = operators.MatchOperation(reader);
    if (operation == OpNone) Error(UString(OperatorSignExpected));
    if (!operators.Operation(operation).Overloadable)
        Error(FillText(OperatorNotOverloadable, UString(operators.Operation(operation).Symbol)));
    if (!reader.MatchLiteral(OpenParen, false)) reader.ReportExpected(OpenParen);
    DeclareRoutine(engine, Routine::DeclareOperator, owner, KScriptClass::AccessPublic, engine->Parse->ParsedType,
                   operation);
}

// A type and a name: a property, a function or fields.
void ClassBody::NamedMember() {
    reader.ReadIdentifier(true, false);
    if (reader.PeekLiteral(OpenBrace)) {
        ParseProperty(engine, owner, access, modifier);
        return;
    }
    // The peek above has already passed the blanks, so this is the exact place of the separator.
    // ReadInitialiser returns to it for the "(" form.
    const KSourcePosition separatorStart = reader.Position;
    // Not recorded, so the last token stays on the member's name for NameIsClassName and Fields.
    // The word returned is one of the lexer's own pointers, which is why it is compared by address
    // below.
    const char16_t *separator = reader.MatchLexemeSet(SetFieldSeparators, true, false, false);
    if (separator == nullptr) reader.ReportExpectedSet(SetMemberFollowers);
    if (separator == OpenParen && FunctionFollows()) {
        if (NameIsClassName()) Error(UString(ConstructorWithResultType));
        DeclareRoutine(engine, modifier, owner, access, engine->Parse->ParsedType, NoOperator);
        return;
    }
    Fields(separator, separatorStart);
}

// The trial parse after "type name (", on copies of the reader: ")" followed by a body or by a
// native library clause, or a parameter ("ref" or "out", a type, a name), make a function.
bool ClassBody::FunctionFollows() {
    // Decides between a function and a field with constructor arguments: "int f(int a)" has a type
    // and a name after "(", while in "int x(5)" no type can be read and in "int x(a)" no name
    // follows, so both are fields. The reader itself does not move.
    KCode trial = reader;
    if (trial.MatchLiteral(CloseParen, false) &&
        (trial.MatchLiteral(OpenBrace, false) || trial.MatchKeyword(RowLibrary)))
        return true;
    // Starts again from the untouched reader, since the first attempt may have consumed the ")".
    trial = reader;
    if (!trial.MatchKeyword(RowRef)) trial.MatchKeyword(RowOut);
    // Uses the second parsed type because the first still holds the member's own type, which the
    // caller needs whichever way the trial ends.
    KScriptParsedType &type = StartParsedType(engine->Parse->ParsedType2, trial);
    const bool typeRead = trial.ParseTypeName(type, false, false);
    type.Clear();
    return typeRead && trial.ReadIdentifier(false, false);
}

// The names of one field declaration, each with its optional initialiser, up to the ";".
void ClassBody::Fields(const char16_t *separator, KSourcePosition separatorStart) {
    // Points to the type given to the previous name. It is null only for the first name, which
    // takes the parsed type itself; each later name gets a copy.
    KScriptObj *previousType = nullptr;
    for (;;) {
        if (modifier != ModifierNone && modifier != RowStatic)
            Error(FillText(InvalidFieldModifier, KeywordText(modifier)));
        const bool isStatic = modifier == RowStatic;
        // Each name is listed before the next is read, so in "int a, a;" the second one is checked
        // against a list that already holds the first.
        CheckDuplicateMember(*owner, isStatic ? KindStaticField : KindField, reader.LastToken, reader.Diagnostics());

        std::unique_ptr<KScriptParsedType> copy;
        if (previousType != nullptr) copy = CopyParsedType(static_cast<const KScriptParsedType &>(*previousType));
        std::unique_ptr<KScriptParsedType> &type = copy ? copy : engine->Parse->ParsedType;
        KScriptClass::KField field;
        field.Declaration->Position = reader.LastToken;
        field.Declaration->Type = type.get();
        field.Declaration->DeclaringClass = owner;
        field.Declaration->NameOwner = owner;
        field.Access = RecordAccess(access);
        field.Flags = KScriptClass::FieldAccessible;
        if (separator == OpenParen && !isStatic) field.Flags |= KScriptClass::FieldByValue;
        auto name = std::make_unique<UString>(LexemeText(reader.LastToken));
        field.Declaration->Name = name.get();
        KScriptClass::KFields &list = isStatic ? owner->StaticFields : owner->Fields;
        list.Add(field);
        // Name and type are let go only once Add has returned; until then the unique pointers
        // still own them if it throws.
        name.release();
        previousType = type.release();

        if (separator == Assign || separator == OpenParen) {
            const UString &text = *list.Last().Declaration->Name;
            // After these checks only an instance field of a class can reach ReadInitialiser,
            // which is why that method indexes owner->Fields directly.
            if (isStatic && separator == Assign) Error(FillText(StaticFieldInitialiser, text));
            if (isStatic)
                Error(FillText(StaticFieldUnion, text,
                               UString(IsStruct(*owner) ? StaticFieldOwnerStruct : StaticFieldOwnerClass),
                               owner->GetText()));
            if (IsStruct(*owner)) Error(FillText(StructFieldInitialiser, owner->GetText()));
            ReadInitialiser(separator, separatorStart, list.Count() - 1);
        }
        if (separator == Semicolon) return;
        reader.ReadIdentifier(true, false);
        // Blanks are passed first so that separatorStart falls on the separator itself and not on
        // the space before it.
        reader.SkipBlanks();
        separatorStart = reader.Position;
        separator = reader.MatchLexemeSet(SetFieldSeparators, true, false, true);
    }
}

// The initialiser of the field just added: after "=" the assignment of the value to the field's
// name, after "(" the constructor arguments from that "(" on. Its end word is the next separator.
void ClassBody::ReadInitialiser(const char16_t *&separator, KSourcePosition separatorStart, int fieldIndex) {
    // For "int a = 1, b;" the reader goes back to "a", parses "a = 1" as one expression and
    // returns the comma, so Fields goes on to "b". A semicolon returned instead ends the
    // declaration.
    KScriptClass::KField &field = owner->Fields[fieldIndex];
    auto *holder = new KObjectPtrOwner<KScriptObj *>();
    // The holder is attached to the field before parsing starts, so the expression is already
    // reachable from the field while it is being read.
    field.Declaration->Initializer = holder;
    auto *expression = new Exp(EmptyLexeme);
    holder->Reset(expression);
    expression->VisibleLocals = 0;
    expression->ValueDiscarded = true;
    if (separator == Assign) {
        expression->InitialiserForm = Exp::InitialiserAssignment;
        reader.Position = field.Declaration->Position->Begin;
    } else {
        expression->InitialiserForm = Exp::InitialiserArguments;
        // In the "(" form the text to parse does not contain the field's name, so the target is
        // recorded by its index in the list.
        expression->Target.Kind = Exp::KTarget::Field;
        expression->Target.Index = fieldIndex;
        reader.Position = separatorStart;
    }
    KExpressionEngine::KParseRequest request;
    request.EndSet = &SetCommaSemicolon;
    request.Reader = &reader;
    request.Holder = &expression;
    separator = ParseExpression(*engine->ExpressionEngine, &request);
}
}  // namespace

namespace declarations {
// A fresh ClassBody serves each body, so the access and modifier of one body are never shared with
// another.
void ParseClassBody(KScriptEngine *engine, KScriptClass *owner) { ClassBody(engine, owner).Run(); }
}  // namespace declarations
