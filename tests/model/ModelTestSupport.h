// Shared pieces of the model tests: ranges over fixed texts, a stand-in parsed type that counts its
// deletions, and a fixture that resets the serials and sets the tables up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "model/LocalVars.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "model/Statements.h"
#include "support/UText.h"

// A range over a NUL-terminated text that outlives it (a literal), on line `line`.
inline KScriptLexeme Lex(const char16_t *text, int line = 1) {
    const int length = UString::TextLength(text);
    return {{text, 0, line, 1}, {text + length, 0, line, 1 + length}};
}

// A parsed type (KindParsedType, or KindParsedExp for an expression) that counts its deletions.
class CountedType : public KScriptObj {
public:
    explicit CountedType(int &deletions, const char16_t *text = u"T", int kind = KindParsedType)
        : KScriptObj(kind), deletions(deletions), text(text) {}
    ~CountedType() override { ++deletions; }
    UString GetText() const override { return UString(text); }

private:
    int &deletions;
    const char16_t *text;
};

// A body block that counts its deletions, and so the deletions of the routine that owns it.
class CountedBlock : public KScriptObjBlock {
public:
    CountedBlock(int &deletions, KScriptObjRoutine &routine)
        : KScriptObjBlock(EmptyLexeme, &routine, routine), deletions(deletions) {}
    ~CountedBlock() override { ++deletions; }

private:
    int &deletions;
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        MessageLanguage = 1;
        KScriptClass::ResetSerials();
    }
    void TearDown() override { MessageLanguage = 1; }

    // A routine of `owner` named `name` (declaration kind, optional result type).
    static KScriptObjRoutine *Routine(KScriptClass *owner, const char16_t *name, int kind = -1,
                                      KScriptObj *result = nullptr) {
        return NewRoutine(Lex(name), nullptr, kind, owner, result);
    }

    // Appends a declared parameter to a routine and returns it.
    static KScriptLocalVars::KLocalVar *AddParameter(KScriptObjRoutine &routine, const KScriptLexeme &name,
                                                     KScriptObj *type = nullptr, int modifier = -1) {
        KScriptLocalVars::KLocalVar entry{name, 0, type, &routine, new UString(LexemeText(name)), modifier, -1};
        return routine.Ensure().Add(entry);
    }

    KDiagnostics messages;
};
