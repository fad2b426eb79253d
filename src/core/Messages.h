// The names of the console messages, each valued by its number in the message table, and the
// table's size; both come from the rows of Messages.def.
#pragma once

enum KMessage : int {
#define TOVIC_MESSAGE(Number, Name, Russian, English) Name = Number,
#include "core/Messages.def"
};

// One per row of Messages.def.
inline constexpr int InternationalMessageCount = 0
#define TOVIC_MESSAGE(Number, Name, Russian, English) +1
#include "core/Messages.def"
    ;
