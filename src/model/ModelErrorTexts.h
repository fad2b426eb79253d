// The fixed Russian texts of the compile errors the program model reports, each named once; "%d"
// marks argument d, filled by FillText.
#pragma once

#include "core/Localization.h"

// Generic class instances.
inline constexpr char16_t NestedGenericClass[] = u"Обобщённый класс '%0' не может быть вложен в обобщённый класс '%1'";
