// Expressions of small sources compiled after pass 1: the source is declared and completed, then a
// statement of a routine's body is compiled as the routine compiler would, and the work's code, route
// records and operands are kept for the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CodegenTestSupport.h"
#include "Pass1TestSupport.h"
#include "codegen/code/WorksPool.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"

class ExpressionTest : public Pass1Test {
protected:
    // What a compile left: the work's code as "3D 00 ..." hex, its route records, its class RTTI
    // references (post-link list 1), its operands and the internal error that ended it ("" for none).
    struct KWalk {
        std::string Code;
        std::vector<KRtStackWindItem> Routes;
        std::vector<int32_t> ClassLinks;
        std::vector<KBuildParsingWork::KEmulatorItem> Operands;
        std::u16string InternalError;
    };

    // Statement `index` of the routine's body; a negative index counts from the end.
    static KScriptObj *Statement(KScriptObjRoutine *routine, int index);
    // Lays the objects area out as the pipeline does: every byte reserved so far, zeroed.
    static void LayOutObjects(KScriptEngine &engine);

    // Compiles `source`; then, in class `owner`, walks statement `index` of routine `method` in a
    // work of the pool (its discard mark as given) and keeps the result in `walk`. Returns the
    // compile's messages ("pass 1 done" when there are none).
    std::u16string Walk(const std::string &source, const char16_t *owner, const char16_t *method, int index = -1,
                        bool discard = false);
    // Walk's outcome as UTF-8 text: the work's code as hex, followed by " | " and the internal error
    // when one ended the walk; or the compile's messages.
    std::string WalkText(const std::string &source, const char16_t *owner, const char16_t *method,
                         bool discard = false);
    // WalkText of the last statement of K.F.
    std::string CodeOf(const std::string &source, bool discard = false) { return WalkText(source, u"K", u"F", discard); }
    // CodeOf with the blanks taken out of the code (not out of a message or an internal error).
    std::string CompactCodeOf(const std::string &source, bool discard = false);
    // Runs `body` inside a compile of `source`, after pass 1, with the objects area laid out.
    std::u16string Run(const std::string &source, const std::function<void(KScriptEngine &)> &body);

    // Walks `expression`, a statement of `scope` in routine `method` of `owner`, into `walk`; an
    // internal error is kept, a compile error ends the compile.
    void WalkIn(KScriptEngine &engine, KScriptClass *owner, KScriptObjRoutine *method, KScriptContext *scope,
                KScriptObj *expression, bool discard);

    KWalk walk;
};

// Bytes as "3D 00 00 00".
std::string SpacedHex(const uint8_t *bytes, uint32_t length);
