#include "model/RoutineSignatureHash.h"

#include <string_view>

#include "model/NameText.h"
#include "model/Routine.h"

size_t CombineHash(size_t hash, size_t value) noexcept {
    return hash ^ (value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2));
}

const std::vector<int> &KPositionsBySignature::Of(const KScriptObjRoutine &routine) const {
    static const std::vector<int> none;
    const auto same = positions.find(RoutineSignatureHash(routine));
    return same != positions.end() ? same->second : none;
}

size_t RoutineSignatureHash(const KScriptObjRoutine &routine) {
    size_t hash = NameTextHash(NameText(routine.Name));
    const int count = routine.Count();
    if (count == 0) return CombineHash(hash, 1);
    for (int i = ImplicitParameterCount(routine); i < count; ++i) {
        const KScriptLocalVars::KLocalVar &parameter = routine.At(i);
        hash = CombineHash(CombineHash(hash, reinterpret_cast<size_t>(parameter.Type)), size_t(parameter.Modifier));
    }
    return hash;
}
