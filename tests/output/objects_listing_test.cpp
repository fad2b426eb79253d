// The objects listing's file: made afresh, and every failure to make or write it is a compile
// error that names it.
#include <gtest/gtest.h>

#include <string>

#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "parser/Sources.h"
#include "support/CodegenEngine.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

// The log is used directly, with no compile: a test sets the file name, opens the log and writes
// lines. Errors go to the diagnostics of `sources`, which the engine is pointed at in SetUp.
class ObjectsListing : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        // The language is global, so it is saved here and put back in TearDown for the tests that
        // follow. The expected messages are in English, which is language 1.
        savedLanguage = MessageLanguage;
        MessageLanguage = 1;
        engine.Diagnostics = &sources.Diagnostics();
    }
    void TearDown() override { MessageLanguage = savedLanguage; }

    std::u16string OnlyMessage() {
        // Any number of messages but one gives a text with that number, so the failed comparison
        // shows how many there were.
        if (sources.Diagnostics().Count() != 1) return u"messages: " + Text(UString(sources.Diagnostics().Count()));
        return Text(sources.Diagnostics()[0].Text);
    }

    KTempDirectory dir;
    // Declared before the engine and so destroyed after it, which keeps the engine's pointer to
    // the diagnostics valid for its whole life.
    KSources sources;
    KEngineWithCodegen engine;
    int savedLanguage = 0;
};

TEST_F(ObjectsListing, AnOldFileIsReplaced) {
    engine.OutputState.ObjsDisasmFileName = UFromBytes(dir.Write("a.objs.disasm", std::string("old text")));
    engine.OutputState.ObjsLog.Open(&engine);
    engine.OutputState.ObjsLog.WriteListingLine(&engine, UString(u"// Assembly part 3"));
    // Writes are buffered, so the file is read only after the log is closed.
    engine.OutputState.ObjsLog.Close();
    // 18 units and CR LF make 20 units, or 40 bytes. The zero before the 3 is written \000 because
    // \0 followed by 3 would be read as one octal escape.
    EXPECT_EQ(dir.Read("a.objs.disasm"), std::string("/\0/\0 \0A\0s\0s\0e\0m\0b\0l\0y\0 \0p\0a\0r\0t\0 \0003\0\r\0\n\0", 40));
}

TEST_F(ObjectsListing, AFileThatCannotBeMadeIsMessage59) {
    // The directory "missing" does not exist, so opening the file fails before any line is
    // written.
    engine.OutputState.ObjsDisasmFileName = UFromBytes(dir.PathOf("missing/a.objs.disasm"));
    EXPECT_THROW(engine.OutputState.ObjsLog.Open(&engine), KScriptParseError);
    EXPECT_EQ(OnlyMessage(), u"Cannot create file '" + Text(engine.OutputState.ObjsDisasmFileName) + u"'");
}

TEST_F(ObjectsListing, ALineNotWrittenInFullIsMessage60) {
    engine.OutputState.ObjsDisasmFileName = UString(u"/dev/full");
    engine.OutputState.ObjsLog.Open(&engine);
    // The writes are buffered: the device refuses them when the buffer goes out.
    const UString line(u"a line of the listing that the device has no room for, written again and again");
    // Opening the device succeeds, so the lines are repeated until the buffer has to go out. The
    // first throw ends the loop, and that leaves exactly one message.
    EXPECT_THROW(
        for (int i = 0; i < 100000; ++i) engine.OutputState.ObjsLog.WriteListingLine(&engine, line), KScriptParseError);
    EXPECT_EQ(OnlyMessage(), u"Cannot write file '/dev/full'");
}

}  // namespace
