#pragma once
#include "codegen/expressions/Walk.h"
#include "codegen/../codegen/statements/Statement.h"
