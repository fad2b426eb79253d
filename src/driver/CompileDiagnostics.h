// Printing the diagnostics that a failed compile stored in its sources.
#pragma once

#include "core/Kstrings.h"
#include "parser/Code.h"

class KSources;

// The printed line of one stored message: "[Error] " or "[Info] " (nothing for another kind),
// then, when the message has a source position, the source's file name, " (", line, ", ", column
// and "): ", then the text.
UString DiagnosticLine(const KSources &sources, const KCode::KStoredMessage &message);

// Prints every stored message of the sources in the order stored, then empties the store.
void PrintStoredDiagnostics(KSources &sources);
