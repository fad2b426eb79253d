// The fixed Russian texts of the compile errors the image output reports, each named once; "%d"
// marks argument d, filled by FillText.
#pragma once

#include "core/Localization.h"

// A constructor the machine enters that the class lacks: the class (%0) and the class of its one
// explicit parameter (%1, empty for none).
inline constexpr char16_t MissingConstructor[] = u"Отсутствует конструктор '%0(%1)'";
