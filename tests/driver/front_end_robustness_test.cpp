// Robustness of the whole front end: generated programs of the language and damaged copies of them
// (bytes that are no UTF-8 included) go through a real compile with the pipeline's own steps: the
// framework and the sources read from files, the built-in classes, the declaration parser for each
// source, pass 1 over every class, the start procedure, pass 2, and the release of the model. Each compile must end in one of the honest ways: a stored diagnostic with
// KScriptParseError, a source refused as no UTF-8, or success. Never a crash, a hang, another
// exception or internal error, or (in the sanitizer build) a memory report or a leak. A few hundred
// programs also go through the built `tovic` command, and the images that come out run.
// Every case comes from a fixed seed (support/RobustnessRuns.h tells how to replay one).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"
#include "support/ProcessRunner.h"
#include "support/RobustnessRuns.h"
#include "support/SourceGenerator.h"
#include "support/TempDirectory.h"
#include "support/TestSettings.h"
#include "support/UText.h"

namespace {

constexpr unsigned kRunLimitMs = 5000;
constexpr int kLongestRun = kSanitizedBuild ? 2000 : 20000;

// The framework source every compile reads first, as the command finds it beside itself.
const std::string &FrameworkSource() {
    static const std::string text = [] {
        std::ifstream file(std::string(TOVIC_SOURCE_DIR) + "/framework/tovicframework.tovic", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return text;
}

struct CompileCase {
    std::string Name;
    std::vector<std::string> Sources;  // UTF-8 bytes (or not), after the framework source
};

std::string SourcesText(const CompileCase &c) {
    std::string text;
    for (const std::string &source : c.Sources)
        text += "--- source (" + std::to_string(source.size()) + " bytes)\n" + source.substr(0, 3000) + "\n";
    return text;
}

// How a compile ended: "ok" (through the front end, or further), "error: <first message>", or
// "bad: ..." for any other end.
std::string Compile(const CompileCase &c) {
    const KTempDirectory dir;
    KSources sources;
    try {
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", FrameworkSource())));
        for (size_t i = 0; i < c.Sources.size(); ++i)
            sources.AddFile(UFromBytes(dir.Write("s" + std::to_string(i) + ".tovic", c.Sources[i])));
    } catch (const KUTFError &) {
        return "error: refused as no UTF-8";
    }
    KListObjects<UString, int> startNames;
    KEngineWithCodegen engine;
    try {
        CompileProgram(engine, &sources, &startNames);
        return "ok";
    } catch (const KScriptParseError &) {
        if (sources.Diagnostics().Count() == 0) return "bad: KScriptParseError without a stored diagnostic";
        return "error: " + std::string(UStringToAString(sources.Diagnostics()[0].Text).c_str());
    } catch (const KException &e) {
        return std::string("bad: ") + typeid(e).name() + ": " + e.what();
    }
}

class FrontEndRobustness : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        savedLanguage = MessageLanguage;
    }
    void TearDown() override { MessageLanguage = savedLanguage; }

    // Compiles every case in forked children; the tally of how they ended.
    KRobustnessTally ExpectEveryCompileEndsHonestly(const std::vector<CompileCase> &cases) {
        KRobustnessCases runs;
        runs.Count = cases.size();
        runs.Name = [&](size_t i) { return cases[i].Name; };
        runs.Input = [&](size_t i) { return SourcesText(cases[i]); };
        runs.Run = [&](size_t i) {
            MessageLanguage = static_cast<int>(i % 2);
            return Compile(cases[i]);
        };
        const KRobustnessTally tally = RunEveryCase(runs, kRunLimitMs);
        for (const std::string &failure : tally.Failures) ADD_FAILURE() << failure;
        return tally;
    }

    int savedLanguage = 0;
};

std::vector<CompileCase> GeneratedCases(const std::string &kind, uint32_t firstSeed, uint32_t count, bool damaged) {
    std::vector<CompileCase> cases;
    for (uint32_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        KTestRandom random(seed);
        CompileCase c{kind + " seed " + std::to_string(seed), {}};
        for (uint32_t n = 1 + random.Below(2); n > 0; --n) {
            KSourceTokens tokens = GenerateProgram(random);
            if (damaged) DamageSource(random, tokens, true, kLongestRun);
            c.Sources.push_back(JoinTokens(tokens));
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST_F(FrontEndRobustness, GeneratedProgramsCompileOrEndWithAMessage) {
    const KRobustnessTally tally =
        ExpectEveryCompileEndsHonestly(GeneratedCases("program", 500000, RobustnessScaled(800), false));
    if (std::getenv("TOVIC_ROBUSTNESS_REPLAY") == nullptr) {
        EXPECT_GT(tally.Ok, 0);
        EXPECT_GT(tally.Errors, 0);
    }
}

TEST_F(FrontEndRobustness, DamagedProgramsEndWithAMessage) {
    const KRobustnessTally tally =
        ExpectEveryCompileEndsHonestly(GeneratedCases("damaged", 600000, RobustnessScaled(1200), true));
    if (std::getenv("TOVIC_ROBUSTNESS_REPLAY") == nullptr) {
        EXPECT_GT(tally.Errors, 0);
    }
}

// Programs whose types refer to themselves through generics, containment and nesting: each must
// end, with or without a message, however far pass 1 follows them.
TEST_F(FrontEndRobustness, SelfReferringTypesEndHonestly) {
    const std::vector<std::vector<std::string>> programs = {
        {"class G<T> { G<G<T>> next; }\nclass K { G<int> g; }\n"},
        {"class G<T> { G<G<T>> Next() { } }\nclass K { G<int> g; }\n"},
        {"class G<T> : G<G<T>> { }\nclass K { G<int> g; }\n"},
        {"class G<T> { static G<T> s; }\nclass K { G<K> g; }\n"},
        {"class G<T> { T* p; T** q; }\nclass K { G<G<int>*> g; }\n"},
        {"struct S { S s; }\n"},
        {"struct S { T t; }\nstruct T { S s; }\n"},
        {"struct S<T> { T t; }\nstruct Q { S<Q> s; }\n"},
        {"class K { K* p; K** q; static K k; }\n"},
        {"class A : B.C { }\nclass B { class C : A { } }\n"},
        {"class A { class B : A { } }\n"},
        {"class A<T> { public class B : A<A<T>> { } }\nclass K { A<int>.B b; }\n"},
        {"partial class P : A { }\n", "partial class P : B { }\nclass A { }\nclass B { }\n"},
        {"class E : Exception { }\npartial class Exception { E e; }\n"},
    };
    std::vector<CompileCase> cases;
    for (size_t i = 0; i < programs.size(); ++i) cases.push_back({"self-referring " + std::to_string(i), programs[i]});
    ExpectEveryCompileEndsHonestly(cases);
}

// Programs of the compile tests, correct and not, that damaged copies start from, each with
// StartProgram added.
const char *const TestPrograms[] = {
    "class Base { public virtual Base F() { } }\nclass Derived : Base { public override Derived F() { } }\n"
    "class D2 : Base { public override Other F() { } }\nclass Other : Base { }\n",
    "class Left { public virtual g() { } }\nclass Right { public virtual g() { } }\n"
    "class Both : Left, Right { public override g() { } }\n",
    "struct T { S s; int b; }\nstruct S { int a; P(T t) { } Q(Later l, ref Later r) { } }\n"
    "struct Later { double d; int i; }\n",
    "class G<T> { event Changed(); int n = 5; }\nclass User { G<int> a; G<bool> b; }\n",
    "namespace Shop { enum Color { Red, Green = 4, Blue }\n"
    "  class Cart : Base { int count; static int made; Color c;\n"
    "    public int Count { get { return count; } set { count = value; } }\n"
    "    public int operator [int i] { get { return i; } }\n"
    "    public Cart(int n) { count = n; } ~Cart() { }\n"
    "    public static int Start(string s) { int x = 0; for (x = 0; x < 10; x = x + 1) { if (x == 3) break; }\n"
    "      return x; } } }\n"
    "class Base { protected virtual double Price(ref int a, out double b) { b = 1.5; return b; } }\n",
    "struct Point { int x; int y; Move(int dx) { x = x + dx; } }\n"
    "class K { static Point origin; static int hits; Point* p; byte b1; byte b2; double d; }\n",
    "класс A { открытые виртуальные f() { } }\nкласс B : A { защищенные замещающие f() { } }\n",
    "class A { public virtual object Get() { } }\nclass B : A { public override double Get() { } }\n",
    "class Cart { count() { } int count; }\n",
};

// A text as tokens: runs of letters and digits, and every other character on its own.
KSourceTokens SplitTokens(const std::string &text) {
    KSourceTokens tokens;
    const auto word = [](unsigned char c) { return c >= 0x80 || std::isalnum(c) != 0 || c == '_'; };
    for (size_t i = 0; i < text.size();) {
        size_t j = i + 1;
        if (word(static_cast<unsigned char>(text[i])))
            while (j < text.size() && word(static_cast<unsigned char>(text[j]))) ++j;
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

TEST_F(FrontEndRobustness, DamagedTestProgramsEndWithAMessage) {
    std::vector<CompileCase> cases;
    for (uint32_t seed = 800000; seed < 800000 + RobustnessScaled(600); ++seed) {
        KTestRandom random(seed);
        KSourceTokens tokens = SplitTokens(TestPrograms[random.Below(std::size(TestPrograms))] + std::string(StartProgram));
        if (!random.OneIn(8)) DamageSource(random, tokens, true, kLongestRun);
        cases.push_back(CompileCase{"test program seed " + std::to_string(seed), {JoinTokens(tokens)}});
    }
    const KRobustnessTally tally = ExpectEveryCompileEndsHonestly(cases);
    if (std::getenv("TOVIC_ROBUSTNESS_REPLAY") == nullptr) {
        EXPECT_GT(tally.Ok, 0);
        EXPECT_GT(tally.Errors, 0);
    }
}

// The command itself, as a user runs it: `tovic a.tovic` compiles, and an image that came out runs
// as a second command under a time limit, so a compiler that does not end is told from a program
// that loops. Neither ever dies of a signal or writes to standard error (where a sanitizer report
// goes).
constexpr unsigned kCompileLimitSeconds = kSanitizedBuild ? 120 : 30;
constexpr unsigned kProgramLimitSeconds = 2;
constexpr int kTimedOut = 124;  // the exit code of timeout(1) when the limit ended the command

class KCommandRuns {
public:
    KCommandRuns() {
        std::filesystem::create_directories(dir.PathOf("bin"));
        std::filesystem::copy_file(TovicUnderTest(), dir.PathOf("bin/tovic"));
        dir.Write("bin/tovicframework.tovic", FrameworkSource());
    }

    // `tovic <arguments>` under a limit of `seconds`, in English messages.
    KProcessResult Tovic(std::vector<std::string> arguments, unsigned seconds) const {
        arguments.insert(arguments.begin(), {std::to_string(seconds), dir.PathOf("bin/tovic"), "-NoShowVer"});
        return RunProcess("/usr/bin/timeout", arguments, dir.Path(), {"LANG=C"});
    }
    void Write(const std::string &source) const { dir.Write("a.tovic", source); }

private:
    const KTempDirectory dir;
};

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// Empty when a compile ended honestly: the image written (exit 0), or exit 255 with a source error
// or a source that is no UTF-8. Otherwise what was wrong.
std::string CompileFault(const KProcessResult &compile) {
    if (compile.ExitCode == kTimedOut) return "the compiler did not end";
    if (!compile.Err.empty()) return "the compiler wrote to standard error";
    if (compile.ExitCode == 0) return Contains(compile.Out, "[Error]") ? "exit 0 after an error" : "";
    if (compile.ExitCode != 255) return "compile exit " + std::to_string(compile.ExitCode);
    for (const char *text : {"[Error]", "Invalid UTF8 sequence", "Invalid unicode symbol"})
        if (Contains(compile.Out, text)) return "";
    return "the compile ended without a source error";
}

// Empty when a run ended honestly: "[OK]", an unhandled exception, a runtime error, an exhausted
// stack, the time limit, or (from a program that uses pointers) memory outside the machine's.
std::string RunFault(const KProcessResult &run, const std::string &source) {
    if (run.ExitCode == kTimedOut && run.Err.empty()) return "";
    if (!run.Err.empty()) return "the program wrote to standard error";
    if (Contains(run.Out, "[OK] Return code = ")) return "";
    if (run.ExitCode != 255) return "run exit " + std::to_string(run.ExitCode);
    for (const char *text : {"[Unhandled exception] ", "[Runtime error] ", "Stack is exhausted"})
        if (Contains(run.Out, text)) return "";
    const bool usesPointers = source.find_first_of("*&") != std::string::npos;
    if (usesPointers && Contains(run.Out, "[Internal error of virtual machine] Memory access outside the machine's memory"))
        return "";
    return "the run ended in a machine fault";
}

TEST(FrontEndRobustnessCommand, TovicEndsEveryGeneratedCompileWithAMessage) {
    const KCommandRuns runs;
    const uint32_t count = RobustnessScaled(200);
    int compiled = 0, finished = 0;
    for (uint32_t seed = 700000; seed < 700000 + count; ++seed) {
        KTestRandom random(seed);
        KSourceTokens tokens = GenerateProgram(random);
        if (random.OneIn(2)) DamageSource(random, tokens, true, kLongestRun);
        const std::string source = JoinTokens(tokens);
        runs.Write(source);
        const KProcessResult compile = runs.Tovic({"a.tovic"}, kCompileLimitSeconds);
        std::string fault = CompileFault(compile);
        KProcessResult run;
        if (fault.empty() && compile.ExitCode == 0) {
            ++compiled;
            run = runs.Tovic({"-NoShowTime", "a.vm"}, kProgramLimitSeconds);
            fault = RunFault(run, source);
            finished += run.ExitCode != kTimedOut;
        }
        EXPECT_EQ(fault, "") << "seed " << seed << "\n" << source.substr(0, 3000) << "\ncompile: exit "
                             << compile.ExitCode << "\n" << compile.Out << compile.Err.substr(0, 3000) << "\nrun: exit "
                             << run.ExitCode << "\n" << run.Out.substr(0, 3000) << run.Err.substr(0, 3000);
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("[ robustness ] %u runs of tovic, %d compiled, %d of them ran to an end\n", count, compiled, finished);
    EXPECT_GE(compiled * 8, static_cast<int>(count));  // half the programs are runnable ones, half of them damaged
}

// Sources the robustness runs found faults with, reduced: each compiles and runs to the line it
// shows (a result or the compile's message).
TEST(FrontEndRobustnessFound, ReducedCasesEndAsExpected) {
    const std::string classes = "class S { }\nclass Calls { public static int F(int a) { return (a); } }\n";
    const struct {
        const char *Body;
        const char *Line;
        const char *Members = "";  // more declarations
    } cases[] = {
        // metatype(T) and x is (T): the parentheses hold the type, never a cast without an operand.
        {"Metatype m = metatype(int); return (1);", "[OK] Return code = 1"},
        {"Metatype m; m = (metatype(S)); return (2);", "[OK] Return code = 2"},
        {"S s = S(); if (s is (S)) return (3); return (0);", "[OK] Return code = 3"},
        {"int x = Calls.F((metatype(int))); return (x);", "Не найден метод 'F' с совместимыми параметрами"},
        // A parenthesised class name with no operand after it is a class name out of place.
        {"int x = 1 + (S); return (x);", "Недопустимое использование класса 'S'"},
        {"int x = Calls.F((S)); return (x);", "Недопустимое использование класса 'S'"},
        // The first of them: a field initialised in constructor form.
        {"return (0);", "Модификатор 'ref' применим только для переменных или полей", "class D { double d(ref (metatype(int))); }\n"},
    };
    for (const auto &c : cases) {
        const KTempDirectory dir;
        dir.Write("a.tovic", classes + c.Members + "class Program { public static int Startup(string args) { " + c.Body + " } }\n");
        const KProcessResult result = RunTovic(dir, {"-NoShowVer", "-NoShowTime", "-EnglishMessages", "-Run", "a.tovic"});
        EXPECT_NE(result.Out.find(c.Line), std::string::npos) << c.Body << "\n" << result.Out;
        EXPECT_EQ(result.Err, "") << c.Body;
    }
}

}  // namespace
