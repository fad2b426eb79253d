// Local declarations in expression statements: "Type name", "Type* name = value, other(args);".
// The expression read so far is the type; the variables become locals of the routine, owned by its
// local-variable holder, and each initialiser a statement of the block after the declaration.
#include "parser/LocalDeclarations.h"

#include <memory>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"
#include "model/Statements.h"
#include "parser/Lexemes.h"
#include "parser/StatementParser.h"

using namespace lexemes;

namespace {
using Request = KExpressionEngine::KParseRequest;
using Exp = KScriptParsedExp;
using KLocalVar = KScriptLocalVars::KLocalVar;

// The declaration of one statement: its block, the routine's locals and the variables read so far.
class Declaration {
public:
    Declaration(KExpressionEngine &engine, Request &request, KScriptObjBlock &block)
        : engine(engine), request(request), reader(*request.Reader), block(block), locals(*block.Locals) {}

    const char16_t *Run();

private:
    KLocalVar &AddVariable();
    const char16_t *ReadInitialiser(int targetKind, int ordinal);

    KExpressionEngine &engine;
    Request &request;
    KCode &reader;
    KScriptObjBlock &block;
    KScriptLocalVars &locals;                   // the routine's local variables
    KScriptParsedType *previousType = nullptr;  // the type of the variable declared last
};

const char16_t *Declaration::Run() {
    for (;;) {
        const KLocalVar &variable = AddVariable();
        CheckLocalDeclaration(block, &variable, reader.Diagnostics());
        const int ordinal = variable.Ordinal;
        const char16_t *word = nullptr;
        if (reader.PeekLiteral(OpenParen)) {
            word = ReadInitialiser(Exp::KTarget::LocalVariable, ordinal);
        } else if (reader.PeekLiteral(Assign)) {
            reader.Position = reader.LastToken.Begin;  // the initialiser assigns the value to the name
            word = ReadInitialiser(Exp::KTarget::None, ordinal);
        } else if (reader.MatchLiteral(Comma, false)) {
            word = Comma;
        } else {
            if (const char16_t *end = reader.MatchLexemeSet(*request.EndSet, true, true, false)) return end;
            reader.ReportExpectedSets(SetOpenAssignComma, *request.EndSet);
        }
        if (word != Comma) return word;
        reader.ReadIdentifier(true, false);
    }
}

// The variable named by the last token. The first takes the expression as its type, and the holder
// lets go of it the moment the variable owns it; each later one a copy of the previous type.
KLocalVar &Declaration::AddVariable() {
    std::unique_ptr<KScriptParsedType> copy;
    KScriptParsedType *type = *request.Holder;
    if (previousType != nullptr) {
        copy = std::make_unique<KScriptParsedType>();
        copy->Assign(*previousType);
        type = copy.get();
    }
    RegisterBlockLocal(&block);
    KLocalVar *variable = AddLocalVariable(locals, type, reader.LastToken, &block);
    if (copy)
        copy.release();
    else
        *request.Holder = nullptr;
    previousType = type;
    return *variable;
}

// An initialiser, read into a new expression lent to the holder; the block takes it as the statement
// after the declaration. "(" gives an argument list constructing the variable, "=" an assignment.
const char16_t *Declaration::ReadInitialiser(int targetKind, int ordinal) {
    auto *initialiser = new Exp();
    *request.Holder = initialiser;
    initialiser->VisibleLocals = locals.Count();
    initialiser->InitialiserForm = Exp::InitialiserNone;
    initialiser->ValueDiscarded = true;
    if (targetKind == Exp::KTarget::LocalVariable) initialiser->Target = {targetKind, ordinal, &locals};

    Request nested;
    nested.EndSet = &SetComma;
    nested.SecondEndSet = request.EndSet;
    nested.Reader = &reader;
    nested.Holder = request.Holder;
    const char16_t *word;
    {
        KCode::KNestingLevel level(reader);
        word = ParseExpression(engine, &nested);
    }
    block.AddChild(initialiser);
    *request.Holder = nullptr;
    return word;
}
}  // namespace

const char16_t *DeclareLocals(KExpressionEngine &engine, Request &request, const KCode &afterName) {
    KCode &reader = *request.Reader;
    reader.Position = afterName.Position;
    reader.LastToken = afterName.LastToken;
    if (request.Parent == nullptr || !HoldsStatementList(request.Parent->ObjectKind))
        reader.ReportErrorAtToken(InternationalMessage(MessageCannotDeclareHere));
    (*request.Holder)->ObjectKind = KindParsedType;  // from here on the first variable's type
    return Declaration(engine, request, static_cast<KScriptObjBlock &>(*request.Parent)).Run();
}

void RegisterBlockLocal(KScriptObjBlock *block) { PrepareBlockForLocal(*block); }
