#pragma once
#include "core/Text.h"
#include "code/Buffer.h"
#include "routines/Routine.h"
