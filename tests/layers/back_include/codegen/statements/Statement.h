#pragma once
#include "codegen/expressions/Walk.h"
