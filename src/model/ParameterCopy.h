// The deep copy of a parameter: the declared parameters of an indexer are appended to each of its
// accessors as copies of their own, so that every accessor owns its parameter names and types.
#pragma once

#include "model/LocalVars.h"

// A copy of `source` with a new parsed type copied from the source's (a type that is already a
// class is shared, not copied) and a new name string: range, modifier and ordinal copied, frame
// offset 0 and owner null (the caller sets the owner). The caller's list must own names and types
// of the copy; on failure nothing is left allocated.
KScriptLocalVars::KLocalVar CopyParameter(const KScriptLocalVars::KLocalVar &source);
