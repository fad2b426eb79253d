#pragma once
#include "codegen/expressions/Walk.h"
#include "codegen/calls/Call.h"
