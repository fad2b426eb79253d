/*
 * Creates and destroys routines. NewRoutine turns the declaration kind into flags and the need for
 * a this parameter, settles name and range, makes a function or a procedure depending on the
 * result type, and then appends the implicit parameters. The destructor decides from the native
 * marker and the owner whether the body is its own to delete.
 */
#include "model/Routine.h"

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/ScriptClass.h"
#include "model/Statements.h"

int KScriptObjRoutine::NextSequence = 0;

KScriptObjRoutine::KScriptObjRoutine(int kind, const KScriptLexeme &range, KScriptContext *owner, UString name)
    : KScriptNamed(kind, range, owner, static_cast<UString &&>(name)), Sequence(NextSequence++) {}

KScriptObjRoutine::~KScriptObjRoutine() {
    // The owner is read here, so a class must still be intact while its routines are deleted. A
    // routine without an owner owns its body.
    const KScriptClass *owner = Owner();
    if (NativeMarker == NativeBody && (owner == nullptr || owner->TemplateOrigin == nullptr)) delete Body;
}

KScriptClass *KScriptObjRoutine::Owner() const noexcept { return static_cast<KScriptClass *>(Scope); }

namespace {
struct KRoutineKindTraits {
    uint16_t Flags;
    bool HasThis;
};

KRoutineKindTraits TraitsOf(int kind, const KScriptClass *owner, const KScriptClass *objectClass) {
    using R = KScriptObjRoutine;
    switch (kind) {
    case R::DeclarePlain:
        return {0, true};
    case R::DeclareStatic:
        return {R::FlagStatic, false};
    case R::DeclareVirtual:
        return {R::FlagVirtual, true};
    case R::DeclareOverride:
        return {R::FlagOverride, true};
    case R::DeclareIndexerAccessor:
        return {R::FlagIndexerAccessor, true};
    case R::DeclareConstructor:
        return {R::FlagConstructor, true};
    case R::DeclareImplicitConstructor:
        return {R::FlagImplicit | R::FlagNoOwnCode | R::FlagConstructor, true};
    case R::DeclareDestructor:
        return {0, true};
    case R::DeclareImplicitDestructor:
        // The object class has no destructor above it to override, so its implicit one gets
        // 0x0180; in every other class the flags are 0x0182.
        return {uint16_t(R::FlagImplicit | R::FlagNoOwnCode | (owner == objectClass ? 0 : R::FlagOverride)), true};
    case R::DeclareOperator:
    case R::DeclareCast:
        // The flags that tell an implicit cast from an explicit one are not set here.
        return {R::FlagOperator | R::FlagStatic, false};
    default:
        throw EKUnexpectedExecutionPoint();
    }
}

// The name of the implicit this parameter in the message language, borrowing the keyword table's
// static text (every routine has one: no copy each).
UString ThisText() {
    const KKeywordDefinition &row = Keywords[keyword_rows::RowThis];
    // Only a row's first word can be borrowed below, so a row with second words takes its text
    // from KeywordText.
    if (row.SecondWords != nullptr) return KeywordText(keyword_rows::RowThis);
    const char16_t *word = row.Words[MessageLanguage];
    return UString::Borrowed(word, UString::TextLength(word));
}

void AppendImplicitParameter(KScriptObjRoutine &routine, KScriptObj *type, UString name, int modifier) {
    KScriptLocalVars::KLocalVar entry{EmptyLexeme, 0, type, &routine, nullptr, modifier, -1};
    KScriptLocalVars::KLocalVars &list = routine.Ensure();
    // The list exists before the name is allocated, so a failure in Ensure leaks nothing. Until
    // Add succeeds the name belongs to this function; afterwards the list holds it.
    entry.Name = new UString(static_cast<UString &&>(name));
    try {
        list.Add(entry);
    } catch (...) {
        delete entry.Name;
        throw;
    }
}
}  // namespace

KScriptObjRoutine *NewRoutine(const KScriptLexeme &lastToken, const KScriptClass *objectClass, int kind,
                              KScriptClass *owner, KScriptObj *resultType) {
    using R = KScriptObjRoutine;
    // An unknown kind throws here, before anything is allocated.
    const KRoutineKindTraits traits = TraitsOf(kind, owner, objectClass);
    // Implicit members and casts stand for no source text.
    KScriptLexeme range = lastToken;
    UString name;
    // For a class Foo the implicit names are "Foo" and "~Foo"; KScriptClass::GetDestructor
    // recognises a destructor by that tilde. A cast keeps the empty name.
    if (resultType == nullptr && kind == R::DeclareImplicitConstructor) {
        range = EmptyLexeme;
        name = owner->Name;
    } else if (resultType == nullptr && kind == R::DeclareImplicitDestructor) {
        range = EmptyLexeme;
        name = UString(u"~") + owner->Name;
    } else if (resultType != nullptr && kind == R::DeclareCast) {
        range = EmptyLexeme;
    } else {
        name = LexemeText(lastToken);
    }
    R *routine = resultType != nullptr ? static_cast<R *>(new KScriptObjRoutineFunc(range, owner, name))
                                       : static_cast<R *>(new KScriptObjRoutineProc(range, owner, name));
    try {
        // The result must come before this: CloneRoutine looks for the this parameter at index 1
        // behind a result, or else at index 0, and would miss it in any other order.
        if (resultType != nullptr)
            AppendImplicitParameter(*routine, resultType, UString::Borrowed(u"result", 6), KScriptLocalVars::ModifierResult);
        routine->Flags = traits.Flags;
        if (traits.HasThis)
            AppendImplicitParameter(*routine, owner, ThisText(), KScriptLocalVars::ModifierThis);
    } catch (...) {
        // Deleting the routine also releases the parameters already appended, such as the result
        // when adding this fails.
        delete routine;
        throw;
    }
    return routine;
}

KScriptObjRoutine *NewRoutine(KScriptEngine *engine, const KScriptLexeme &lastToken, int kind, KScriptClass *owner,
                              KScriptObj *resultType) {
    return NewRoutine(lastToken, engine->ClassObject, kind, owner, resultType);
}
