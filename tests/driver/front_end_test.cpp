// The front end through the built `tovic`: a compile reads the declarations, completes every class,
// chooses the start procedure and walks pass 2; a source error ends it with the stored diagnostics
// and exit 255, a correct program compiles.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

// Runs the compiler as a process on small sources and compares what it prints and its exit code
// with fixed expectations. Most tests go through Compile, which writes the source into the
// fixture's scratch directory and then starts the compiler there; the listing test makes those two
// steps itself because it needs an extra option. The directory is the only state shared between
// runs, and GoogleTest builds a new fixture for each test, so files carry over between the runs of
// one test but not between tests. Failing compiles are compared by their whole console text, so an
// additional, missing or moved diagnostic breaks a test.
class FrontEnd : public ::testing::Test {
protected:
    // Compiles `source` as a.tovic with the messages in the language; what the console shows.
    KProcessResult Compile(const std::string &source, KTestLanguage language = English) {
        // The file must be written before the run and is replaced by each call, so a table of
        // cases can reuse one name. The expected diagnostics contain this same name.
        dir.Write("a.tovic", source);
        // A language option is passed on every call, so the expected texts do not depend on the
        // compiler's default. Any value other than English selects Russian.
        return RunTovic(dir, {"-NoShowVer", language == English ? "-EnglishMessages" : "-RussianMessages", "a.tovic"});
    }

    KTempDirectory dir;
};

TEST_F(FrontEnd, ACorrectProgramRunsThroughPassOne) {
    // Several programs use a class before its declaration: D2 overrides F with the return type
    // Other, whose parent Base is known only from the last line. In the third, T holds an S by
    // value while S merely takes a T as a parameter, which is not a layout cycle; compare the
    // struct S containing an S in the error table below.
    const char *const programs[] = {
        "class Base { public virtual Base F() { } }\n"
        "class Derived : Base { public override Derived F() { } }\n"
        "class D2 : Base { public override Other F() { } }\n"
        "class Other : Base { }\n",
        "class Left { public virtual g() { } }\n"
        "class Right { public virtual g() { } }\n"
        "class Both : Left, Right { public override g() { } }\n",
        "struct T { S s; int b; }\n"
        "struct S { int a; P(T t) { } }\n",
        // the framework declares List<T> and Service.EventHandler, the parent of every event
        "class G<T> { event Changed(); int n = 5; }\n"
        "class User { G<int> a; G<bool> b; }\n",
    };
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        // The start procedure is put in front because these programs have none, and without it a
        // correct program would still end with an error. The line shift it causes is harmless,
        // since no positions are expected here.
        const KProcessResult result = Compile(std::string(StartProgram) + program);
        EXPECT_TRUE(IsSuccessfulCompile(result.Out)) << result.Out;
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Err, "");
    }
    // without a start procedure the compile ends before pass 2, at the end of the last source
    const KProcessResult result = Compile("");
    EXPECT_EQ(result.Out, "[Error] a.tovic (1, 1): There is no starting point\n");
    EXPECT_EQ(result.ExitCode, 255);
}

TEST_F(FrontEnd, SourceErrorsArePrintedWithTheirPositions) {
    // Columns count characters from 1, not bytes: in the second line of the A and B cycle, "класс
    // B : " takes ten characters, so the parent A stands at 11, although its UTF-8 byte column
    // would be 16. A diagnostic about something not written in the source has no position, such as
    // the built-in class 'int' or the constructor that Derived inherits a conflict with but never
    // declares. Some messages are expected in Russian even with English selected, while modifiers
    // quoted in them stay English.
    const struct {
        const char *Source;
        std::string Out;
    } cases[] = {
        // the declaration parser
        {"class Shape;\n", "[Error] a.tovic (1, 12): ': {' is expected\n"},
        {"class Cart { count() { } int count; }\n",
         "[Error] a.tovic (1, 30): Cannot declare field 'count', method is already declared \n"
         "[Info] a.tovic (1, 14): Previous method name 'count'\n"},
        {"enum int { A }\n", "[Error] a.tovic (1, 6): Cannot declare enum 'int', class is already declared \n"
                             "[Info] Previous class name 'int'\n"},
        // parents and names
        {"класс A : B { }\nкласс B : A { }\n",
         "[Error] a.tovic (2, 11): Циклическая зависимость включающая классы 'A' и 'B' (A, B)\n"},
        {"класс K : Missing { }\n", "[Error] a.tovic (1, 11): Unknown type 'Missing'\n"},
        // member types, duplicate signatures, layout
        {"class K { int<double> x; }\n",
         "[Error] a.tovic (1, 14): Параметры не могут применяться к объекту необобщенного класса 'целочисленное'\n"},
        {"class Outer { class Inner { } }\nclass C : Outer.Inner { }\n",
         "[Error] a.tovic (2, 17): Закрытый класс 'Outer.Inner' недоступен\n"
         "[Info] a.tovic (1, 21): Класс 'Outer.Inner' объявлен закрытым\n"},
        {"class K\n{\n    f(int a) { }\n    f(int b) { }\n}\n",
         "[Error] a.tovic (3, 5): 'K.f(целочисленное)' already exists\n[Info] a.tovic (4, 5): 'K.f(целочисленное)'\n"},
        {"структура S { S s; }\n",
         "[Error] a.tovic (1, 17): Циклическая зависимость включающая классы 'S' и 'S' (S)\n"},
        // hiding
        {"class Base { f(int a) { } }\nclass Derived : Base { f(string a) { } }\n",
         "[Error] a.tovic (2, 24): Class member 'Derived.f(строка)' hides 'Base.f(целочисленное)', use keyword "
         "hide\n"},
        {"class Base { Derived() { } }\nclass Derived : Base { }\n",
         "[Error] Class member 'Derived.Derived()' hides 'Base.Derived()', use keyword hide\n"},
        {"class Base { class Changed { } }\nclass Derived : Base { Changed() { } }\n",
         "[Error] a.tovic (2, 24): Class member 'Derived.Changed()' hides 'Base.Changed', use keyword hide\n"},
        // overrides
        {"класс A\n{\n    замещающие f() { }\n}\n",
         "[Error] a.tovic (3, 16): Для процедуры 'A.f()' с модификатором 'override' отсутствует соответствующая "
         "процедура с модификатором 'virtual' в родительском классе\n"},
        {"класс A { виртуальные f() { } }\nкласс B : A { виртуальные f() { } }\n",
         "[Error] a.tovic (2, 27): Для замещения родительской, процедура 'B.f()' должна быть объявлена с "
         "модификатором 'override'\n"},
        {"класс A { открытые виртуальные f() { } }\nкласс B : A { защищенные замещающие f() { } }\n",
         "[Error] a.tovic (2, 37): Нельзя переопределить изоляцию замещающей процедуры 'B.f()', необходима "
         "изоляция 'public'\n"},
        {"class A { virtual f() { } }\nclass B : A { override int f() { } }\n",
         "[Error] a.tovic (2, 28): Виртуальная процедура 'A.f()' замещается функцией 'целочисленное B.f()', а не "
         "процедурой\n"},
        {"class A { public virtual object Get() { } }\nclass B : A { public override double Get() { } }\n",
         "[Error] a.tovic (2, 38): функция 'объект A.Get()' замещается функцией 'вещественное B.Get()' с "
         "несовместимый типом возвращаемого значения\n"},
        {"class Pet { }\nclass Animal { }\nclass Dog : Pet, Animal { }\n"
         "class A { public virtual Animal Pick() { } }\nclass B : A { public override Dog Pick() { } }\n",
         "[Error] a.tovic (5, 35): функция 'Animal A.Pick()' замещается функцией 'Dog B.Pick()' с несовместимый "
         "типом возвращаемого значения\n"},
        {"class A { virtual Draw() { } }\nclass B : A { protected override Draw() { } }\n",
         "[Error] a.tovic (2, 34): Нельзя переопределить изоляцию замещающей процедуры 'B.Draw()', необходима "
         "изоляция 'private'\n"},
    };
    // The override cases also fix two less obvious rules. Dog has Animal as its second parent, and
    // is still refused as a return type in place of Animal. Draw in class A has no isolation
    // keyword and counts as private, so a protected override of it is refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        // No start procedure is added here. The expected texts have no line about a missing
        // starting point, which shows that source errors end the compile before that choice is
        // made.
        const KProcessResult result = Compile(c.Source);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.ExitCode, 255);
        EXPECT_EQ(result.Err, "");
    }
}

TEST_F(FrontEnd, RussianMessagesNameTheRussianKeywords) {
    // The same source as the first override case above, so the position (3, 16) stays: four
    // spaces, a ten-letter modifier and a space come before f. Only the prefix and the quoted
    // modifiers follow the message language, not the language of the keywords in the source.
    const KProcessResult result = Compile("класс A\n{\n    замещающие f() { }\n}\n", Russian);
    EXPECT_EQ(result.Out, "[Ошибка] a.tovic (3, 16): Для процедуры 'A.f()' с модификатором 'замещающие' отсутствует "
                          "соответствующая процедура с модификатором 'виртуальные' в родительском классе\n");
    EXPECT_EQ(result.ExitCode, 255);
}

TEST_F(FrontEnd, TheStartProcedureIsChosenAfterPassOne) {
    // A start procedure may return int or nothing, so A and B in the first case are both
    // candidates and clash. An int parameter or an out string parameter disqualifies a Startup.
    // The position is the end of the source: two lines closed by a newline give (3, 1), while the
    // 60 characters of the second case, without a newline, give (1, 61).
    const struct {
        const char *Source;
        KTestLanguage Language;
        const char *Out;
    } cases[] = {
        {"class A { public static int Startup(string a) { return (0); } }\n"
         "class B { public static Startup(string b) { } }\n",
         English,
         "[Error] a.tovic (3, 1): More than one possible starting procedures 'целочисленное A.Startup(строка)', "
         "'B.Startup(строка)'\n"},
        {"class A { public static int Startup(int a) { return (0); } }", Russian,
         "[Ошибка] a.tovic (1, 61): Отсутствует точка старта\n"},
        {"class K { public static int Startup(out string a) { a = \"x\"; return (1); } }\n", English,
         "[Error] a.tovic (2, 1): There is no starting point\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        // The sources go in without StartProgram, which would add a candidate of its own and
        // change each outcome.
        const KProcessResult result = Compile(c.Source, c.Language);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.ExitCode, 255);
    }
}

// The objects listing is made right after pass 1; a compile that fails later leaves none, and one
// that cannot be made ends the compile.
TEST_F(FrontEnd, TheObjectsListingGoesWithAFailedCompile) {
    // The declarations here are correct and the fault is in a body: null, at column 69, is
    // assigned to an int. The compile therefore gets past pass 1, where the listing is made, and
    // fails afterwards.
    dir.Write("a.tovic", "class Program { public static int Startup(string args) { int i; i = null; return (7); } }\n");
    KProcessResult result = RunTovic(dir, {"-NoShowVer", "-EnglishMessages", "-WriteDisasm", "a.tovic"});
    EXPECT_EQ(result.Out, "[Error] a.tovic (1, 69): Значение 'null' присваивается только переменным ссылочного типа "
                          "(экземплярам классов)\n");
    EXPECT_EQ(result.ExitCode, 255);
    EXPECT_FALSE(dir.Exists("a.objs.disasm"));
    // The same options with a correct program do leave the listing, which gives the absence check
    // above its meaning: the option works, and the failure is what made the file go.
    dir.Write("a.tovic", StartProgram);
    result = RunTovic(dir, {"-NoShowVer", "-EnglishMessages", "-WriteDisasm", "a.tovic"});
    EXPECT_TRUE(IsSuccessfulCompile(result.Out)) << result.Out;
    EXPECT_TRUE(dir.Exists("a.objs.disasm"));
    // The file has to go first, because a directory cannot be created over a regular file of that
    // name. The directory then blocks the listing's path for the next run.
    std::filesystem::remove(dir.PathOf("a.objs.disasm"));
    std::filesystem::create_directories(dir.PathOf("a.objs.disasm"));
    result = RunTovic(dir, {"-NoShowVer", "-EnglishMessages", "-WriteDisasm", "a.tovic"});
    // The failed deletion is printed first, without a prefix or position, and the error that ends
    // the compile follows. The program itself is the one that compiled just before, so the blocked
    // path alone causes the exit code 255.
    EXPECT_EQ(result.Out, "Cannot delete file 'a.objs.disasm'\n[Error] a.tovic (2, 1): Cannot create file "
                          "'a.objs.disasm'\n");
    EXPECT_EQ(result.ExitCode, 255);
}

}  // namespace
