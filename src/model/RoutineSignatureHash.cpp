#include "model/RoutineSignatureHash.h"

#include <functional>
#include <string_view>

#include "model/Routine.h"

size_t CombineHash(size_t hash, size_t value) noexcept {
    return hash ^ (value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
}

size_t RoutineSignatureHash(const KScriptObjRoutine &routine) {
    size_t hash = std::hash<std::u16string_view>()({routine.Name.c_str(), size_t(routine.Name.Length())});
    const int count = routine.Count();
    if (count == 0) return CombineHash(hash, 1);
    for (int i = ImplicitParameterCount(routine); i < count; ++i) {
        const KScriptLocalVars::KLocalVar &parameter = routine.At(i);
        hash = CombineHash(CombineHash(hash, reinterpret_cast<size_t>(parameter.Type)), size_t(parameter.Modifier));
    }
    return hash;
}
