#pragma once
#include <vector>
#include <core/Text.h>
#include <codegen/Emitter.h>
