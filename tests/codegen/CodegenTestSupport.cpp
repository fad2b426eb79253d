/*
 * Support for code generation tests: it turns emitted bytecode and route records into text that a
 * test can compare, looks up compiled entities by name, and builds operands by hand. A test
 * usually enters through WithClasses, which compiles a source and hands the live engine to a
 * callback, where the lookups and KHandOperands work on it. A failed lookup records a test failure
 * and then throws, since it has nothing to return.
 */
#include "CodegenTestSupport.h"

#include <gtest/gtest.h>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "core/Kexceptions.h"
#include "model/ScriptNamespace.h"
#include "support/UText.h"

// Covers the bytes from `from` up to but not including `to`; a negative `to` means the end of the
// code. Byte 0x2F gives "2F", with no separators.
std::string Hex(const KBytecode &code, int32_t from, int32_t to) {
    static const char digits[] = "0123456789ABCDEF";
    if (to < 0) to = code.End();
    std::string text;
    for (int32_t i = from; i < to; ++i) {
        const uint8_t byte = code.Block()[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Emits a real PushInt and reads back from its operand on, so the byte order is the emitter's own.
std::string Word(int32_t value) {
    KBytecode code;
    AppendInstruction(code, nullptr, KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, value));
    return Hex(code, KVMOp_PushInt::Value);
}

std::string Squeeze(const std::string &text) {
    std::string squeezed;
    for (char c : text)
        if (c != ' ') squeezed += c;
    return squeezed;
}

KScriptClass *FindClass(KScriptEngine &engine, const std::u16string &name) {
    for (KScriptNamed *member : engine.RootNamespace->Members) {
        auto *type = dynamic_cast<KScriptClass *>(member);
        if (type != nullptr && Text(type->Name) == name) return type;
    }
    ADD_FAILURE() << "no class " << UStringToAString(UString(name.c_str())).c_str();
    throw EKUnexpectedExecutionPoint();
}

// Entries declared by another class are skipped. Among overloads the first in list order wins,
// with Routines searched before StaticRoutines.
KScriptObjRoutine *FindRoutine(KScriptClass *type, const std::u16string &name) {
    for (const KScriptClass::KRoutines *list : {&type->Routines, &type->StaticRoutines}) {
        for (const KScriptClass::KRoutineEnvelop &entry : *list)
            if (entry.DeclaringClass() == type && Text(entry.Routine->Name) == name) return entry.Routine;
    }
    ADD_FAILURE() << "no routine " << UStringToAString(UString(name.c_str())).c_str();
    throw EKUnexpectedExecutionPoint();
}

const KScriptClass::KField &FindField(KScriptClass *type, const std::u16string &name) {
    for (const KScriptClass::KField &field : type->Fields)
        if (Text(*field.Declaration->Name) == name) return field;
    ADD_FAILURE() << "no field " << UStringToAString(UString(name.c_str())).c_str();
    throw EKUnexpectedExecutionPoint();
}

void CompiledClassesTest::WithClasses(const std::string &source, const std::function<void(KScriptEngine &)> &check) {
    bool checked = false;
    inspect = [&](KScriptEngine &engine) {
        checked = true;
        check(engine);
    };
    EXPECT_EQ(Compile(source), u"pass 1 done");
    EXPECT_TRUE(checked);
    // The hook refers to locals of this call, so it must not stay set after the return.
    inspect = nullptr;
}

// Expects `emit` to add exactly one message, whether or not it also throws a parse error. That
// message is removed again, so the engine's list is as before.
std::u16string ReportedError(KScriptEngine &engine, const std::function<void()> &emit) {
    KDiagnostics &messages = *engine.Diagnostics;
    const int before = messages.Count();
    try {
        emit();
    } catch (const KScriptParseError &) {}
    if (messages.Count() != before + 1) {
        ADD_FAILURE() << "no error reported";
        return u"";
    }
    const std::u16string text = Text(messages[before].Text);
    messages.Truncate(before);
    return text;
}

KHandOperands::KHandOperands(KScriptEngine &engine) : engine(engine), work(engine.Codegen->WorksPool.TakeWork()) {}

// Releases the whole pool, not just this object's work.
KHandOperands::~KHandOperands() { engine.Codegen->WorksPool.ReleaseAll(); }

// `access` is the index of the instruction before which AccessPosition is taken. With two
// instructions, 1 gives the start of the second and 2 the end of the code.
KHandOperands::KOperand &KHandOperands::Push(int kind, KScriptClass *type, std::initializer_list<KInstruction> code,
                                             int access) {
    KOperand operand;
    operand.Kind = kind;
    operand.StaticType = type;
    operand.StartPosition = work->Code->End();
    int index = 0;
    for (const KInstruction &instruction : code) {
        if (index++ == access) operand.AccessPosition = work->Code->End();
        AppendInstruction(*work->Code, nullptr, instruction);
    }
    if (index == access) operand.AccessPosition = work->Code->End();
    operand.CodePosition = work->Code->End();
    return *work->Operands.Add(operand);
}

// Position 12 with a route and delta 4 gives "12:R+4"; a mark gives "12:M" without its delta.
std::string RouteRecordText(const KRtStackWindItem &record) {
    std::string text = std::to_string(record.Position) + ":";
    if (record.IsMark()) return text + "M";
    if (record.HasRoute()) text += "R";
    return text + (record.StackDelta >= 0 ? "+" : "") + std::to_string(record.StackDelta);
}

std::string KHandOperands::Routes() const {
    std::string text;
    for (const KRtStackWindItem &record : *work->Routes) text += (text.empty() ? "" : " ") + RouteRecordText(record);
    return text;
}
