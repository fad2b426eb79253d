#include "ParserTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/Localization.h"
#include "parser/KeywordTable.h"

namespace {
// Every parser test runs with the message table and the keyword table filled, in English.
class ParserEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        MessageLanguage = 1;
    }
};
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ParserEnvironment);
}  // namespace

std::u16string ToU16(const UString &text) { return std::u16string(text.c_str(), size_t(text.Length())); }

std::u16string EnglishMessage(int n) {
    const int saved = MessageLanguage;
    MessageLanguage = 1;
    std::u16string text = ToU16(InternationalMessage(n));
    MessageLanguage = saved;
    return text;
}

std::u16string EnglishMessage(int n, const std::u16string &argument) {
    const int saved = MessageLanguage;
    MessageLanguage = 1;
    std::u16string text = ToU16(InternationalMessage(n, UString(argument.c_str(), int(argument.size()))));
    MessageLanguage = saved;
    return text;
}

ConsoleCapture::ConsoleCapture() {
    char pattern[] = "/tmp/tovic-console-XXXXXX";
    const int fd = mkstemp(pattern);
    path = pattern;
    std::fflush(stdout);
    savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

ConsoleCapture::~ConsoleCapture() {
    Restore();
    std::remove(path.c_str());
}

void ConsoleCapture::Restore() {
    if (savedFd < 0)
        return;
    std::fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
}

std::string ConsoleCapture::Text() {
    Restore();
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}
