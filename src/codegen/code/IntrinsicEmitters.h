// The intrinsic emitters: what a built-in operator, conversion or routine carries instead of a
// body. Each is a constant descriptor of the one instruction that performs the operation — its
// listing name, opcode, length and, for the raising divisions, the offset of the exception route
// operand — named `EmitOp_<listing name>` and generated from IntrinsicEmitters.def.
//
// A routine holds a pointer to its descriptor (`IntrinsicEmitter`), so an emitter is recognised by
// identity: the operator compiler emits nothing for `&EmitOp_Nop` (unary "+" of int and double).
// Nothing of a descriptor ever reaches the image.
#pragma once

#include <array>
#include <cstdint>

#include "vm/Opcodes.h"

struct KIntrinsicEmitter {
    static constexpr int32_t NoRoute = -1;

    const char16_t *ListingName;
    KVMOp Opcode;
    uint32_t Length;             // bytes of the instruction: 1, or 8 for the divisions
    int32_t RouteOperandOffset;  // byte offset of the ExceptionJump operand, or NoRoute

    constexpr bool HasRoute() const noexcept { return RouteOperandOffset != NoRoute; }
};

using IntrinsicEmitter = const KIntrinsicEmitter *;

#define TOVIC_INTRINSIC_EMITTER(name)                                                                                  \
    inline constexpr KIntrinsicEmitter EmitOp_##name{u"" #name, KVMOp::name, KVMOp_##name::OpLength,                   \
                                                     KIntrinsicEmitter::NoRoute};
#define TOVIC_INTRINSIC_EMITTER_ROUTED(name)                                                                           \
    inline constexpr KIntrinsicEmitter EmitOp_##name{u"" #name, KVMOp::name, KVMOp_##name::OpLength,                   \
                                                     int32_t(KVMOp_##name::ExceptionJump)};
#include "codegen/code/IntrinsicEmitters.def"

inline constexpr int IntrinsicEmitterCount = 0
#define TOVIC_INTRINSIC_EMITTER(name)        +1
#define TOVIC_INTRINSIC_EMITTER_ROUTED(name) +1
#include "codegen/code/IntrinsicEmitters.def"
    ;

// Every emitter, in opcode order.
inline constexpr std::array<IntrinsicEmitter, IntrinsicEmitterCount> kIntrinsicEmitters = {
#define TOVIC_INTRINSIC_EMITTER(name)        &EmitOp_##name,
#define TOVIC_INTRINSIC_EMITTER_ROUTED(name) &EmitOp_##name,
#include "codegen/code/IntrinsicEmitters.def"
};
