// Parent rows of a hand-built class, as the declaration parser and parent resolution leave them:
// the first parent in the class's first row, every further parent in a row of its own.
#pragma once

#include <initializer_list>
#include <utility>

#include "model/ScriptClass.h"

inline void SetParentClasses(KScriptClass *type, std::initializer_list<KScriptClass *> parents) {
    bool first = true;
    for (KScriptClass *parent : parents) {
        if (first) {
            type->Rttis[0].Parent = parent;
            first = false;
            continue;
        }
        KScriptClass::KRtti row;
        row.Parent = parent;
        type->Rttis.Add(std::move(row));
    }
}
