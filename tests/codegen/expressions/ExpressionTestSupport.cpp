/*
 * Compiles one statement of a small source inside the compile's inspection hook and turns the
 * outcome into text that tests can compare. Run installs the hook, Walk looks up the class,
 * routine and statement in it, and WalkIn does the compile and copies the results into `walk`.
 * WalkText and CompactCodeOf then format `walk`, but only if the source itself compiled without
 * messages.
 */
#include "ExpressionTestSupport.h"

#include <cstdio>
#include <cstring>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionCompiler.h"
#include "codegen/statements/StatementExpressions.h"
#include "core/Kexceptions.h"
#include "core/Kstorage.h"
#include "model/ScriptNamespace.h"
#include "model/Statements.h"
#include "support/UText.h"

std::string SpacedHex(const uint8_t *bytes, uint32_t length) {
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        if (!text.empty()) text += ' ';
        text += pair;
    }
    return text;
}

// Index -1 of three statements gives 3 - 1 = 2, the last one.
KScriptObj *ExpressionTest::Statement(KScriptObjRoutine *routine, int index) {
    KListOwner<KScriptObj *, int> &statements = routine->Body->Statements;
    return statements[index < 0 ? statements.Count() + index : index];
}

void ExpressionTest::LayOutObjects(KScriptEngine &engine) {
    KAssembly &assembly = engine.Codegen->Assembly;
    // The extra byte keeps the request above zero when no objects are reserved; widening first
    // keeps the + 1 from overflowing. ObjsLimit leaves that byte out.
    assembly.Objs.reset(KStorageDetail::Reallocate(nullptr, uint64_t(engine.ObjsSize) + 1));
    std::memset(assembly.Objs.get(), 0, size_t(engine.ObjsSize) + 1);
    assembly.ObjsLimit = engine.ObjsSize;
}

// `expression` must be a KScriptParsedExp, as the cast is unchecked. Only EKInternalError is
// caught, and the code produced up to it is still copied; other exceptions leave before the
// copying.
void ExpressionTest::WalkIn(KScriptEngine &engine, KScriptClass *owner, KScriptObjRoutine *method,
                            KScriptContext *scope, KScriptObj *expression, bool discard) {
    walk = KWalk{};
    KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
    auto *parsed = static_cast<KScriptParsedExp *>(expression);
    try {
        CompileExpressionItems(&engine, work, parsed, parsed->First(), scope, method, owner, FindThisParameter(method),
                               discard, -1);
    } catch (const EKInternalError &error) {
        walk.InternalError = Text(error.Message());
    }
    walk.Code = SpacedHex(work->Code->Block(), work->Code->Size());
    for (const KRtStackWindItem &record : *work->Routes) walk.Routes.push_back(record);
    for (const int32_t position : work->Code->PostLinks[KBytecode::PostLinkClass]) walk.ClassLinks.push_back(position);
    for (const KBuildParsingWork::KEmulatorItem &operand : work->Operands) walk.Operands.push_back(operand);
    // Must come after the copies, because releasing a work empties its code, routes and operands.
    engine.Codegen->WorksPool.ReleaseAll();
}

std::u16string ExpressionTest::Run(const std::string &source, const std::function<void(KScriptEngine &)> &body) {
    // Holds `body` by reference, so the hook is valid only while Run is active.
    inspect = [&](KScriptEngine &engine) {
        LayOutObjects(engine);
        body(engine);
    };
    return Compile(source);
}

std::u16string ExpressionTest::Walk(const std::string &source, const char16_t *owner, const char16_t *method, int index,
                                    bool discard) {
    return Run(source, [&](KScriptEngine &engine) {
        KScriptClass *type = FindClass(engine, owner);
        KScriptObjRoutine *routine = FindRoutine(type, method);
        WalkIn(engine, type, routine, routine->Body, Statement(routine, index), discard);
    });
}

std::string ExpressionTest::WalkText(const std::string &source, const char16_t *owner, const char16_t *method,
                                     bool discard) {
    const auto utf8 = [](const std::u16string &text) { return Utf8Text(UString(text.c_str())); };
    const std::u16string result = Walk(source, owner, method, -1, discard);
    // Other messages mean the walk may not have run, so `walk` is not read.
    if (result != u"pass 1 done") return utf8(result);
    return walk.InternalError.empty() ? walk.Code : walk.Code + " | " + utf8(walk.InternalError);
}

std::string ExpressionTest::CompactCodeOf(const std::string &source, bool discard) {
    const auto utf8 = [](const std::u16string &text) { return Utf8Text(UString(text.c_str())); };
    const std::u16string result = Walk(source, u"K", u"F", -1, discard);
    if (result != u"pass 1 done") return utf8(result);
    // Squeezes the code before the error is joined on, so the message keeps its blanks.
    const std::string code = Squeeze(walk.Code);
    return walk.InternalError.empty() ? code : code + " | " + utf8(walk.InternalError);
}
