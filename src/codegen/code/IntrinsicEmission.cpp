// Applying an intrinsic emitter through the code buffer's insertion protocol.
#include "codegen/code/IntrinsicEmission.h"

#include "codegen/code/Bytecode.h"
#include "codegen/code/Instruction.h"
#include "codegen/code/RtStackWind.h"
#include "codegen/code/WorksPool.h"
#include "core/Kexceptions.h"

namespace {

// The insertion takes the instruction's length and route operand from the instruction set; the
// descriptors must name the same.
constexpr bool DescriptorsAgreeWithTheInstructionSet() {
    for (IntrinsicEmitter emitter : kIntrinsicEmitters) {
        if (emitter->Length != VMOpInfo(emitter->Opcode).Size) return false;
        if (emitter->RouteOperandOffset != RouteOperandOffset(emitter->Opcode)) return false;
    }
    return true;
}
static_assert(DescriptorsAgreeWithTheInstructionSet());

}  // namespace

uint8_t *EmitIntrinsic(const KIntrinsicEmitter &emitter, KBuildParsingWork &work, int32_t &position) {
    if (work.Code == nullptr || work.Routes == nullptr) throw EKUnexpectedExecutionPoint();
    const KWindRecord record = emitter.HasRoute() ? KWindRecord::Routed(0) : KWindRecord{};
    const int32_t at = InsertInstruction(*work.Code, work.Routes.get(), position, KInstruction(emitter.Opcode), record);
    return work.Code->Block() + at;
}
