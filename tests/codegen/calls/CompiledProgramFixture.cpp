/*
 * Builds the inputs of call tests by hand: a name becomes a class, a class becomes a pooled work
 * with one operand and no code, and a list of names becomes a calling work whose SubWorks hold
 * those argument works in order. CallingWork drives the other two helpers for that. The works come
 * from engine.Codegen->WorksPool, and nothing here gives them back.
 */
#include "CompiledProgramFixture.h"

#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "model/LocalVars.h"

KScriptClass *CompiledProgramTest::ClassNamed(KScriptEngine &engine, const std::u16string &name) {
    // Each call peels one star, so "int**" gives the pointer class of int's pointer class.
    if (!name.empty() && name.back() == u'*')
        return KScriptClass::GetPointerType(ClassNamed(engine, name.substr(0, name.size() - 1)), &engine);
    if (name == u"int") return engine.ClassInt;
    if (name == u"double") return engine.ClassDouble;
    if (name == u"string") return engine.ClassString;
    if (name == u"bool") return engine.ClassBool;
    if (name == u"null") return engine.ClassNull;
    if (name == u"object") return engine.ClassObject;
    return FindClass(engine, name);
}

KScriptLexeme CompiledProgramTest::RangeAt(const char16_t *text, int column) {
    // The end lies one past the last character: "abc" at column 1 ends at column 4.
    const int length = UString::TextLength(text);
    return {{text, 0, 9, column}, {text + length, 0, 9, column + length}};
}

KBuildParsingWork *CompiledProgramTest::ArgumentWork(KScriptEngine &engine, KScriptClass *type, int modifier) {
    KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
    KBuildParsingWork::KEmulatorItem operand;
    operand.Kind = KBuildParsingWork::KEmulatorItem::OperandValue;
    operand.StaticType = type;
    operand.IsValue = (type->Flags & KScriptClass::FlagValueType) != 0;
    work->Operands.Add(operand);
    work->ArgumentModifier = modifier;
    return work;
}

KBuildParsingWork *CompiledProgramTest::CallingWork(KScriptEngine &engine,
                                                    const std::vector<std::u16string> &arguments) {
    KBuildParsingWork *work = engine.Codegen->WorksPool.TakeWork();
    for (const std::u16string &argument : arguments) {
        int modifier = KScriptLocalVars::ModifierNone;
        std::u16string name = argument;
        if (name.rfind(u"ref ", 0) == 0) modifier = KScriptLocalVars::ModifierRef;
        if (name.rfind(u"out ", 0) == 0) modifier = KScriptLocalVars::ModifierOut;
        // Both prefixes are four characters long, so one cut serves: "ref int" leaves "int".
        if (modifier != KScriptLocalVars::ModifierNone) name = name.substr(4);
        KScriptClass *type = ClassNamed(engine, name);
        // ArgumentWork reads type->Flags, so a null class has to stop here.
        if (type == nullptr) throw std::runtime_error("no class " + std::string(name.begin(), name.end()));
        work->SubWorks.Add(ArgumentWork(engine, type, modifier));
    }
    return work;
}
