// The intrinsic emitters: how code generation performs an intrinsic (model/IntrinsicId.h), the
// operation a built-in operator, conversion or routine carries instead of a body. Each is a
// constant descriptor of the one instruction that performs the operation — its listing name,
// opcode, length and, for a row of the raising form, the offset of the exception route operand —
// named `EmitOp_<listing name>` and generated from the rows of model/Intrinsics.def, as the ids are.
//
// A routine stores the id of its intrinsic; IntrinsicEmitterOf maps the id to its descriptor.
// Nothing of a descriptor ever reaches the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/IntrinsicId.h"
#include "vm/Opcodes.h"

struct KIntrinsicEmitter {
    static constexpr int32_t NoRoute = -1;

    const char16_t *ListingName;
    KVMOp Opcode;
    uint32_t Length;             // bytes of the instruction, as its opcode row gives them
    int32_t RouteOperandOffset;  // byte offset of the ExceptionJump operand, or NoRoute

    constexpr bool HasRoute() const noexcept { return RouteOperandOffset != NoRoute; }
};

using IntrinsicEmitter = const KIntrinsicEmitter *;

#define TOVIC_INTRINSIC(name)                                                                                          \
    inline constexpr KIntrinsicEmitter EmitOp_##name{u"" #name, KVMOp::name, KVMOp_##name::OpLength,                   \
                                                     KIntrinsicEmitter::NoRoute};
#define TOVIC_INTRINSIC_ROUTED(name)                                                                                   \
    inline constexpr KIntrinsicEmitter EmitOp_##name{u"" #name, KVMOp::name, KVMOp_##name::OpLength,                   \
                                                     int32_t(KVMOp_##name::ExceptionJump)};
#include "model/Intrinsics.def"

inline constexpr int IntrinsicEmitterCount = IntrinsicCount;

// Every emitter, in opcode order, which is the order of the ids: id i has the emitter at i - 1.
inline constexpr std::array<IntrinsicEmitter, IntrinsicEmitterCount> kIntrinsicEmitters = {
#define TOVIC_INTRINSIC(name)        &EmitOp_##name,
#define TOVIC_INTRINSIC_ROUTED(name) &EmitOp_##name,
#include "model/Intrinsics.def"
};

// The emitter of intrinsic `id`, or null for KIntrinsicId::None (a routine that is no intrinsic).
constexpr IntrinsicEmitter IntrinsicEmitterOf(KIntrinsicId id) noexcept {
    return id == KIntrinsicId::None ? nullptr : kIntrinsicEmitters[size_t(id) - 1];
}
