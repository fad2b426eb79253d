/*
 * Reaches the emitter header through a macro-expanded name and through include_next.
 */
#pragma once
#define HEADER "codegen/Emitter.h"
#include HEADER
#include_next <codegen/Emitter.h>
#include_next <vector>
