#pragma once
#include "core/Text.h"
#include "codegen/Emitter.h"
