// KScriptBuiltExp: an expression compiled once and kept as a statement object, with its code and
// the route records its code leaves for the block it goes into. A field initialiser is built this
// way and appended (copied) into every constructor that needs it.
#pragma once

#include <memory>
#include <utility>

#include "codegen/code/Bytecode.h"
#include "codegen/code/RtStackWind.h"
#include "model/ScriptObj.h"

class KScriptBuiltExp : public KScriptObj {
public:
    // Takes over a code buffer and its route list; the range is empty.
    KScriptBuiltExp(std::unique_ptr<KBytecode> code, std::unique_ptr<KRtStackWind> routes) noexcept
        : KScriptObj(KindBuiltExp), Code(std::move(code)), Routes(std::move(routes)) {}

    std::unique_ptr<KBytecode> Code;
    std::unique_ptr<KRtStackWind> Routes;
};
