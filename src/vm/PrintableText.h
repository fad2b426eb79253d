// Texts that come from an image (a string an unhandled exception carries, library and method
// names) on their way to the terminal: control characters would reach it as commands.
#pragma once

#include "core/Kstrings.h"

// The text with every C0 control other than TAB, LF and CR, with DEL and with every C1 control
// written as "\u" and four upper-case hex digits; everything else as it is.
UString PrintableText(const UString &text);
