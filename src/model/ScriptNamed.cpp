/*
 * Builds the names that messages show and compares source text with stored names. GetText starts
 * from an empty string and BuildFullName climbs the scope chain before it appends anything, so the
 * outermost name comes first. Template arguments go back through GetText, which spells out nested
 * instances in full.
 */
#include "model/ScriptNamed.h"

#include "model/ScriptClass.h"

KScriptNamed::KScriptNamed(int kind, const KScriptLexeme &range, KScriptContext *scope, UString name)
    : KScriptContext(kind, range, scope), Name(static_cast<UString &&>(name)) {
    // Copies the member, because the parameter's text has already been moved into Name.
    LocaleNames.Add(Name);
}

UString KScriptNamed::GetText() const {
    UString text;
    BuildFullName(this, text);
    return text;
}

namespace {
void AppendTemplateText(const KScriptClass &type, UString &text) {
    const bool generic = type.IsGeneric();
    if (!generic && type.TemplateOrigin == nullptr) return;
    text += UString(u"<");
    for (int i = 0; i < type.TemplateParams.Count(); ++i) {
        if (i > 0) text += UString(u", ");
        const KScriptClass::KTemplateParam &param = type.TemplateParams.Items()[i];
        // Each argument builds its own string: the dot rule in BuildFullName looks at the text so
        // far and would misplace a "." after "<". Two parameters K and V give "<K, V>".
        text += generic ? LexemeText(param.Name) : param.Argument->GetText();
    }
    text += UString(u">");
}
}  // namespace

void BuildFullName(const KScriptNamed *entity, UString &text) {
    if (entity->Scope == nullptr) return;
    // The cast requires every enclosing scope to be a KScriptNamed; blocks, for one, are not.
    BuildFullName(static_cast<const KScriptNamed *>(entity->Scope), text);
    if (!text.IsEmpty()) text += UString(u".");
    text += entity->Name;
    if (entity->ObjectKind == KindClass) AppendTemplateText(*static_cast<const KScriptClass *>(entity), text);
}

bool MatchLocaleNames(const KScriptLexeme &name, const KLocaleNames &names) {
    for (const UString &entry : names)
        if (TextEqualsLexeme(entry, name)) return true;
    return false;
}

UString LexemeText(const KScriptLexeme &range) {
    if (range.Begin.Pointer == nullptr || range.End.Pointer <= range.Begin.Pointer) return UString();
    return UString(range.Begin.Pointer, int(range.End.Pointer - range.Begin.Pointer));
}

bool TextEqualsLexeme(const UString &text, const KScriptLexeme &range) noexcept {
    const char16_t *first = range.Begin.Pointer;
    const char16_t *last = range.End.Pointer;
    // A null or reversed range becomes an empty one, so it equals only an empty text.
    if (first == nullptr || last < first) last = first;
    return RangesEqual(text.c_str(), text.c_str() + text.Length(), first, last);
}

bool SameText(const UString &a, const UString &b) noexcept {
    return RangesEqual(a.c_str(), a.c_str() + a.Length(), b.c_str(), b.c_str() + b.Length());
}
