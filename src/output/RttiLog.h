// The RTTI listing's log: the rows to list, gathered while pass 1 completes the classes (only when
// listings are written), and the listing's file, open from the moment the listing is written until
// the engine goes.
#pragma once

#include "core/Kfiles.h"
#include "core/Klist.h"
#include "model/ScriptClass.h"

class KDebugRttiLog : public KStreamFile, public KList<KScriptClass::KRtti *, int> {
public:
    KDebugRttiLog() noexcept = default;
    KDebugRttiLog(const KDebugRttiLog &) = delete;
    KDebugRttiLog &operator=(const KDebugRttiLog &) = delete;
};
