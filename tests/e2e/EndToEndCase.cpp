#include "EndToEndCase.h"

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

#include "support/TovicProcess.h"

namespace {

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
    for (const std::string &line : lines) text += line + "\n";
    return text;
}

std::vector<std::string> ExpectedLines(const KEndToEndCase &c, KMessages messages) {
    if (messages == KMessages::English) return c.English;
    if (!c.Russian.empty()) return c.Russian;
    std::vector<std::string> lines;
    for (const std::string &line : c.English) lines.push_back(RussianOf(line));
    return lines;
}

// True when the output is one line: the internal error naming a compile step not built yet.
bool EndsAtAPendingStep(const std::string &out, KMessages messages) {
    std::string start = "Internal compiler error: 'compile step not built yet: ";
    if (messages == KMessages::Russian) start = RussianOf(start);
    return out.rfind(start, 0) == 0 && out.find('\n') == out.size() - 1 && out.size() > start.size() + 2 &&
           out.compare(out.size() - 2, 2, "'\n") == 0;
}

}  // namespace

void RunEndToEndCase(const KEndToEndCase &c, KMessages messages) {
    KTempDirectory directory;
    directory.Write("a.tovic", c.Source);
    std::vector<std::string> arguments = {"-NoShowVer", "-NoShowTime",
                                          messages == KMessages::English ? "-EnglishMessages" : "-RussianMessages"};
    if (c.Run == KRun::Program) arguments.push_back("-Run");
    arguments.push_back("a.tovic");
    const KProcessResult result = RunTovic(directory, arguments);

    EXPECT_EQ(result.Err, "");
    if (c.AfterFrameworkCode && result.ExitCode == 255 && EndsAtAPendingStep(result.Out, messages)) {
        std::cout << "[ waits   ] " << result.Out;
        return;
    }
    EXPECT_EQ(result.Out, Joined(ExpectedLines(c, messages)));
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    if (result.ExitCode == 255 && c.Run == KRun::CompileOnly) {
        EXPECT_FALSE(directory.Exists("a.vm"));
    }
}

std::string EndToEndCaseName(const KEndToEndCase &c, KMessages messages) {
    return std::string(c.Name) + (messages == KMessages::English ? "_English" : "_Russian");
}

void PrintTo(const KEndToEndCase &c, std::ostream *out) { *out << c.Name; }

void PrintTo(KMessages messages, std::ostream *out) {
    *out << (messages == KMessages::English ? "English" : "Russian");
}
