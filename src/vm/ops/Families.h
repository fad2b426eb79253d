// Every family of instruction handlers the run loop dispatches to. Add a family's header here.
#pragma once

#include "vm/ops/ControlOps.h"
#include "vm/ops/ObjectOps.h"
#include "vm/ops/StackOps.h"
#include "vm/ops/TypeOps.h"

#include "vm/ops/ArithmeticOps.h"
#include "vm/ops/NativeOps.h"
#include "vm/ops/StringOps.h"
