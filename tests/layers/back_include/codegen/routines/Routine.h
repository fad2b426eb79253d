#pragma once
#include "codegen/statements/Statement.h"
#include "codegen/code/Buffer.h"
#include "output/Writer.h"
