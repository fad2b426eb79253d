#pragma once
#include "codegen/Emitter.h"
#include "codegen/statements/Statement.h"
