#pragma once
#include "codegen/code/Buffer.h"
#include "codegen/operators/Apply.h"
#include "codegen/calls/Call.h"
