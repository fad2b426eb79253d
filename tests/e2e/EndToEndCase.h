// The end-to-end suite: each case is one source that the built `tovic` compiles (and, for a program,
// runs) in a directory of its own, with the banner and the times off and the messages in one
// language; what the console shows and the exit code are the contract.
//
// A case is one table row, run once with English and once with Russian messages:
//   {"Name", source, exit code, {English lines}}                      a compile error
//   {"Name", source, 7, {"[OK] Return code = 7"}, {}, KRun::Program}   a program that runs
//   Returns("Name", source, 7)                                          the same, shorter
// Russian lines may be left empty when they differ from the English ones only in the words of the
// message table that start a line ("[Error] ", "[Info] ", "[OK] Return code = ").
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

enum class KRun {
    CompileOnly,  // tovic a.tovic
    Program,      // tovic -Run a.tovic
};

// A case's program: its text, or a function that makes the text when the test runs. Programs of
// tens of thousands of lines are made by a function: every test process lists every case of the
// executable, and text made up front would be made again in each of them.
class KProgramText {
public:
    KProgramText(const char *text) : Literal(text) {}
    KProgramText(std::string (*make)()) : Make(make) {}
    std::string Text() const { return Make != nullptr ? Make() : std::string(Literal); }

private:
    const char *Literal = "";
    std::string (*Make)() = nullptr;
};

struct KEndToEndCase {
    const char *Name;  // the test's name: letters, digits and '_'
    KProgramText Source;
    int ExitCode;
    std::vector<std::string> English;  // the console's lines with -EnglishMessages
    std::vector<std::string> Russian = {};  // with -RussianMessages; empty: derived from English
    KRun Run = KRun::CompileOnly;
    // The program declares methods of the machine's test library: tovictestlib.so goes beside it.
    bool UsesTestLibrary = false;
};

// A program whose start procedure returns `result`: "[OK] Return code = result", exit code its low
// 8 bits.
KEndToEndCase Returns(const char *name, KProgramText source, int result);

enum class KMessages { English, Russian };

// The bytes of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string &path);

// Runs the case in a fresh directory and checks the exit code, the console's lines, an empty error
// stream, and that a compile which fails leaves no image.
void RunEndToEndCase(const KEndToEndCase &c, KMessages messages);

// With TOVIC_E2E_SOURCES naming a directory, a test writes its program there instead of running it
// (scripts/compare-outputs compiles them with two builds of `tovic`): <suite>.<name>.tovic, and an
// empty <suite>.<name>.lib beside it when the program needs the machine's test library. Returns
// whether it wrote; the caller then skips the test with "program written for comparison" (the text
// the script leaves out when it shows why the tests failed). Every table of programs does so.
bool WroteProgramForComparison(const std::string &name, const std::string &source, bool usesTestLibrary);

// Whether TOVIC_E2E_SOURCES names a directory: the tests write their programs instead of running.
bool WritingProgramsForComparison();

// Test names for parameterised suites over (case, language).
std::string EndToEndCaseName(const KEndToEndCase &c, KMessages messages);

// gtest prints a parameter with these: the case's name, the language.
void PrintTo(const KEndToEndCase &c, std::ostream *out);
void PrintTo(KMessages messages, std::ostream *out);

// The tables of cases by their suite's name, for the tests that run every table's programs in
// another way (both_loops_test.cpp). A table is read when the tests are listed, after every file's
// registration.
using KCaseTable = std::vector<KEndToEndCase> (*)();
struct KNamedCaseTable {
    const char *Suite;
    KCaseTable Cases;
};
bool RegisterEndToEndTable(const char *suite, KCaseTable cases);
const std::vector<KNamedCaseTable> &EndToEndTables();

// A parameterised suite `suite` over the rows of `table`, each in both languages: one CTest test per
// row and language. The table is registered under the suite's name.
#define TOVIC_END_TO_END_SUITE(suite, table)                                                                 \
    class suite : public testing::TestWithParam<std::tuple<KEndToEndCase, KMessages>> {};                  \
    TEST_P(suite, PrintsExactly) { RunEndToEndCase(std::get<0>(GetParam()), std::get<1>(GetParam())); }     \
    INSTANTIATE_TEST_SUITE_P(EndToEnd, suite,                                                               \
                             testing::Combine(testing::ValuesIn(table),                                     \
                                              testing::Values(KMessages::English, KMessages::Russian)),     \
                             [](const testing::TestParamInfo<std::tuple<KEndToEndCase, KMessages>> &info) { \
                                 return EndToEndCaseName(std::get<0>(info.param), std::get<1>(info.param)); \
                             });                                                                            \
    [[maybe_unused]] const bool suite##IsRegistered = RegisterEndToEndTable(#suite, [] {                    \
        const auto &cases = table;                                                                          \
        return std::vector<KEndToEndCase>(std::begin(cases), std::end(cases));                              \
    })
