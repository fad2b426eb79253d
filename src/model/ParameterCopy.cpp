#include "model/ParameterCopy.h"

#include <memory>

#include "model/ParsedType.h"

namespace {
// A new parsed type (or parsed expression) of the source's kind holding copies of its items; its
// own range is the source's, so messages about the copy land where they land for the source.
std::unique_ptr<KScriptParsedType> CopyParsedType(const KScriptParsedType &source) {
    std::unique_ptr<KScriptParsedType> copy;
    if (source.ObjectKind == KindParsedExp)
        copy = std::make_unique<KScriptParsedExp>(source.Range());
    else
        copy = std::make_unique<KScriptParsedType>(source.Range());
    copy->Assign(source);
    return copy;
}

bool IsParsedType(const KScriptObj *type) noexcept {
    return type != nullptr && (type->ObjectKind == KindParsedType || type->ObjectKind == KindParsedExp);
}
}  // namespace

KScriptLocalVars::KLocalVar CopyParameter(const KScriptLocalVars::KLocalVar &source) {
    std::unique_ptr<KScriptParsedType> type;
    if (IsParsedType(source.Type)) type = CopyParsedType(*static_cast<const KScriptParsedType *>(source.Type));
    auto name = std::make_unique<UString>(source.Name != nullptr ? *source.Name : UString());
    KScriptObj *copiedType = type ? type.release() : source.Type;
    return KScriptLocalVars::KLocalVar{source.Range,  0, copiedType, nullptr, name.release(), source.Modifier,
                                       source.Ordinal};
}
