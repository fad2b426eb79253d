// DeclareRoutine: a routine header becomes a routine of its class. The routine is made and filed
// first, so that whatever fails later (a parameter, the body) is released with the class; then the
// rest of the declaration is read and the rules of its kind are applied.
#include "parser/ParserErrorTexts.h"
#include "parser/RoutineDeclaration.h"

#include <algorithm>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/DuplicateMembers.h"
#include "model/EntityTexts.h"
#include "model/MemberListLimit.h"
#include "model/ParsedType.h"
#include "model/Routine.h"
#include "model/ScriptLookup.h"
#include "model/Statements.h"
#include "parser/DeclarationInternals.h"
#include "parser/ExpressionParser.h"
#include "parser/Lexemes.h"

using namespace keyword_rows;
using namespace lexemes;

namespace {
using R = KScriptObjRoutine;
using Exp = KScriptParsedExp;
using KRoutineEnvelop = KScriptClass::KRoutineEnvelop;
using KVirtualRoutineEnvelop = KScriptClass::KRtti::KVirtualRoutineEnvelop;

constexpr char16_t Quote[] = u"\"";

// The lookup kind under which a declaration is tested for duplicates; none for the other kinds.
int DuplicateLookupKind(int kind) {
    switch (kind) {
    case R::DeclarePlain:
        return KindMethod;
    case R::DeclareStatic:
        return KindStaticMethod;
    case R::DeclareVirtual:
    case R::DeclareOverride:
        return KindVirtualMethod;
    default:
        return KindNone;
    }
}

// Files the routine's entry in the list its kind belongs to and returns it, valid until that list
// grows; the class owns the routine from then on. A full list is reported at the routine (message
// 90) and takes nothing.
KRoutineEnvelop *FileEntry(KScriptClass &owner, int kind, int access, R *routine, KDiagnostics &diagnostics) {
    KVirtualRoutineEnvelop filed;  // a plain entry is its first part
    filed.Routine = routine;
    filed.Access = declarations::RecordAccess(access);
    filed.Flags = KScriptClass::EnvelopAccessible;

    KScriptClass::KRtti::KVirtualRoutines &table = owner.Rttis[0].VirtualRoutines;
    auto checkRoom = [&](int count) { CheckMemberListRoom(owner, count, 1, routine->Range(), diagnostics); };
    switch (kind) {
    case R::DeclareVirtual:
    case R::DeclareOverride: {
        checkRoom(table.Count());
        KRoutineEnvelop *entry = table.Add(filed);
        ++table.OwnCount;
        return entry;
    }
    case R::DeclareDestructor:
    case R::DeclareImplicitDestructor: {
        checkRoom(table.Count());
        return table.Insert(0, filed);  // the destructor's slot, counted apart from the own ones
    }
    case R::DeclareStatic:
    case R::DeclareOperator:
    case R::DeclareCast:
        checkRoom(owner.StaticRoutines.Count());
        return owner.StaticRoutines.Add(static_cast<const KRoutineEnvelop &>(filed));
    default:
        checkRoom(owner.Routines.Count());
        return owner.Routines.Add(static_cast<const KRoutineEnvelop &>(filed));
    }
}

// An implicit constructor or destructor: made and filed, with nothing to read.
KRoutineEnvelop *DeclareImplicit(KScriptEngine &engine, int kind, KScriptClass &owner, int access) {
    std::unique_ptr<R> made(NewRoutine(&engine, EmptyLexeme, kind, &owner, nullptr));
    KRoutineEnvelop *entry = FileEntry(owner, kind, access, made.get(), *engine.Diagnostics);
    made.release();
    return entry;
}

class RoutineDeclaration {
public:
    RoutineDeclaration(KScriptEngine &engine, int kind, KScriptClass &owner, int access)
        : engine(engine), reader(*engine.Code), kind(kind), owner(owner), access(access) {}

    KRoutineEnvelop *Run(std::unique_ptr<KScriptParsedType> *resultType, int operatorId);

private:
    void CheckSealedClass();
    KRoutineEnvelop *File(std::unique_ptr<KScriptParsedType> *resultType);
    void ReadLibraryClause();
    // A constant between double quotes: the units between them, and the whole constant.
    struct KQuotedName {
        KScriptLexeme Text;
        KScriptLexeme Literal;
    };
    KQuotedName ReadQuotedName(const char16_t *unterminated);
    void ApplyKindRules(int operatorId);
    void CheckOperatorParameters(int operatorId);
    void ReadInitialisers();
    void RecordStartupCandidate();
    int DeclaredParameterCount() const { return routine->Count() - ImplicitParameterCount(*routine); }
    bool IsLibraryMethod() const { return routine->NativeMarker == R::NativeLibrary; }
    [[noreturn]] void ReportAtRoutine(const UString &text) {
        reader.Diagnostics().ReportErrorAt(text, routine->Range());
    }

    KScriptEngine &engine;
    KCode &reader;
    const int kind;
    KScriptClass &owner;
    const int access;
    R *routine = nullptr;
};

KRoutineEnvelop *RoutineDeclaration::Run(std::unique_ptr<KScriptParsedType> *resultType, int operatorId) {
    const int lookupKind = DuplicateLookupKind(kind);
    if (lookupKind != KindNone) CheckDuplicateMember(owner, lookupKind, reader.LastToken, reader.Diagnostics());
    if (kind == R::DeclareVirtual) CheckSealedClass();
    KRoutineEnvelop *entry = File(resultType);
    ParseParameters(&engine, routine, *routine, SetCloseParen, kind == R::DeclareOperator || kind == R::DeclareCast);
    if (reader.MatchKeyword(RowLibrary)) ReadLibraryClause();
    ApplyKindRules(operatorId);
    if (routine->NativeMarker == R::NativeBody) ParseRoutineBody(&engine, routine);
    return entry;
}

// Structs and sealed classes have no virtual table to extend.
void RoutineDeclaration::CheckSealedClass() {
    if ((owner.Flags & KScriptClass::FlagSealed) == 0) return;
    reader.Diagnostics().ReportErrorAt(
        FillText(declarations::IsStruct(owner) ? VirtualMethodOfStruct : VirtualMethodOfSealedClass,
                 KeywordText(RowVirtual), LexemeText(reader.LastToken), owner.GetText()),
        reader.LastToken);
}

// Makes the routine and files its entry. The result type changes hands once, when the entry holds
// the routine: before that a failure leaves it with the caller's holder, after it with the class.
KRoutineEnvelop *RoutineDeclaration::File(std::unique_ptr<KScriptParsedType> *resultType) {
    KScriptParsedType *result = resultType != nullptr ? resultType->get() : nullptr;
    std::unique_ptr<R> made(NewRoutine(&engine, reader.LastToken, kind, &owner, result));
    KRoutineEnvelop *entry = FileEntry(owner, kind, access, made.get(), reader.Diagnostics());
    routine = made.release();
    if (result != nullptr) resultType->release();  // the routine's result parameter holds it
    return entry;
}

// "library "name" method "name";": the routine is a method of a native library, which has no body.
// Libraries named alike share one item; every method gets an item of its own. A library is a file
// beside the program, so its name holds no directory: a '/' would let the name reach any file.
void RoutineDeclaration::ReadLibraryClause() {
    const KQuotedName quoted = ReadQuotedName(LibraryNameUnfinished);
    const KScriptLexeme &library = quoted.Text;
    if (std::find(library.Begin.Pointer, library.End.Pointer, u'/') != library.End.Pointer)
        reader.Diagnostics().ReportErrorAt(InternationalMessage(MessageLibraryNameWithDirectory, LexemeText(library)),
                                           quoted.Literal);
    int libraryIndex = engine.Libraries.IndexOf(library);
    if (libraryIndex < 0) {
        libraryIndex = engine.Libraries.Count();
        KLibraryItem item;
        item.Name = library;
        engine.Libraries.Add(item);
    }
    if (!reader.MatchKeyword(RowMethod)) reader.ReportExpectedKeyword(RowMethod);
    KLibraryMethodItem method;
    method.LibraryIndex = libraryIndex;
    method.Name = ReadQuotedName(LibraryMethodNameUnfinished).Text;
    routine->NativeMarker = R::NativeLibrary;
    routine->LibraryIndex = engine.LibrariesMethods.Count();
    engine.LibrariesMethods.Add(method);
    if (!reader.MatchLiteral(Semicolon, true)) reader.ReportExpected(Semicolon);
}

// A name between double quotes, taken as written (line ends included, no escapes).
RoutineDeclaration::KQuotedName RoutineDeclaration::ReadQuotedName(const char16_t *unterminated) {
    if (!reader.MatchLiteral(Quote, true)) reader.ReportExpected(Quote);
    const KSourcePosition opening = reader.LastToken.Begin;
    if (!reader.ScanToChar(u'"')) reader.ReportErrorAtToken(UString(unterminated));
    return {reader.LastToken, {opening, reader.Position}};
}

void RoutineDeclaration::ApplyKindRules(int operatorId) {
    switch (kind) {
    case R::DeclareConstructor:
        if (IsLibraryMethod()) ReportAtRoutine(FillText(LibraryConstructor, RoutineSignatureText(*routine, true)));
        if (reader.MatchLiteral(Colon, false)) ReadInitialisers();
        break;
    case R::DeclareStatic:
        RecordStartupCandidate();
        break;
    case R::DeclareVirtual:
        if (IsLibraryMethod()) ReportAtRoutine(FillText(LibraryVirtualMethod, RoutineSignatureText(*routine, true)));
        // Only a private word written out is refused; without an access word the entry is private.
        if (access == KScriptClass::AccessPrivate)
            ReportAtRoutine(
                FillText(PrivateVirtualMethod, RoutineSignatureText(*routine, true), KeywordText(RowPrivate)));
        break;
    case R::DeclareOperator:
        CheckOperatorParameters(operatorId);
        break;
    case R::DeclareCast:
        if (DeclaredParameterCount() != 1) ReportAtRoutine(UString(CastParameterCount));
        break;
    default:
        break;
    }
}

// An operator with a twin (prefix and infix "-") takes one or two operands, a prefix operator one,
// every other operator two.
void RoutineDeclaration::CheckOperatorParameters(int operatorId) {
    const KExpOperation &row = engine.ExpressionEngine->Operation(operatorId);
    const int count = DeclaredParameterCount();
    const char16_t *rule;
    bool allowed;
    if (row.Twin != OpNone) {
        allowed = count == 1 || count == 2;
        rule = OperatorTakesOneOrTwo;
    } else if (row.Kind == KExpOperation::KindPrefix) {
        allowed = count == 1;
        rule = OperatorTakesOne;
    } else {
        allowed = count == 2;
        rule = OperatorTakesTwo;
    }
    if (allowed) return;
    ReportAtRoutine(FillText(OperatorParameterCount, UString(row.Symbol != nullptr ? row.Symbol : u""), UString(rule)));
}

// ": Parent(arguments), Other(arguments) {": each initialiser becomes a statement of the body, made
// here before the body's "{", which is left for the body reader.
void RoutineDeclaration::ReadInitialisers() {
    routine->Body = new KScriptObjBlock(EmptyLexeme, routine, *routine);
    for (;;) {
        auto initialiser = std::make_unique<Exp>();
        initialiser->VisibleLocals = routine->Locals.Count();
        initialiser->InitialiserForm = Exp::InitialiserArguments;
        initialiser->Target.Kind = Exp::KTarget::ParentClass;
        initialiser->ValueDiscarded = true;
        Exp *slot = initialiser.get();
        routine->Body->AddChild(slot);
        initialiser.release();

        reader.SkipBlanks();
        reader.LastToken = {reader.Position, reader.Position};
        KExpressionEngine::KParseRequest request;
        request.EndSet = &SetCommaOpenBrace;
        request.Reader = &reader;
        request.Holder = &slot;
        const char16_t *word = ParseExpression(*engine.ExpressionEngine, &request);
        if (word == Comma) continue;
        if (word == OpenBrace) reader.Position = reader.LastToken.Begin;
        return;
    }
}

// A static method named like a start name with exactly one declared parameter may be the start
// procedure; the start-up code chooses among the candidates.
void RoutineDeclaration::RecordStartupCandidate() {
    if (engine.StartupNames == nullptr) return;
    const int declared = DeclaredParameterCount();
    for (const UString &name : *engine.StartupNames) {
        if (!SameText(routine->Name, name) || declared != 1) continue;
        engine.StartupCandidates.Add(routine);
        return;
    }
}
}  // namespace

KRoutineEnvelop *DeclareRoutine(KScriptEngine *engine, int kind, KScriptClass *owner, int access,
                                std::unique_ptr<KScriptParsedType> &resultType, int operatorId) {
    return RoutineDeclaration(*engine, kind, *owner, access).Run(&resultType, operatorId);
}

KRoutineEnvelop *DeclareRoutine(KScriptEngine *engine, int kind, KScriptClass *owner, int access) {
    if (kind == R::DeclareImplicitConstructor || kind == R::DeclareImplicitDestructor)
        return DeclareImplicit(*engine, kind, *owner, access);
    return RoutineDeclaration(*engine, kind, *owner, access).Run(nullptr, OpNone);
}
