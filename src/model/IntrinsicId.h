// The id of an intrinsic: the one instruction that a built-in operator, conversion or routine
// performs instead of a body. A routine of native marker 1 stores its id; code generation maps the
// id to the instruction's emitter (codegen/code/IntrinsicEmitters.h). Both are generated from
// Intrinsics.def, so an intrinsic is added by one row there.
#pragma once

#include <cstdint>

enum class KIntrinsicId : uint8_t {
    None,  // no intrinsic: the routine has a body or is a library method
#define TOVIC_INTRINSIC(name)        name,
#define TOVIC_INTRINSIC_ROUTED(name) name,
#include "model/Intrinsics.def"
};

// The intrinsics, None not counted; the ids of the rows run from 1 to this count, in row order.
inline constexpr int IntrinsicCount = 0
#define TOVIC_INTRINSIC(name)        +1
#define TOVIC_INTRINSIC_ROUTED(name) +1
#include "model/Intrinsics.def"
    ;
