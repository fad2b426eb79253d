// The name of a class as its information record in the image holds it, for messages.
#pragma once

#include <cstdint>

#include "core/Kstrings.h"
#include "vm/Interpreter.h"

// The name in the information record of the class whose row has the class pointer
// `classPointer`, reached through the class's first row; empty when the image holds no such
// record (a link of 0) or when the record or the name would lie outside the image.
UString ClassNameInImage(const KRunContext &c, uint32_t classPointer);
