/*
 * Builds a small script engine for each test, feeds it one source text at a time and turns the
 * outcome into a short string to compare. The fixture's constructor wires the engine to the
 * reader, parse state and message store it shares with the tests. Read loads a text, Body and
 * Declare run the parser on it, and a parse error caught there comes back as the first stored
 * message. StatementText walks a finished body recursively: its helpers call it back for nested
 * statements.
 */
#include "RoutineTestSupport.h"

#include "model/ParsedType.h"
#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"
#include "parser/RoutineDeclaration.h"

namespace {
// The downcast is unchecked, so callers pass an expression slot or a node already known to be
// KindParsedExp. An absent expression gives an empty text, so a loop with no header parts prints
// as "for(;;)".
std::string Expression(const KScriptObj *expression) {
    return expression != nullptr ? ItemsText(static_cast<const KScriptParsedType &>(*expression)) : std::string();
}

std::string Statements(const KScriptObjBlock &block) {
    std::string text = "{";
    for (int i = 0; i < block.Statements.Count(); ++i) {
        if (i != 0) text += "; ";
        text += StatementText(block.Statements[i]);
    }
    return text + "}";
}

std::string IfText(const KScriptObjIf &first) {
    std::string text;
    // An elif is a further link of this chain, not an if nested in an else: two links print as
    // "if(a) x elif(b) y", and an else follows the link that holds it.
    for (const KScriptObjIf *link = &first; link != nullptr; link = link->NextCondition.get()) {
        text += (link == &first ? "if(" : " elif(") + Expression(link->Condition.get()) + ") " +
                StatementText(link->Then.get());
        if (link->ElsePart) text += " else " + StatementText(link->ElsePart->Statement.get());
    }
    return text;
}

std::string TryText(const KScriptObjTry &attempt) {
    std::string text = "try" + Statements(attempt);
    for (const KScriptObjException *part = attempt.FirstHandler.get(); part != nullptr; part = part->NextHandler.get())
        text += " exception" + Statements(*part);
    if (attempt.Finally) text += " finally" + Statements(*attempt.Finally);
    return text;
}
}  // namespace

std::string StatementText(const KScriptObj *statement) {
    if (statement == nullptr) return "-";
    switch (statement->ObjectKind) {
    case KindBlock:
        return Statements(static_cast<const KScriptObjBlock &>(*statement));
    case KindIf:
        return IfText(static_cast<const KScriptObjIf &>(*statement));
    case KindFor: {
        const auto &loop = static_cast<const KScriptObjFor &>(*statement);
        return "for(" + Expression(loop.Init.get()) + ";" + Expression(loop.Condition.get()) + ";" +
               Expression(loop.Step.get()) + ") " + StatementText(loop.Body.get());
    }
    case KindReturn: {
        const auto &value = static_cast<const KScriptObjReturn &>(*statement).Expression;
        return value ? "return(" + Expression(value.get()) + ")" : "return";
    }
    case KindThrow: {
        const auto &value = static_cast<const KScriptObjThrow &>(*statement).Expression;
        return value ? "throw(" + Expression(value.get()) + ")" : "throw";
    }
    case KindBreak:
        return "break";
    case KindContinue:
        return "continue";
    case KindTry:
        return TryText(static_cast<const KScriptObjTry &>(*statement));
    case KindParsedExp:
        return Expression(statement);
    default:
        // An unhandled kind prints its number, so an unexpected node shows up in the comparison
        // instead of disappearing.
        return "?" + std::to_string(statement->ObjectKind);
    }
}

RoutineParseTest::RoutineParseTest() {
    // The serial counter is shared by all classes, so it restarts here to keep one test's numbers
    // independent of the tests run before it.
    KScriptClass::ResetSerials();
    engine.Code = &code;
    engine.Diagnostics = &code.Diagnostics();
    engine.Parse = &parse;
    engine.Completion = &completion;
    // The root namespace has to exist before the object class and K, which are both constructed
    // with it.
    CreateRootNamespaces(engine);
    MakeOperatorTable(engine);
    object = KScriptClass::ConstructBuiltinReference(u"object", engine.RootNamespace.get(), nullptr);
    engine.ClassObject = object;
    // The name tokens point into this array, so it is static and outlives the constructor. Each
    // token holds text, source, line and column; the end token stands one past the name, at column
    // 2 for "K".
    static const char16_t kName[] = u"K";
    k = new KScriptClass({{kName, 0, 1, 1}, {kName + 1, 0, 1, 2}}, engine.RootNamespace.get(), false, false);
    engine.RootNamespace->AddChild(k);
}

// The classes keep their parsed types until pass 1 resolves them; no pass runs here.
RoutineParseTest::~RoutineParseTest() {
    // The list can hold empty slots and members of other kinds, so both are ruled out before the
    // cast.
    for (KScriptNamed *member : engine.RootNamespace->Members)
        if (member != nullptr && member->ObjectKind == KindClass)
            static_cast<KScriptClass *>(member)->ReleaseParsedTypes();
}

KCode &RoutineParseTest::Read(const std::u16string &source) {
    // A list never moves its elements, so pointers into earlier texts stay valid when another one
    // is added.
    const std::u16string &text = texts.emplace_back(source);
    messages.Clear();
    code.SetText(text.c_str(), int(text.size()), 0);
    return code;
}

std::string RoutineParseTest::Body(const std::u16string &source, bool function) {
    static const char16_t name[] = u"Run";
    KScriptParsedType *result = function ? new KScriptParsedType() : nullptr;
    // The name is made up, not read from the source: "Run" spans columns 1 to 4, end exclusive. A
    // non-null result type makes the routine a function, a null one a procedure.
    routine = NewRoutine({{name, 0, 1, 1}, {name + 3, 0, 1, 4}}, object, KScriptObjRoutine::DeclareStatic, k, result);
    KScriptClass::KRoutineEnvelop entry;
    entry.Routine = routine;
    k->StaticRoutines.Add(entry);
    Read(source);
    try {
        ParseRoutineBody(&engine, routine);
    } catch (const KScriptParseError &) {
        return Error();
    }
    return StatementText(routine->Body);
}

std::string RoutineDeclarationTest::Declare(const std::u16string &source, Header header) {
    KCode &reader = Read(source);
    entry = nullptr;
    parse.ParsedType.reset();  // what an earlier failure left, as the engine would release it
    KScriptClass *owner = header.owner != nullptr ? header.owner : k;
    try {
        if (header.result) {
            parse.ParsedType = std::make_unique<KScriptParsedType>();
            reader.ParseTypeName(*parse.ParsedType, true, true);
        }
        if (header.kind == KScriptObjRoutine::DeclareOperator)
            engine.ExpressionEngine->MatchOperation(reader);
        else if (header.kind == KScriptObjRoutine::DeclareDestructor && reader.MatchLiteral(u"~", true))
            reader.ReadIdentifier(true, true);  // the name token covers "~" and the name
        else if (header.kind != KScriptObjRoutine::DeclareCast)
            reader.ReadIdentifier(true, false);
        if (!reader.MatchLiteral(u"(", false)) reader.ReportExpected(u"(");
        entry = header.result
                    ? DeclareRoutine(&engine, header.kind, owner, header.access, parse.ParsedType, header.operatorId)
                    : DeclareRoutine(&engine, header.kind, owner, header.access);
        // A declared result type must have been taken over by the routine, leaving the holder
        // null; without a result it was already reset above.
        EXPECT_EQ(parse.ParsedType, nullptr);
    } catch (const KScriptParseError &) {
        return Error();
    }
    return "";
}
