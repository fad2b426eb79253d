#pragma once
#include "codegen/routines/Routine.h"
