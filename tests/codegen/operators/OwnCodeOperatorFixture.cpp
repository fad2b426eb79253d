/*
 * Compiles a source with a class K, walks the last statement of K.F and returns its code, with any
 * internal error behind a bar. A compile that does not end in "pass 1 done" returns its message
 * instead.
 */
#include "OwnCodeOperatorFixture.h"

#include "base/ScriptEngine.h"
#include "model/Routine.h"
#include "model/Statements.h"
#include "support/UText.h"

std::string OwnCodeOperatorTest::CodeOf(const std::string &source, bool discard,
                                        const std::function<void(KScriptEngine &)> &inspect) {
    // Reset first, so that the class found by an earlier call cannot show up for this one.
    resultType = "?";
    const std::u16string result = Run(source, [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, u"K");
        KScriptObjRoutine *routine = FindRoutine(type, u"F");
        WalkIn(engine, type, routine, routine->Body, Statement(routine, -1), discard);
        if (walk.Operands.size() == 1 && walk.Operands[0].StaticType != nullptr)
            resultType = Utf8Text(walk.Operands[0].StaticType->GetText());
        if (inspect) inspect(engine);
    });
    if (result != u"pass 1 done") return Utf8Text(UString(result.c_str()));
    return walk.InternalError.empty() ? walk.Code : walk.Code + " | " + Utf8Text(UString(walk.InternalError.c_str()));
}
