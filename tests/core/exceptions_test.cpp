// The exception classes: texts, catch relations and the throwing helpers.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "core/Kexceptions.h"
#include "support/UText.h"

namespace {

TEST(ExceptionTest, FixedTexts) {
    EXPECT_EQ(Text(KScriptParseError().Message()), u"?");
    EXPECT_EQ(Text(EKOverloadRequired().Message()), u"Overload required");
    EXPECT_EQ(Text(EKUnexpectedExecutionPoint().Message()), u"Unexpected execution point");
    EXPECT_STREQ(EKOverloadRequired().what(), "Overload required");
}

TEST(ExceptionTest, MessageStopsAtFirstNul) {
    const char16_t text[] = u"before\0after";
    // The count 12 covers 6 + 1 + 5 units, so the NUL and the text behind it are handed to the
    // exception, which must cut the message itself.
    KException e(UString(text, 12));
    EXPECT_EQ(Text(e.Message()), u"before");
    EXPECT_STREQ(e.what(), "before");
    EXPECT_STREQ(KException(UString()).what(), "");
}

TEST(ExceptionTest, WhatIsUtf8AndCopiesKeepTheText) {
    KRuntimeError original(UString(u"ошибка"));
    KRuntimeError copy = original;
    // Six Cyrillic letters of two bytes each; the escapes spell out the bytes, so the check does
    // not depend on the encoding of this source.
    EXPECT_STREQ(copy.what(), "\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0");
    EXPECT_EQ(Text(copy.Message()), u"ошибка");
}

// Caught is named by the caller and Thrown is deduced from the argument. An exception of an
// unrelated type ends in the second handler and gives false, so it does not escape into the test.
template <typename Caught, typename Thrown> bool Catches(Thrown thrown) {
    try {
        throw thrown;
    } catch (const Caught &) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(ExceptionTest, CatchRelations) {
    EXPECT_TRUE(Catches<EKInternalError>(EKOverloadRequired()));
    EXPECT_TRUE(Catches<KException>(EKOverloadRequired()));
    EXPECT_TRUE(Catches<EKInternalError>(EKUnexpectedExecutionPoint()));
    EXPECT_TRUE(Catches<KException>(KRuntimeError(UString(u"r"))));
    EXPECT_TRUE(Catches<KException>(EKListError(UString(u"l"))));
    EXPECT_TRUE(Catches<KException>(KScriptParseError()));
    EXPECT_TRUE(Catches<std::exception>(EKInternalError(UString(u"i"))));
    EXPECT_FALSE(Catches<EKInternalError>(KRuntimeError(UString(u"r"))));
    // KUTFError and KLibraryThrow stand outside both KException and std::exception. A handler for
    // either base lets them pass, so code that may meet them needs a handler of its own.
    EXPECT_FALSE(Catches<KException>(KUTFError(u"Invalid UTF8 sequence")));
    EXPECT_FALSE(Catches<KException>(KLibraryThrow(nullptr)));
    static_assert(!std::is_base_of_v<std::exception, KUTFError>);
    static_assert(!std::is_base_of_v<std::exception, KLibraryThrow>);
}

TEST(ExceptionTest, ThrowingHelpers) {
    try {
        ThrowKException(u"File is not open");
    } catch (const KException &e) {
        EXPECT_EQ(Text(e.Message()), u"File is not open");
    }
    try {
        ThrowOutOfMemory();
    } catch (const KException &e) {
        EXPECT_EQ(Text(e.Message()), u"Недостаточно оперативной памяти");
        // Message() gives UTF-16 and what() the same text in UTF-8.
        EXPECT_STREQ(e.what(), "Недостаточно оперативной памяти");
    }
    KUTFError error(u"Invalid UTF16 sequence");
    KUTFError copy = error;
    EXPECT_EQ(copy.Text(), error.Text());
}

}  // namespace
