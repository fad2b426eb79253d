/*
 * Builds class models by hand and runs pass 1 over them. The factory methods file each new type,
 * event or routine with its owner, while Parents and Part attach parsed type names that are still
 * to be resolved. Range and Parse keep their texts in one deque that the lexemes point into, and
 * Parse also feeds the shared reader. Pass1 then walks Root, and Failure turns the messages of a
 * run that ends in a parse error into text.
 */
#include "CompletionTestSupport.h"

#include "core/Kexceptions.h"
#include "semantics/ClassWalker.h"

CompletionTest::CompletionTest() {
    InitInternationalMessages();
    Register(1);
    engine.Code = &code;
}

// The body runs before the members are destroyed, so the walk still finds the engine, the reader
// and the kept texts alive.
CompletionTest::~CompletionTest() {
    if (engine.RootNamespace != nullptr)
        ForEachClass(&engine, engine.RootNamespace.get(), true,
                     [](KScriptEngine *, KScriptClass *type) { type->ReleaseParsedTypes(); });
}

KScriptLexeme CompletionTest::Range(const std::u16string &text, int source) {
    // Appending to a deque leaves the earlier strings where they are, so pointers in older lexemes
    // stay valid. A vector could move them when it grows.
    const std::u16string &kept = texts.emplace_back(text);
    const int length = int(kept.size());
    // The end is one past the last character and columns start at 1: "Abc" runs from column 1 to
    // column 4.
    return {{kept.c_str(), source, 1, 1}, {kept.c_str() + length, source, 1, 1 + length}};
}

KScriptParsedType *CompletionTest::Parse(const std::u16string &text, int source) {
    const std::u16string &kept = texts.emplace_back(text);
    code.SetText(kept.c_str(), int(kept.size()), source);
    auto *parsed = new KScriptParsedType();
    // This records a failure without leaving the method, so the caller still gets the object.
    if (!code.ParseTypeName(*parsed, false, false)) ADD_FAILURE() << "not a type name";
    return parsed;
}

KScriptNamespace *CompletionTest::Namespace(const std::u16string &name, KScriptNamespace *scope) {
    if (scope == nullptr) scope = &Root();
    auto *space = new KScriptNamespace(Range(name), scope, UString(name.c_str()));
    scope->AddChild(space);
    return space;
}

namespace {
// An entry of a member list, public and accessible.
template <class Envelop> Envelop Public() {
    Envelop entry;
    entry.Access = KScriptClass::AccessPublic;
    entry.Flags = KScriptClass::EnvelopAccessible;
    return entry;
}

void AddToScope(KScriptClass *type, KScriptNamed *scope) {
    if (scope->ObjectKind == KindNamespace) {
        scope->AddChild(type);
        return;
    }
    // A scope that is not a namespace is taken to be a class without a check, so no other kind may
    // be passed.
    auto *outer = static_cast<KScriptClass *>(scope);
    auto entry = Public<KScriptClass::KClassEnvelop>();
    entry.Class = type;
    entry.DeclaringClass = outer;
    outer->Classes.Add(entry);
}
}  // namespace

KScriptClass *CompletionTest::Class(const std::u16string &name, KScriptNamed *scope, bool isStruct) {
    if (scope == nullptr) scope = &Root();
    auto *type = new KScriptClass(Range(name), scope, isStruct, false);
    // The root object class in row 0 also tells Parents that no parent has been set yet.
    type->Rttis[0].Parent = engine.ClassObject;
    AddToScope(type, scope);
    return type;
}

KScriptEnum *CompletionTest::Enum(const std::u16string &name, KScriptNamed *scope) {
    if (scope == nullptr) scope = &Root();
    auto *type = new KScriptEnum(Range(name), scope, engine.ClassObject);
    if (scope->ObjectKind == KindNamespace) {
        scope->AddChild(type);
    } else {
        auto *outer = static_cast<KScriptClass *>(scope);
        auto entry = Public<KScriptClass::KEnumEnvelop>();
        entry.Enum = type;
        entry.HolderClass = outer;
        entry.OwnerClass = outer;
        outer->Enums.Add(entry);
    }
    return type;
}

KScriptEvent *CompletionTest::Event(const std::u16string &name, KScriptClass *owner) {
    auto *event = new KScriptEvent(Range(name), owner);
    auto entry = Public<KScriptClass::KEventEnvelop>();
    entry.Event = event;
    entry.DeclaringClass = owner;
    owner->Events.Add(entry);
    return event;
}

KScriptObjRoutine *CompletionTest::Routine(KScriptClass *owner, int kind, const std::u16string &name,
                                           KScriptObj *resultType) {
    code.LastToken = Range(name);
    auto entry = Public<KScriptClass::KRoutineEnvelop>();
    entry.Routine = NewRoutine(&engine, code.LastToken, kind, owner, resultType);
    // The list is chosen by the flag on the finished routine, not by comparing the kind, so
    // whichever kind yields a static routine is filed as one.
    const bool isStatic = (entry.Routine->Flags & KScriptObjRoutine::FlagStatic) != 0;
    (isStatic ? owner->StaticRoutines : owner->Routines).Add(entry);
    return entry.Routine;
}

void CompletionTest::Parents(KScriptClass *type, std::initializer_list<std::u16string> names, int firstSource) {
    int source = firstSource;
    for (const std::u16string &name : names) {
        KScriptParsedType *parsed = Parse(name, source++);
        // The first name replaces the root object class in row 0, and later names get rows of
        // their own. For two names with firstSource 1, the first is read with source 1 into row 0
        // and the second with source 2 into row 1. A second call only appends, since row 0 no
        // longer holds the root object class.
        if (type->Rttis[0].Parent == engine.ClassObject) {
            type->Rttis[0].Parent = parsed;
            type->Rttis[0].Position = *parsed->First();
            continue;
        }
        KScriptClass::KRtti row;
        row.Parent = parsed;
        row.Position = *parsed->First();
        row.OwningClass = type;
        type->Rttis.Add(static_cast<KScriptClass::KRtti &&>(row));
    }
}

void CompletionTest::Part(KScriptClass *type, const KScriptLexeme &position, std::initializer_list<std::u16string> names,
                          int firstSource) {
    KScriptClass::KPartial part;
    part.Position = position;
    int source = firstSource;
    for (const std::u16string &name : names) {
        KScriptParsedType *parsed = Parse(name, source++);
        part.Ancestors.Add(KScriptClass::KPartialAncestor{*parsed->First(), parsed});
    }
    // The part is handed over as an rvalue and must not be used after this line.
    type->Partials.Add(static_cast<KScriptClass::KPartial &&>(part));
    type->Flags |= KScriptClass::FlagPartial;
}

std::u16string CompletionTest::Failure(const std::function<void()> &action) {
    // Messages stored earlier are left out: with 2 before the action and 5 after it, only indexes
    // 2 to 4 are reported.
    const int before = messages.Count();
    try {
        action();
        // A text of its own makes the caller's comparison fail visibly. Exceptions other than a
        // parse error pass through to the test.
        return u"<no failure>";
    } catch (const KScriptParseError &) {
    }
    std::u16string lines;
    for (int i = before; i < messages.Count(); ++i) {
        const KStoredMessage &message = messages[i];
        if (!lines.empty()) lines += u"\n";
        if (message.Kind == KStoredMessage::Info) lines += u"info: ";
        const std::string source = std::to_string(message.Lexeme.Begin.Source);
        lines += Text(message.Text) + u"@" + std::u16string(source.begin(), source.end());
    }
    return lines;
}

void CompletionTest::Pass1() { ForEachClass(&engine, engine.RootNamespace.get(), false, CompleteClassPass); }

int OwnOperatorCount(const KScriptClass &type, const std::u16string &sign) {
    int count = 0;
    // The list may hold entries declared by another class, so the name alone is not enough: two
    // own "+" entries beside one declared elsewhere give 2.
    for (const KScriptClass::KRoutineEnvelop &entry : type.StaticRoutines)
        if (entry.DeclaringClass() == &type && Text(entry.Routine->Name) == sign) ++count;
    return count;
}
