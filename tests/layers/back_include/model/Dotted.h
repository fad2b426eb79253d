#pragma once
#include "model/../core/Text.h"
#include "model/../codegen/Emitter.h"
#include "model/./../codegen//Emitter.h"
