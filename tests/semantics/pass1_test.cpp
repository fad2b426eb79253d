// Pass 1 over declared sources (Pass1TestSupport.h): each case gives the messages with their line
// and column.
#include "Pass1TestSupport.h"

#include "core/Localization.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "support/UText.h"

namespace {

// Each source is compiled by itself and the whole message text is compared, so an extra, missing
// or reordered message fails too; "pass 1 done" is the text expected when nothing is reported.
// Lines and columns count from 1, and columns count characters, not UTF-8 bytes: in "класс B : A"
// the parent stands at column 11. A repeated parent is reported at its second mention, column 14
// in "класс B : A, A".
TEST_F(Pass1Test, ParentErrorsAtTheirNames) {
    const struct {
        const char *Source;
        std::u16string Expected;
    } cases[] = {
        {"класс A : B { }\nкласс B : A { }", u"(2, 11): Циклическая зависимость включающая классы 'A' и 'B' (A, B)"},
        {"класс A : A { }", u"(1, 11): Циклическая зависимость включающая классы 'A' и 'A' (A)"},
        {"класс A { }\nкласс B : A, A { }", u"(2, 14): Дубликат 'A' в списке родительских классов"},
        {"структура S { }\nкласс K : S { }", u"(2, 11): Структуры не могут участвовать в наследовании"},
        {"класс A { }\nструктура S : A { }", u"(2, 15): Структуры не могут участвовать в наследовании"},
        {"перечисление Color { Red }\nкласс K : Color { }", u"(2, 11): Ожидается имя родительского класса"},
        {"пространство N { }\nкласс K : N { }", u"(2, 11): Незавершенное имя прерванное на пространстве 'N'"},
        {"класс A { }\nкласс B { }\nсоставной класс P : A, B { }\nсоставной класс P : B, A { }",
         u"(4, 21): Различающийся список родительских классов в определении составного класса 'P'\n"
         u"(3, 17): Различающийся список родительских классов в определении составного класса 'P'"},
        {"класс A { }\nкласс C : объект, A { }",
         u"(2, 11): Класс 'объект' не может быть указан вместе с другими родительскими классами"},
        {"класс K : Missing { }", u"(1, 11): Unknown type 'Missing'"},
        {"класс K : глобальные { }", u"(1, 11): '.' is expected"},
        {"класс K : пусто { }", u"(1, 11): Недопустимое использование класса 'пусто'"},
        {"составной класс P { }\nсоставной класс P { }", u"pass 1 done"},
        {"class Money { public static bool operator ==(Money a, Money b) { }\n"
         "public static bool operator !=(Money a, Money b) { } }",
         u"pass 1 done"},
    };
    for (const auto &test : cases) {
        // The expectation below is shared by all rows, so the trace is what tells which source
        // failed.
        SCOPED_TRACE(test.Source);
        EXPECT_EQ(Compile(test.Source), test.Expected);
    }
    // The table expects the English text for this same source, so the switch to Russian has to
    // come after the loop.
    MessageLanguage = 0;
    EXPECT_EQ(Compile("класс K : Missing { }"), u"(1, 11): Неизвестный тип 'Missing'");
}

// A chain of parents far deeper than any program needs ends with the nesting message at the class
// reached, long before the stack would run out.
TEST_F(Pass1Test, AnInheritanceChainDeeperThanTheNestingGuardEndsWithAMessage) {
    std::string source;
    const int depth = 1000;
    for (int i = 0; i < depth; ++i) source += "class A" + std::to_string(i) + " : A" + std::to_string(i + 1) + " { }\n";
    // The last class has no parent but must exist, or A999 would name an unknown type.
    source += "class A" + std::to_string(depth) + " { }\n";
    EXPECT_EQ(Compile(source), u"(256, 7): Constructs are nested too deeply (at most 256 levels)");
}

// An event's parent is the framework's List<Service.EventHandler> even where a List and a Service of
// the user's stand next to the event.
TEST_F(Pass1Test, AnEventsParentIsRootsListWhateverStandsNextToTheEvent) {
    bool fromRootsList = false;
    std::u16string parentText;
    // The callback has to be set before Compile runs. It copies out a flag and a text, so no
    // pointer into the engine is kept for the checks afterwards.
    inspect = [&](KScriptEngine &engine) {
        const KScriptClass *parent = nullptr;
        const KScriptClass *rootList = nullptr;
        for (KScriptNamed *member : engine.RootNamespace->Members) {
            if (member != nullptr && Text(member->Name) == u"List") rootList = static_cast<KScriptClass *>(member);
            if (member == nullptr || Text(member->Name) != u"Shop") continue;
            for (KScriptNamed *type : static_cast<KScriptNamespace *>(member)->Members)
                if (auto *cart = dynamic_cast<KScriptClass *>(type); cart != nullptr && cart->Events.Count() == 1)
                    parent = dynamic_cast<const KScriptClass *>(cart->Events[0].Event->Rttis[0].Parent);
        }
        // With no parent found, the flag stays false and the text empty, so the expectations below
        // fail without a null pointer being followed.
        if (parent == nullptr) return;
        // The origin is compared by identity, since Shop has a List of the same name. The null
        // test keeps a missing origin from matching a root List that was not found.
        fromRootsList = parent->TemplateOrigin != nullptr && parent->TemplateOrigin == rootList;
        parentText = Text(parent->GetText());
    };
    EXPECT_EQ(Compile("class List<T> { }\nnamespace Service { class EventHandler { } }\n"
                      "namespace Shop { class List { } class Service { } class Cart { event Changed(); } }"),
              u"pass 1 done");
    EXPECT_TRUE(fromRootsList);
    // The expected text is 26 characters long; only this prefix is compared, whatever follows it.
    EXPECT_EQ(parentText.substr(0, 26), u"List<Service.EventHandler>");
}

}  // namespace
