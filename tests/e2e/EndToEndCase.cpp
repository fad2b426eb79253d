/*
 * Drives the built `tovic` over one source text and holds its console output, error stream and
 * exit code against a table row. RunEndToEndCase writes the source into a temporary directory,
 * builds the command line from the language and the row, and compares the output with the lines
 * that ExpectedLines picks or translates. In the writing mode set by the environment it hands the
 * source to WroteProgramForComparison and skips the rest. Suites add their tables to one shared
 * list during start-up, and EndToEndTables gives that list out.
 */
#include "EndToEndCase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "support/TovicProcess.h"

namespace {

// Built on first use, because other files register their tables while their own globals are set
// up, in an order the language leaves open between files. A plain global here could still be
// unbuilt at that time.
std::vector<KNamedCaseTable> &Tables() {
    static std::vector<KNamedCaseTable> tables;
    return tables;
}

// The Russian line for an English one whose only message-table words are the line's start.
std::string RussianOf(const std::string &english) {
    static const std::pair<const char *, const char *> starts[] = {
        {"[Error] ", "[Ошибка] "},
        {"[Info] ", "[Инфо] "},
        {"[OK] Return code = ", "[OK] Исполненное приложение вернуло код = "},
        {"Internal compiler error: ", "Внутренняя ошибка компилятора: "},
    };
    for (const auto &[from, to] : starts) {
        const std::string prefix = from;
        if (english.rfind(prefix, 0) == 0) return to + english.substr(prefix.size());
    }
    return english;
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    // The last line gets its newline too; an empty list gives "", so a silent compile has to print
    // nothing at all.
    for (const std::string &line : lines) text += line + "\n";
    return text;
}

// Lines given in Russian replace the derived ones as a whole, so a row that needs one of them has
// to list them all.
std::vector<std::string> ExpectedLines(const KEndToEndCase &c, KMessages messages) {
    if (messages == KMessages::English) return c.English;
    if (!c.Russian.empty()) return c.Russian;
    std::vector<std::string> lines;
    for (const std::string &line : c.English) lines.push_back(RussianOf(line));
    return lines;
}

// A compile that fails prints its errors first; it must leave no image, also under -Run.
bool IsCompileError(const KEndToEndCase &c) {
    // A program that returns -1 also ends with 255, so the exit code alone would not tell a failed
    // compile from a run.
    return c.ExitCode == 255 && !c.English.empty() && c.English.front().rfind("[Error]", 0) == 0;
}

}  // namespace

bool WritingProgramsForComparison() {
    const char *directory = std::getenv("TOVIC_E2E_SOURCES");
    return directory != nullptr && *directory != '\0';
}

bool WroteProgramForComparison(const std::string &name, const std::string &source, bool usesTestLibrary) {
    if (!WritingProgramsForComparison()) return false;
    const char *directory = std::getenv("TOVIC_E2E_SOURCES");
    // current_test_info is null outside a running test, so this function may write only when
    // called from a test's body.
    std::string suite = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    // Without a '/' find gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    suite = suite.substr(suite.find('/') + 1);  // "EndToEnd/Suite": the suite's own name
    const std::string base = std::string(directory) + "/" + suite + "." + name;
    std::ofstream(base + ".tovic", std::ios::binary) << source;
    if (usesTestLibrary) std::ofstream(base + ".lib", std::ios::binary);
    return true;
}

void RunEndToEndCase(const KEndToEndCase &c, KMessages messages) {
    // The English test writes the program, the Russian one stands aside: the comparison runs each
    // program in both languages.
    if (WritingProgramsForComparison()) {
        if (messages == KMessages::English) WroteProgramForComparison(c.Name, c.Source.Text(), c.UsesTestLibrary);
        GTEST_SKIP() << "program written for comparison";
    }
    KTempDirectory directory;
    directory.Write("a.tovic", c.Source.Text());
    if (c.UsesTestLibrary) {
        const std::string library = ReadWholeFile(std::string(TOVIC_BIN_DIR) + "/tovictestlib.so");
        ASSERT_FALSE(library.empty()) << "tovictestlib.so is built with the machine's tests";
        directory.Write("tovictestlib.so", library);
    }
    std::vector<std::string> arguments = {"-NoShowVer", "-NoShowTime",
                                          messages == KMessages::English ? "-EnglishMessages" : "-RussianMessages"};
    if (c.Run == KRun::Program) arguments.push_back("-Run");
    arguments.push_back("a.tovic");
    const KProcessResult result = RunTovic(directory, arguments);

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, Joined(ExpectedLines(c, messages)));
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    if (IsCompileError(c)) {
        EXPECT_FALSE(directory.Exists("a.vm"));
    }
}

// Returns a value so that a namespace-scope constant can be initialised with the call, which gets
// it done before the tests are listed.
bool RegisterEndToEndTable(const char *suite, KCaseTable cases) {
    Tables().push_back({suite, cases});
    return true;
}

const std::vector<KNamedCaseTable> &EndToEndTables() { return Tables(); }

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

KEndToEndCase Returns(const char *name, KProgramText source, int result) {
    // The printed line keeps the whole result while the exit code is cut: -1 prints as -1 and ends
    // with 255, 258 ends with 2.
    return {name, source, result & 0xFF, {"[OK] Return code = " + std::to_string(result)}, {}, KRun::Program};
}

std::string EndToEndCaseName(const KEndToEndCase &c, KMessages messages) {
    return std::string(c.Name) + (messages == KMessages::English ? "_English" : "_Russian");
}

void PrintTo(const KEndToEndCase &c, std::ostream *out) { *out << c.Name; }

void PrintTo(KMessages messages, std::ostream *out) {
    *out << (messages == KMessages::English ? "English" : "Russian");
}
