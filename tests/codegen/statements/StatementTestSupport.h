// Statement code of routine bodies compiled from source: pass 1 runs over the source, then the
// body of the routine F of class T is compiled as routine assembly would frame it (a stub routine
// context: the routine's route list, the body, the list patched to the body's end).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Pass1TestSupport.h"
#include "codegen/code/Instruction.h"

class KScriptObjRoutine;

using Bytes = std::vector<uint8_t>;

// The bytes of a sequence of instructions.
Bytes Code(std::initializer_list<KInstruction> instructions);
Bytes Concat(std::initializer_list<Bytes> parts);
// An instruction with one integer operand set.
KInstruction Op(KVMOp op, uint32_t offset, int64_t value);
inline KInstruction Op(KVMOp op) { return KInstruction(op); }
inline KInstruction Jump(int32_t distance) { return Op(KVMOp::Jump, KVMOp_Jump::Jump, distance); }
inline KInstruction NoExceptionJump(int32_t distance) {
    return Op(KVMOp::NoExceptionJump, KVMOp_NoExceptionJump::Jump, distance);
}
inline KInstruction FalseJump(int32_t distance) {
    return Op(KVMOp::SLBoolDrf_FalseJump__Remove, KVMOp_SLBoolDrf_FalseJump__Remove::ShortJump, distance);
}
inline KInstruction Throw(int32_t route) { return Op(KVMOp::E_Throw, KVMOp_E_Throw::ExceptionJump, route); }
inline KInstruction ExceptionJump(int32_t route) {
    return Op(KVMOp::E_ExceptionJump, KVMOp_E_ExceptionJump::ExceptionJump, route);
}
inline KInstruction Catch(int32_t frameOffset) { return Op(KVMOp::Catch, KVMOp_Catch::BPOff, frameOffset); }
inline int32_t Size(const Bytes &bytes) { return int32_t(bytes.size()); }

// The source of a class T with a static procedure F of this body.
inline std::string Procedure(const std::string &body) { return "class T { static F() { " + body + " } }"; }

// The routes that reached a routine's list: {position, route-operand offset}.
using Routes = std::vector<std::pair<int32_t, int32_t>>;

struct KCompiledBody {
    std::u16string Outcome;  // "pass 1 done", or the messages, or the internal error's text
    Bytes Body;              // from the routine's first byte to the end of the body
    int32_t Start = 0;       // the routine's first byte in the assembly code
    // The routes that reached the routine's list: {position from Start, route-operand offset}.
    std::vector<std::pair<int32_t, int32_t>> Routes;
    std::vector<int32_t> ClassLinks;  // post-link list 1, positions from Start
    bool HasReturn = false;
    std::map<std::u16string, int32_t> Rows;    // the class's first RTTI record's link index, by class name
    std::map<std::u16string, int32_t> Frame;   // frame offsets of F's locals by name
    std::map<std::u16string, Bytes> Releases;  // the release code of each of F's locals, by name
    int ObjsSize = 0, ReturnObj = 0, BreakObj = 0, ContinueObj = 0;
    int DebugPoints = 0;
};

class StatementCodeTest : public Pass1Test {
protected:
    // Compiles T.F of `source`, its code starting at `start` (filler before it).
    KCompiledBody CompileBody(const std::string &source, int32_t start = 0, bool debugHooks = false);

    // AssemblyOff_Push of a prebuilt object for an instruction at `position` in the routine.
    static KInstruction PushPrebuilt(const KCompiledBody &body, int objectOffset, int32_t position);
    // Push 4 and Exception_Is of the class.
    static Bytes ClassTest(const KCompiledBody &body, const std::u16string &className);
};
