// Shared helpers of the parser tests: a reader over an in-memory text and the texts of messages.
#pragma once

#include <string>

#include "base/Diagnostics.h"
#include "core/Kstrings.h"
#include "core/Messages.h"
#include "parser/Code.h"
#include "support/UText.h"

// A reader with its own store of diagnostics over a copy of `text` (source index 0).
struct TestReader {
    explicit TestReader(std::u16string text) : text(std::move(text)) {
        code.SetText(this->text.c_str(), int(this->text.size()), 0);
    }
    TestReader(const TestReader &) = delete;

    std::u16string text;
    KDiagnostics messages;
    KCode code{messages};
};

// The English text of message n (a KMessage name) with optional argument.
std::u16string EnglishMessage(int n);
std::u16string EnglishMessage(int n, const std::u16string &argument);
