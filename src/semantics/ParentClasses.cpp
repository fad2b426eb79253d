/*
 * Replaces the parent names of a class by the classes they stand for, first in the class's own
 * parent records and then in the lists of its partial parts. A parent slot holds either a parsed
 * name or a class, and its ObjectKind tells which, so slots resolved earlier are skipped. The
 * records must come first, because each part is compared with them by class address, position by
 * position. The caller's chain is handed through to name resolution at every step.
 */
#include "semantics/ParentClasses.h"

#include "base/Diagnostics.h"
#include "core/Kexceptions.h"
#include "model/ParsedType.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "semantics/NameResolution.h"
#include "semantics/SemanticErrorTexts.h"

namespace {

// The first item of a parent name that is still parsed; a name without items is an internal error.
const KScriptParsedType::KSeqItem &FirstItemOf(const KScriptObj *slot) {
    // The cast is unchecked, so the slot must have passed IsParsed before.
    const auto *parsed = static_cast<const KScriptParsedType *>(slot);
    if (parsed->IsEmpty()) throw KException(UString(u"Out of storage"));
    return *parsed->First();
}

bool IsParsed(const KScriptObj *slot) noexcept { return slot != nullptr && slot->ObjectKind == KindParsedType; }

// DifferingParentLists stored at `place`, then reported at the class.
[[noreturn]] void ReportDifferingParts(KScriptEngine *engine, KScriptClass *type, const KScriptLexeme &place) {
    const UString text = FillText(DifferingParentLists, type->Name);
    engine->Diagnostics->StoreError(text, place);
    engine->Diagnostics->ReportErrorAt(text, type->Range());
}

void ResolveRecords(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    KDiagnostics &diagnostics = *engine->Diagnostics;
    for (int i = 0; i < type->Rttis.Count(); ++i) {
        if (!IsParsed(type->Rttis[i].Parent)) continue;
        // Taken as a copy, because ResolveParentClass may delete the parsed name that owns this
        // item, while the errors below still need its position.
        const KScriptLexeme position = FirstItemOf(type->Rttis[i].Parent);
        ResolveParentClass(engine, type->Rttis[i].Parent, position, type, chain);
        const KScriptObj *parent = type->Rttis[i].Parent;
        // Records before i are already resolved, so comparing addresses is enough. For parents A,
        // B, A the third name is reported, when i is 2 and j is 0.
        for (int j = 0; j < i; ++j)
            if (type->Rttis[j].Parent == parent)
                diagnostics.ReportErrorAt(FillText(DuplicateParentClass, parent->GetText()), position);
        // The root object class gives a part of no size and no layout of its own: it stands alone.
        if (parent == engine->ClassObject && type->Rttis.Count() > 1)
            diagnostics.ReportErrorAt(FillText(ParentClassNotAlone, parent->GetText()), position);
    }
}

void CheckPart(KScriptEngine *engine, KScriptClass *type, KScriptClass::KPartial &part, KClassesChain &chain) {
    const int names = part.Ancestors.Count();
    const int records = type->Rttis.Count();
    // A part may leave out its parents only when the root object class is the single record. With
    // two records, a part naming none or one is refused.
    const bool onlyObject = records == 1 && type->Rttis[0].Parent == engine->ClassObject;
    if (names != records && !(names == 0 && onlyObject)) ReportDifferingParts(engine, type, part.Position);
    for (int k = 0; k < names; ++k) {
        KScriptClass::KPartialAncestor &ancestor = part.Ancestors[k];
        if (!IsParsed(ancestor.Parent)) continue;
        const KScriptLexeme position = FirstItemOf(ancestor.Parent);
        ResolveParentClass(engine, part.Ancestors[k].Parent, position, type, chain);
        // Order matters as well as membership: a part naming B, A against records A, B fails at k
        // = 0.
        if (part.Ancestors[k].Parent != type->Rttis[k].Parent) ReportDifferingParts(engine, type, position);
    }
}

}  // namespace

void ResolveParentClass(KScriptEngine *engine, KScriptObj *&slot, const KScriptLexeme &position, KScriptClass *type,
                        KClassesChain &chain) {
    auto *parsed = static_cast<KScriptParsedType *>(slot);
    KScriptLookup result;
    ResolveName(engine, ResolveModeParent, parsed->Items, parsed->First(), type->Scope, nullptr,
                type, chain, result);
    KScriptClass *found = GetResolvedClass(result);
    if (found == nullptr) throw EKUnexpectedExecutionPoint();
    // The name is freed only after ResolveName has read its items, and the slot is overwritten at
    // once so that it does not keep a dangling pointer. The checks below work on the class and the
    // copied position, no longer on the name.
    if (type->TemplateOrigin == nullptr) delete parsed;
    slot = found;
    KDiagnostics &diagnostics = *engine->Diagnostics;
    if (found->ObjectKind != KindClass) diagnostics.ReportErrorAt(ParentClassNameExpected, position);
    // A value has no object header to hold a class link, so a value type neither is nor has a
    // parent other than the root object class.
    const bool valueParent = (found->Flags & KScriptClass::FlagValueType) != 0;
    const bool valueChild = (type->Flags & KScriptClass::FlagValueType) != 0 && found != engine->ClassObject;
    if (valueParent || valueChild) diagnostics.ReportErrorAt(StructInheritance, position);
}

void CheckPartialParents(KScriptEngine *engine, KScriptClass *type, KClassesChain &chain) {
    ResolveRecords(engine, type, chain);
    for (int p = 0; p < type->Partials.Count(); ++p) CheckPart(engine, type, type->Partials[p], chain);
    // Emptied only after every part has passed. A further call then finds no parts and skips the
    // records already resolved.
    type->Partials.SetCount(0);
}
