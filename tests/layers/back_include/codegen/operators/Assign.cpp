#include "codegen/operators/Apply.h"
#include <codegen/routines/Routine.h>
