/*
 * Builds message texts by joining pieces: fields and properties share one class-dot-name form,
 * while routines choose between a name, an operator and a cast form. Indexers reuse the routine
 * signature without its parameters and add their own bracketed list. Null types, classes and names
 * add nothing, so an entity that lacks them still gets a text.
 */
#include "model/EntityTexts.h"

#include "base/CharacterClasses.h"
#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "model/Routine.h"

namespace {
UString TypeText(const KScriptObj *type) { return type != nullptr ? type->GetText() : UString(); }

// The type of the routine's first parameter: a function's result, a cast's target.
UString ResultText(const KScriptObjRoutine &routine) {
    // A routine without entries gives an empty text, because entry 0 may be read only when it
    // exists.
    return routine.Count() != 0 ? TypeText(routine.At(0).Type) : UString();
}

UString MemberText(const KScriptClass *declaringClass, const UString *name) {
    UString text = declaringClass != nullptr ? declaringClass->GetText() : UString();
    text += UString(u".");
    if (name != nullptr) text += *name;
    return text;
}
}  // namespace

UString FieldText(const KScriptClass::KField &field) {
    return MemberText(field.DeclaringClass(), field.Declaration->Name);
}

UString PropertyText(const KScriptClass::KProperty &property) {
    return MemberText(property.DeclaringClass(), property.Declaration->Name);
}

UString IndexerText(const KScriptClass::KIndexer &indexer) {
    const KScriptObjRoutine *accessor = indexer.Read != nullptr ? indexer.Read : indexer.Write;
    if (accessor == nullptr) return UString();
    // A write accessor's last parameter is its implicit value, not an index.
    const int end = indexer.Read != nullptr ? accessor->Count() : accessor->Count() - 1;
    // For a write accessor with four entries the end is 3, so entry 3, the value, is left out.
    return RoutineSignatureText(*accessor, false) + UString(u"[") + ParameterListText(*accessor, end) + UString(u"]");
}

UString RoutineSignatureText(const KScriptObjRoutine &routine, bool withParameters) {
    const bool named = !routine.Name.IsEmpty();
    UString text;
    // A cast gets no leading result type here; its type follows the operator word below.
    if (routine.ObjectKind == KindFunction && named) text = ResultText(routine) + UString(u" ");
    if (routine.Scope != nullptr) text += routine.Scope->GetText();
    text += UString(u".");
    // The empty name is ruled out first, so the next test can read the first character: a letter
    // means an ordinary name, anything else an operator symbol.
    if (!named) {
        text += KeywordText(keyword_rows::RowOperator) + UString(u" ") + ResultText(routine);
    } else if (IsNameLetter(routine.Name.c_str()[0])) {
        text += routine.Name;
    } else {
        text += KeywordText(keyword_rows::RowOperator) + UString(u" ") + routine.Name;
    }
    if (withParameters) text += UString(u"(") + ParameterListText(routine) + UString(u")");
    return text;
}

UString ParameterListText(const KScriptObjRoutine &routine) { return ParameterListText(routine, routine.Count()); }

UString ParameterListText(const KScriptObjRoutine &routine, int end) {
    UString text;
    const int first = ImplicitParameterCount(routine);
    // With two implicit entries and an end of 4, entries 2 and 3 are listed. The separator test
    // therefore compares with the first listed entry, not with 0, and an end at or below it gives
    // an empty text.
    for (int i = first; i < end; ++i) {
        const KScriptLocalVars::KLocalVar &parameter = routine.At(i);
        if (i != first) text += UString(u", ");
        // The modifier's value is itself passed to KeywordText as the row, so these two constants
        // must stay equal to their keyword rows.
        if (parameter.Modifier == KScriptLocalVars::ModifierRef || parameter.Modifier == KScriptLocalVars::ModifierOut)
            text += KeywordText(parameter.Modifier) + UString(u" ");
        text += TypeText(parameter.Type);
    }
    return text;
}

UString RoutineEnvelopText(const KScriptClass::KRoutineEnvelop &envelope) {
    return envelope.Routine != nullptr ? RoutineSignatureText(*envelope.Routine, true) : UString();
}
