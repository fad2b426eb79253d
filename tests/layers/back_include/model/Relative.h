#pragma once
#include "Shape.h"
#include "../core/Text.h"
