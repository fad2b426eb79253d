// The deepest nesting the compiler's recursive walks enter: the parsers over nested constructs,
// pass 1 over the classes a class needs completed first. Input nested deeper ends with the nesting
// message, never with an exhausted stack.
#pragma once

inline constexpr int MaxNestingDepth = 256;
