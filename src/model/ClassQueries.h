// Read-only questions about a class that pass 1, code generation and the RTTI writer ask again and
// again: references inside a value, conversions, ancestry and the place of a base class's part.
#pragma once

#include <cstdint>

#include "model/ScriptClass.h"

class KScriptObjRoutine;

// The byte offset of a parent record's part in a whole object.
inline int32_t PartOffset(const KScriptClass::KRtti &record) noexcept { return record.PartOffsetPlus4 - 4; }

// Whether a value of the class holds references that must be managed: a field held by reference,
// or a field held by value whose class needs it. Static fields do not count.
bool RequiresReferenceManagement(const KScriptClass &type);

// The cast operator that converts a `source` value to `target`: a nameless static routine of the
// source class, else of the target class, whose result is of the target class and whose operand is
// of the source class itself (a value of a subclass is converted to the operand class first); the
// first in list order, or null.
KScriptObjRoutine *FindCastOperator(const KScriptClass *source, const KScriptClass *target);

// The offsets of the object parts that contain `base`: the first part's in `first`, a second
// part's in `second`; -1 where there is none.
void FindBaseClassOffsets(const KScriptClass &type, const KScriptClass *base, int *first, int *second);
