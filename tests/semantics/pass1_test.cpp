// Pass 1 over declared sources: a compile whose step table holds the built-in classes, the
// declaration parser, the walk with CompleteClassPass and the release walk. The walk ends with a
// placeholder failure for the completion steps that are not built yet, so the release walk frees
// whatever stays unresolved. Each case gives the messages with their line and column.
#include <string>

#include <gtest/gtest.h>

#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompileSteps.h"
#include "driver/ScriptEngine.h"
#include "model/ScriptNamespace.h"
#include "parser/Declarations.h"
#include "parser/Diagnostics.h"
#include "parser/KeywordTable.h"
#include "parser/Sources.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/ClassCompletion.h"
#include "semantics/ClassWalker.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

const char16_t *const Pass1Placeholder = u"pass 1 ends before the member types";

class Pass1Test : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        savedLanguage = MessageLanguage;
        MessageLanguage = 1;
        steps.Set(KCompileStep::BuiltinClasses, [](KScriptEngine &engine) {
            RegisterBuiltinClasses(&engine, engine.RootNamespace.get());
        });
        steps.Set(KCompileStep::Declarations, [](KScriptEngine &engine) {
            ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0);
        });
        steps.Set(KCompileStep::CompleteClasses, [](KScriptEngine &engine) {
            ForEachClass(&engine, engine.RootNamespace.get(), false, CompleteClassPass);
            throw EKInternalError(UString(Pass1Placeholder));
        });
        steps.Set(KCompileStep::ReleaseTypes, [](KScriptEngine &engine) {
            ForEachClass(&engine, engine.RootNamespace.get(), true,
                         [](KScriptEngine *, KScriptClass *type) { type->ReleaseParsedTypes(); });
        });
    }
    void TearDown() override { MessageLanguage = savedLanguage; }

    // Compiles `source` as a.tovic after an empty framework: "(line, column): text" per message,
    // or "pass 1 done" when every class was walked.
    std::u16string Compile(const std::string &source) {
        KTempDirectory dir;
        KSources sources;
        dir.Write("tovicframework.tovic", std::string());
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", std::string())));
        sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
        KListObjects<UString, int> startNames;
        KScriptEngine engine;
        try {
            engine.Compile(&sources, &startNames, steps);
        } catch (const KScriptParseError &) {
        } catch (const EKInternalError &error) {
            if (std::string(error.what()) != "pass 1 ends before the member types") return u"internal error";
            return sources.Messages().Count() == 0 ? u"pass 1 done" : u"messages without an error";
        }
        std::u16string lines;
        for (const KCode::KStoredMessage &message : sources.Messages()) {
            const std::string place = "(" + std::to_string(message.Lexeme.Begin.Line) + ", " +
                                      std::to_string(message.Lexeme.Begin.Column) + "): ";
            if (!lines.empty()) lines += u"\n";
            lines += std::u16string(place.begin(), place.end()) + Text(message.Text);
        }
        return lines;
    }

    KCompileSteps steps;
    int savedLanguage = 0;
};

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
        SCOPED_TRACE(test.Source);
        EXPECT_EQ(Compile(test.Source), test.Expected);
    }
    MessageLanguage = 0;
    EXPECT_EQ(Compile("класс K : Missing { }"), u"(1, 11): Неизвестный тип 'Missing'");
}

// A chain of parents far deeper than any program needs ends with the nesting message at the class
// reached, long before the stack would run out.
TEST_F(Pass1Test, AnInheritanceChainDeeperThanTheNestingGuardEndsWithAMessage) {
    std::string source;
    const int depth = 1000;
    for (int i = 0; i < depth; ++i) source += "class A" + std::to_string(i) + " : A" + std::to_string(i + 1) + " { }\n";
    source += "class A" + std::to_string(depth) + " { }\n";
    EXPECT_EQ(Compile(source),
              u"(256, 7): Слишком глубокая вложенность конструкций (допускается не более 256 уровней)");
}

}  // namespace
