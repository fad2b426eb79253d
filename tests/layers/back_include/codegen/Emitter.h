#pragma once
#include "model/Shape.h"
