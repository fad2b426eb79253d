// Printing the diagnostics that a failed compile stored in its sources.
#pragma once

#include "base/Diagnostics.h"
#include "core/Kstrings.h"

class KSources;

// A place in the sources as diagnostics name it: the source's file name, " (", line, ", ", column
// and ")". The place must have a source (index 0 or more).
UString SourcePlaceText(const KSources &sources, const KSourcePosition &place);

// The printed line of one stored message: "[Error] " or "[Info] " (nothing for another kind),
// then, when the message has a source position, the source's file name, " (", line, ", ", column
// and "): ", then the text.
UString DiagnosticLine(const KSources &sources, const KStoredMessage &message);

// MessageInternalCompilerError for an internal failure with the text `error`, followed by a blank and the place where
// the compile stood (SourcePlaceText) when it stood at one.
UString InternalErrorLine(const KSources &sources, const UString &error, const KSourcePosition &place);

// Prints every stored message of the sources in the order stored, then empties the store.
void PrintStoredDiagnostics(KSources &sources);
