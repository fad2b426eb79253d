// The literal and keyword items: char, int, double, string and bool literals push their constant
// at once; null pushes nothing until it is used; this sets DP to the object of the routine.
#include "codegen/expressions/LiteralItems.h"

#include <cstring>

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "codegen/CodegenErrorTexts.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/ExpressionSteps.h"
#include "codegen/expressions/NameItems.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "model/ScriptClass.h"
#include "parser/OperatorTable.h"
#include "parser/StatementParser.h"
#include "vm/VmMemory.h"

namespace {

using Item = KScriptParsedType::KSeqItem;
using Exp = KScriptParsedExp;
using Operand = KBuildParsingWork::KEmulatorItem;

// A string object in the objects area, from its count word h: the count (h), the two header words
// (s = h + 4 and s + 4), the length (s + 8), the units and a 0 unit (s + 12). The count and header
// words are written when the image is linked.
constexpr int64_t StringHeaderBytes = 4 + 8 + 4;
constexpr int64_t StringLengthAt = 8;
constexpr int64_t StringTextAt = 12;
constexpr int64_t ObjectAlignment = 4;

// Writes a new string object for `text` at the fill position (rounded up to 4) and returns its
// count word's offset. An object that would pass the literal room is an internal error.
int64_t WriteStringObject(KScriptEngine &engine, const UString &text) {
    KAssembly &assembly = engine.Codegen->Assembly;
    const int64_t h = (int64_t(engine.ObjsFillPosition) + ObjectAlignment - 1) / ObjectAlignment * ObjectAlignment;
    const int64_t end = h + StringHeaderBytes + 2 * (int64_t(text.Length()) + 1);
    if (assembly.Objs == nullptr || end > assembly.ObjsLimit || end > engine.ObjsSize)
        throw EKInternalError(UString(u"String literal beyond the room of the objects area"));
    uint8_t *s = assembly.Objs.get() + h + 4;
    WriteU32(s + StringLengthAt, uint32_t(text.Length()));
    const char16_t *units = text.c_str();
    for (int i = 0; i <= text.Length(); ++i) WriteU16(s + StringTextAt + 2 * i, uint16_t(units[i]));
    engine.ObjsFillPosition = int(end);
    return h;
}

// The objects-area offset of the string object of a literal. The instances of a generic class
// compile the same literals in the same order: the instance compiled first writes the objects and
// the others take them over one by one.
int32_t StringObjectOffset(KExpressionCompile &compile, const Exp::KSeqItemString &literal) {
    KAssembly &assembly = compile.Engine->Codegen->Assembly;
    KScriptClass *type = compile.Class;
    KScriptClass *generic = type != nullptr ? type->TemplateOrigin : nullptr;
    if (generic != nullptr && generic->StaticDataInstance == nullptr) generic->StaticDataInstance = type;
    int64_t h;
    if (generic == nullptr || generic->StaticDataInstance == type) {
        h = WriteStringObject(*compile.Engine, literal.Value());
        compile.Engine->Codegen->AnnounceStringObject(*compile.Engine, int32_t(h), literal.Value());
        if (generic != nullptr) generic->StringConstantOffsets.Add(static_cast<unsigned int>(h));
    } else {
        const int k = assembly.TemplateLiteralIndex;
        h = generic->StringConstantOffsets[k];
        assembly.TemplateLiteralIndex = k + 1;
    }
    return int32_t(h + 4);
}

struct KLiteral {
    KInstruction Instruction;
    int32_t StackDelta;
    KScriptClass *Type;
};

KLiteral LiteralOf(KExpressionCompile &compile, const Item &item) {
    const KScriptEngine &engine = *compile.Engine;
    switch (item.Kind) {
    case Exp::ItemChar: {
        KInstruction push(KVMOp::PushChar);
        push.Set(KVMOp_PushChar::Value, Exp::As<Exp::KSeqItemChar>(item).Value);
        return {push, 2, engine.ClassByte};
    }
    case Exp::ItemInt: {
        KInstruction push(KVMOp::PushInt);
        push.Set(KVMOp_PushInt::Value, Exp::As<Exp::KSeqItemInt>(item).Value);
        return {push, 4, engine.ClassInt};
    }
    case Exp::ItemDouble: {
        KInstruction push(KVMOp::PushDouble);
        push.SetDouble(KVMOp_PushDouble::Value, Exp::As<Exp::KSeqItemDouble>(item).Value);
        return {push, 8, engine.ClassDouble};
    }
    case Exp::ItemString: {
        KInstruction push(KVMOp::PushStringRef);
        push.Set(KVMOp_PushStringRef::AssemblyOff, StringObjectOffset(compile, Exp::As<Exp::KSeqItemString>(item)));
        return {push, 4, engine.ClassString};
    }
    case Exp::ItemBool: {
        KInstruction push(KVMOp::PushBool);
        push.Set(KVMOp_PushBool::Value, Exp::As<Exp::KSeqItemBool>(item).Value ? 1 : 0);
        return {push, 4, engine.ClassBool};
    }
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// Blocks and the try, exception and finally parts: the scopes in which this may be used.
bool IsBlockScope(const KScriptContext *scope) { return scope != nullptr && HoldsStatementList(scope->ObjectKind); }

}  // namespace

const Item *CompileLiteralItem(KExpressionCompile &compile, const Item *item) {
    const KLiteral literal = LiteralOf(compile, *item);
    KBytecode &code = compile.Code();
    const int32_t p = AppendInstruction(code, &compile.Routes(), literal.Instruction,
                                        KWindRecord::StackChange(literal.StackDelta));
    if (item->Kind == Exp::ItemString) code.AddPostLink(KBytecode::PostLinkString, p);
    Operand &constant = compile.Push(Operand::OperandConstant, *item);
    constant.StartPosition = p;
    constant.CodePosition = code.End();
    constant.StaticType = literal.Type;
    constant.IsValue = IsValueClass(literal.Type) ? 1 : 0;
    return compile.Next(item);
}

const Item *CompileNullItem(KExpressionCompile &compile, const Item *item) {
    Operand &constant = compile.Push(Operand::OperandConstant, *item);
    constant.StartPosition = constant.CodePosition = compile.Code().End();
    constant.StaticType = compile.Engine->ClassNull;
    constant.IsValue = IsValueClass(constant.StaticType) ? 1 : 0;
    return compile.Next(item);
}

const Item *CompileThisItem(KExpressionCompile &compile, const Item *item) {
    const UString word = KeywordText(keyword_rows::RowThis);
    if (!IsBlockScope(compile.Scope)) compile.Report(FillText(KeywordMisused, word), *item);
    KScriptLocalVars::KLocalVar *self = compile.ThisParameter;
    if (self == nullptr) compile.Report(FillText(KeywordInStaticMethod, word), *item);
    const Item *next = compile.Next(item);
    if (next != nullptr && next->Kind == Exp::ItemOperation &&
        Exp::As<Exp::KSeqItemOperation>(*next).Operation == OpMember)
        return CompileThisMember(compile, next);
    KBytecode &code = compile.Code();
    const int32_t p = AppendInstruction(
        code, &compile.Routes(), KInstruction(KVMOp::BPOffDrf_SetDP).Set(KVMOp_BPOffDrf_SetDP::BPOffDrf, self->FrameOffset));
    Operand &object = compile.Push(Operand::OperandDataPointer, *item);
    object.StartPosition = p;
    object.CodePosition = code.End();
    object.LastDataPointerOp = VMOpByte(KVMOp::BPOffDrf_SetDP);
    object.StaticType = ResolvedClass(self->Type);
    object.IsValue = 1;
    return next;
}
