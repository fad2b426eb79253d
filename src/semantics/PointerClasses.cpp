// Pointer classes: the class of the pointers to a class T, a 4-byte value type made on first use,
// kept by T and owned by the Internal namespace. Pointers compare as 32-bit ints and reach their
// elements through one indexer; arithmetic on them is the operator compiler's own.
#include <memory>

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Localization.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"
#include "semantics/ClassCompletion.h"
#include "semantics/CompletionState.h"
#include "semantics/IntrinsicMembers.h"

namespace {

constexpr int PointerValueSize = 4;  // a pointer is a 32-bit offset into machine memory

void AddComparisons(KScriptEngine *engine, KScriptClass *pointer) {
    struct KComparison {
        int Id;
        bool WithNull;
        KIntrinsicId Intrinsic;
    };
    static constexpr KComparison comparisons[] = {
        {OpEqual, false, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP},
        {OpNotEqual, false, KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP},
        {OpLessEqual, false, KIntrinsicId::SLPInt_CompareLE_SLInt_SLPP},
        {OpGreaterEqual, false, KIntrinsicId::SLPInt_CompareGE_SLInt_SLPP},
        {OpLess, false, KIntrinsicId::SLPInt_CompareL_SLInt_SLPP},
        {OpGreater, false, KIntrinsicId::SLPInt_CompareG_SLInt_SLPP},
        {OpEqual, true, KIntrinsicId::SL_CompareENull_SLP},
        {OpNotEqual, true, KIntrinsicId::SL_CompareNENull_SLP},
    };
    for (const KComparison &row : comparisons) {
        KScriptClass *right = row.WithNull ? engine->ClassNull : pointer;
        AddBuiltinOperator(engine, row.Id, pointer, right, false, engine->ClassBool, row.Intrinsic);
    }
}

// An element accessor named by the keyword row's word in the current message language, with the
// int parameter "value" behind its implicit parameters.
KScriptObjRoutine *NewElementAccessor(KScriptEngine *engine, int nameRow, KScriptClass *pointer, KScriptClass *result) {
    const KScriptLexeme name = FixedTextLexeme(Keywords[nameRow].Words[MessageLanguage]);
    std::unique_ptr<KScriptObjRoutine> accessor(
        NewRoutine(engine, name, KScriptObjRoutine::DeclarePlain, pointer, result));
    AddBuiltinParameter(*accessor, engine->ClassInt, Keywords[keyword_rows::RowValue].Words[LanguageEnglish]);
    return accessor.release();
}

void AddElementIndexer(KScriptEngine *engine, KScriptClass *pointer, KScriptClass *pointee) {
    KScriptClass::KIndexer &indexer = *pointer->Indexers.Allocate(pointer->Indexers.Count());
    indexer.ValueType = pointee;
    indexer.DeclaringClass = pointer;
    indexer.Read = NewElementAccessor(engine, keyword_rows::RowRead, pointer, pointee);
    indexer.Write = NewElementAccessor(engine, keyword_rows::RowWrite, pointer, nullptr);
    indexer.PartOffset = 0;
    indexer.Access = KScriptClass::AccessPublic;
    indexer.Flags |= KScriptClass::PropertyAccessible;
}

}  // namespace

KScriptClass *KScriptClass::GetPointerType(KScriptClass *type, KScriptEngine *engine) {
    if (type->PointerClass != nullptr) return type->PointerClass;
    const UString name = type->Name + u"*";
    KScriptClass *pointer =
        ConstructBuiltin(name.c_str(), engine->InternalNamespace, engine->ClassObject, PointerValueSize, true, true);
    type->PointerClass = pointer;
    pointer->Pointee = type;
    AddComparisons(engine, pointer);
    AddElementIndexer(engine, pointer, type);
    // Pass 1 has walked Internal for the last time: nothing else would complete the class.
    if (engine->Completion->CompleteNewPointerClasses) CompleteClass(engine, pointer);
    return pointer;
}
