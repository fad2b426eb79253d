// The compile pipeline. KScriptEngine::Compile runs every step of a compile in its fixed order:
// output names and the removal of old outputs, the start names, the program model's namespaces,
// the debug hooks, then the steps of the other parts of the compiler from the step table
// (built-in classes, declarations, pass 1, objects area and start-up stub, pass 2, RTTI pass,
// final assembly, linking, the image and the requested files). KScriptEngine::ReleaseAfterCompile
// ends every compile, successful or not, by releasing what it built. Both are defined in
// CompilePipeline.cpp; this header holds what callers and tests use beside them.
#pragma once

#include <algorithm>

#include "core/Klist.h"
#include "core/Kstrings.h"

// Appends the start names used when the command line gives none: "СтартПрограммы", then "Startup".
void AddDefaultStartNames(KListObjects<UString, int> &names);

// Sorts the list of record pointers in place, ascending by the record's `key` member.
template <class Record, class N> void SortPointerListByField(KList<Record *, N> &list, int Record::*key) {
    std::stable_sort(list.begin(), list.end(), [key](const Record *a, const Record *b) { return a->*key < b->*key; });
}
