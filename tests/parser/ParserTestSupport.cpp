/*
 * Fills the global message and keyword tables once before the tests run, and looks up message
 * texts in English by switching the shared MessageLanguage for a single lookup and then putting
 * the caller's value back.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>

#include "base/KeywordTable.h"
#include "core/Localization.h"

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
// Registration happens during static initialisation, before the tests start; Google Test owns the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment *const environment = ::testing::AddGlobalTestEnvironment(new ParserEnvironment);
}  // namespace

std::u16string EnglishMessage(int n) {
    const int saved = MessageLanguage;
    MessageLanguage = 1;
    std::u16string text = Text(InternationalMessage(n));
    MessageLanguage = saved;
    return text;
}

std::u16string EnglishMessage(int n, const std::u16string &argument) {
    const int saved = MessageLanguage;
    MessageLanguage = 1;
    std::u16string text = Text(InternationalMessage(n, UString(argument.c_str(), int(argument.size()))));
    MessageLanguage = saved;
    return text;
}
