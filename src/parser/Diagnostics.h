// The store of compile diagnostics. A compile error is never printed where it is found: it is
// stored here with its source range, with any companion notes, and the compile ends by
// KScriptParseError. The driver prints the store in storage order.
#pragma once

#include "core/Klist.h"
#include "core/Kstrings.h"
#include "parser/Code.h"

class KCode::KStoredMessage {
public:
    enum : int { Error = 0, Info = 1 };

    int Kind = Error;
    UString Text;  // already formatted in the message language of the moment
    KScriptLexeme Lexeme{{nullptr, -1, 0, 0}, {nullptr, -1, 0, 0}};  // a begin source of -1: no file position
};

// The messages in the order stored.
class KCode::KStoredMessages : public KListObjects<KCode::KStoredMessage, int> {};
