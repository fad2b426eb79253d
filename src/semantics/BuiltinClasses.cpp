/*
 * Creates the classes that scripts can use without declaring them, stores them in the engine's
 * fields, and gives them their operators, conversions, routines and fields. The contents lie in
 * constant tables whose rows name classes by the enum B; ClassOf turns such a name into a pointer
 * by reading the engine at the moment a row is registered. A class must therefore be stored in its
 * engine field before a table that names it is walked, and RegisterBuiltinClasses keeps that
 * order. It also completes four classes early, since three of them need their sizes known to
 * reserve prebuilt objects.
 */
#include "semantics/BuiltinClasses.h"

#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "parser/OperatorTable.h"
#include "semantics/ClassCompletion.h"
#include "semantics/IntrinsicMembers.h"
#include "vm/ImageFormat.h"

namespace {

// Value sizes of the built-in value classes; 0 makes a reference class.
constexpr int BoolValueSize = 4;
constexpr int ByteValueSize = 2;  // one UTF-16 unit
constexpr int IntValueSize = 4;
constexpr int DoubleValueSize = 8;
constexpr int NullValueSize = 4;  // the null constant is a 32-bit reference
// The end of the objects area is rounded up to a multiple of this after each prebuilt object.
constexpr int ObjectAlignment = 4;

// The built-in classes that members name, read through the engine's fields.
enum class B : unsigned char {
    // Means no class: the missing left operand of a row, or the result of a procedure. As the zero
    // value it is also what parameter slots left out of a table row hold.
    None,
    Object,
    Bool,
    Byte,
    Int,
    Double,
    String,
    Null,
    Metatype,
    BytePointer,
    ObjectPointer,
    Memory
};

// Reads the engine's fields at each call and keeps nothing, so the answer depends on how far
// registration has come. Tables can hold B values as constants, although the classes are only
// created at run time.
KScriptClass *ClassOf(const KScriptEngine &engine, B which) {
    switch (which) {
    case B::None:
        return nullptr;
    case B::Object:
        return engine.ClassObject;
    case B::Bool:
        return engine.ClassBool;
    case B::Byte:
        return engine.ClassByte;
    case B::Int:
        return engine.ClassInt;
    case B::Double:
        return engine.ClassDouble;
    case B::String:
        return engine.ClassString;
    case B::Null:
        return engine.ClassNull;
    case B::Metatype:
        return engine.ClassMetatype;
    case B::BytePointer:
        // Unlike the other cases this one goes through another class, so ClassByte must already be
        // set, and its pointer type made, before a row that names BytePointer is registered.
        return engine.ClassByte->PointerClass;
    case B::ObjectPointer:
        return engine.ClassObjectPointer;
    case B::Memory:
        return engine.ClassMemory;
    }
    // Not reached for an enumerator, as each has its case above. With no default in the switch, a
    // compiler can warn when a new enumerator lacks one.
    throw EKUnexpectedExecutionPoint();
}

// An operator or a conversion of the built-in classes. A one-operand operator and a conversion
// have only Right (the operand); a two-operand operator goes into its left operand's class.
struct KOperatorRow {
    // Decides which registration call AddOperators makes and which of the fields below it reads.
    enum Form : unsigned char { OneOperand, TwoOperands, ImplicitCast, ExplicitCast };
    Form Shape;
    // OpNone in conversion rows, where AddOperators does not read it.
    int Id;
    B Left;
    B Right;
    B Result;
    KIntrinsicId Intrinsic;
};

// The operand goes into Right and Left stays B::None, so all four shapes keep their last operand
// in the same field.
constexpr KOperatorRow Unary(int id, B operand, B result, KIntrinsicId intrinsic) {
    return {KOperatorRow::OneOperand, id, B::None, operand, result, intrinsic};
}
// The result is given apart from the operands, since it need not match them: dividing Int by Int
// yields Double, and the comparisons yield Bool. Mixed operands need a row for each order, as with
// Int + Double and Double + Int.
constexpr KOperatorRow Binary(int id, B left, B right, B result, KIntrinsicId intrinsic) {
    return {KOperatorRow::TwoOperands, id, left, right, result, intrinsic};
}
// The source takes the operand's place and the target the result's: Implicit(B::Int, B::Double,
// ...) is the conversion from int to double.
constexpr KOperatorRow Implicit(B source, B target, KIntrinsicId intrinsic) {
    return {KOperatorRow::ImplicitCast, OpNone, B::None, source, target, intrinsic};
}
// Takes its classes in the same order as Implicit; only the shape differs. The table uses it for
// Double to Int and for Byte to Int and back.
constexpr KOperatorRow Explicit(B source, B target, KIntrinsicId intrinsic) {
    return {KOperatorRow::ExplicitCast, OpNone, B::None, source, target, intrinsic};
}

// The operators and conversions, in registration order: each owner's static routines keep this
// order, which overload selection and the listings show.
constexpr KOperatorRow BuiltinOperators[] = {
    Unary(OpMetatype, B::Object, B::Metatype, KIntrinsicId::SLRef_2Rtti_SLPRef),
    Binary(OpIs, B::Object, B::Metatype, B::Bool, KIntrinsicId::SLPRef_Is_SLRtti_SLPP),
    Implicit(B::Int, B::Double, KIntrinsicId::SLInt_CastDouble_SLP),
    Explicit(B::Double, B::Int, KIntrinsicId::SLDouble_CastInt_SLP),
    Explicit(B::Byte, B::Int, KIntrinsicId::SLChar_CastInt_SLP),
    Explicit(B::Int, B::Byte, KIntrinsicId::SLInt_CastChar_SLP),
    Implicit(B::Byte, B::String, KIntrinsicId::SLChar_CastString_SLP),
    Implicit(B::Int, B::String, KIntrinsicId::SLInt_CastString_SLP),
    Implicit(B::Double, B::String, KIntrinsicId::SLDouble_CastString_SLP),
    Unary(OpNot, B::Bool, B::Bool, KIntrinsicId::SLBool_Not_SLP),
    Unary(OpUnaryPlus, B::Int, B::Int, KIntrinsicId::Nop),
    Unary(OpUnaryPlus, B::Double, B::Double, KIntrinsicId::Nop),
    Unary(OpUnaryMinus, B::Int, B::Int, KIntrinsicId::SLInt_Negative_SLP),
    Unary(OpUnaryMinus, B::Double, B::Double, KIntrinsicId::SLDouble_Negative_SLP),
    Unary(OpPreIncrement, B::Int, B::Int, KIntrinsicId::DPDrf_IntInc),
    Unary(OpPreIncrement, B::Double, B::Double, KIntrinsicId::DPDrf_DoubleInc),
    Unary(OpPreDecrement, B::Int, B::Int, KIntrinsicId::DPDrf_IntDec),
    Unary(OpPreDecrement, B::Double, B::Double, KIntrinsicId::DPDrf_DoubleDec),
    Binary(OpAdd, B::Int, B::Int, B::Int, KIntrinsicId::SLPInt_Add_SLInt_SLPP),
    Binary(OpAdd, B::Int, B::Double, B::Double, KIntrinsicId::SLPInt_Add_SLDouble_SLPP),
    Binary(OpAdd, B::Double, B::Int, B::Double, KIntrinsicId::SLPDouble_Add_SLInt_SLPP),
    Binary(OpAdd, B::Double, B::Double, B::Double, KIntrinsicId::SLPDouble_Add_SLDouble_SLPP),
    Binary(OpSubtract, B::Int, B::Int, B::Int, KIntrinsicId::SLPInt_Subtract_SLInt_SLPP),
    Binary(OpSubtract, B::Int, B::Double, B::Double, KIntrinsicId::SLPInt_Subtract_SLDouble_SLPP),
    Binary(OpSubtract, B::Double, B::Int, B::Double, KIntrinsicId::SLPDouble_Subtract_SLInt_SLPP),
    Binary(OpSubtract, B::Double, B::Double, B::Double, KIntrinsicId::SLPDouble_Subtract_SLDouble_SLPP),
    Binary(OpMultiply, B::Int, B::Int, B::Int, KIntrinsicId::SLPInt_Multiply_SLInt_SLPP),
    Binary(OpMultiply, B::Int, B::Double, B::Double, KIntrinsicId::SLPInt_Multiply_SLDouble_SLPP),
    Binary(OpMultiply, B::Double, B::Int, B::Double, KIntrinsicId::SLPDouble_Multiply_SLInt_SLPP),
    Binary(OpMultiply, B::Double, B::Double, B::Double, KIntrinsicId::SLPDouble_Multiply_SLDouble_SLPP),
    Binary(OpEqual, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareE_SLChar_SLPP),
    Binary(OpEqual, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP),
    Binary(OpEqual, B::Bool, B::Bool, B::Bool, KIntrinsicId::SLPBool_CompareE_SLBool_SLPP),
    Binary(OpNotEqual, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareNE_SLChar_SLPP),
    Binary(OpNotEqual, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP),
    Binary(OpNotEqual, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareNE_SLDouble_SLPP),
    Binary(OpNotEqual, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareNE_SLInt_SLPP),
    Binary(OpNotEqual, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareNE_SLDouble_SLPP),
    Binary(OpNotEqual, B::Bool, B::Bool, B::Bool, KIntrinsicId::SLPBool_CompareNE_SLBool_SLPP),
    Binary(OpLessEqual, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareLE_SLChar_SLPP),
    Binary(OpLessEqual, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareLE_SLInt_SLPP),
    Binary(OpLessEqual, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareLE_SLDouble_SLPP),
    Binary(OpLessEqual, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareLE_SLInt_SLPP),
    Binary(OpLessEqual, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareLE_SLDouble_SLPP),
    Binary(OpGreaterEqual, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareGE_SLChar_SLPP),
    Binary(OpGreaterEqual, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareGE_SLInt_SLPP),
    Binary(OpGreaterEqual, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareGE_SLDouble_SLPP),
    Binary(OpGreaterEqual, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareGE_SLInt_SLPP),
    Binary(OpGreaterEqual, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareGE_SLDouble_SLPP),
    Binary(OpLess, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareL_SLChar_SLPP),
    Binary(OpLess, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareL_SLInt_SLPP),
    Binary(OpLess, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareL_SLDouble_SLPP),
    Binary(OpLess, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareL_SLInt_SLPP),
    Binary(OpLess, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareL_SLDouble_SLPP),
    Binary(OpGreater, B::Byte, B::Byte, B::Bool, KIntrinsicId::SLPChar_CompareG_SLChar_SLPP),
    Binary(OpGreater, B::Int, B::Int, B::Bool, KIntrinsicId::SLPInt_CompareG_SLInt_SLPP),
    Binary(OpGreater, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareG_SLDouble_SLPP),
    Binary(OpGreater, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareG_SLInt_SLPP),
    Binary(OpGreater, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareG_SLDouble_SLPP),
    Binary(OpLogicalAnd, B::Bool, B::Bool, B::Bool, KIntrinsicId::SLPBool_LogicalAnd_SLBool_SLPP),
    Binary(OpLogicalOr, B::Bool, B::Bool, B::Bool, KIntrinsicId::SLPBool_LogicalOr_SLBool_SLPP),
    Binary(OpAdd, B::String, B::String, B::String, KIntrinsicId::SLPString_Add_SLString_SLPP),
    Binary(OpDivide, B::Int, B::Int, B::Double, KIntrinsicId::E_SLPInt_Divide_SLInt_SLPP),
    Binary(OpDivide, B::Int, B::Double, B::Double, KIntrinsicId::E_SLPInt_Divide_SLDouble_SLPP),
    Binary(OpDivide, B::Double, B::Int, B::Double, KIntrinsicId::E_SLPDouble_Divide_SLInt_SLPP),
    Binary(OpDivide, B::Double, B::Double, B::Double, KIntrinsicId::E_SLPDouble_Divide_SLDouble_SLPP),
    Binary(OpEqual, B::Int, B::Double, B::Bool, KIntrinsicId::SLPInt_CompareE_SLDouble_SLPP),
    Binary(OpEqual, B::Double, B::Int, B::Bool, KIntrinsicId::SLPDouble_CompareE_SLInt_SLPP),
    Binary(OpEqual, B::Double, B::Double, B::Bool, KIntrinsicId::SLPDouble_CompareE_SLDouble_SLPP),
    Binary(OpEqual, B::String, B::String, B::Bool, KIntrinsicId::SLPStr_CompareE_SLStr_SLPP),
    Binary(OpNotEqual, B::String, B::String, B::Bool, KIntrinsicId::SLPStr_CompareNE_SLStr_SLPP),
    Binary(OpEqual, B::String, B::Null, B::Bool, KIntrinsicId::SL_CompareENull_SLP),
    Binary(OpNotEqual, B::String, B::Null, B::Bool, KIntrinsicId::SL_CompareNENull_SLP),
    Binary(OpEqual, B::Null, B::String, B::Bool, KIntrinsicId::SLPInt_CompareE_SLInt_SLPP),
    Binary(OpNotEqual, B::Null, B::String, B::Bool, KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP),
};

// A named routine of a built-in class with up to three parameters.
struct KRoutineRow {
    // A null Name marks an unused slot and ends the list.
    struct KParameter {
        const char16_t *Name;
        B Type;
    };
    B Owner;
    const char16_t *Name;
    B Result;  // B::None: a procedure
    KIntrinsicId Intrinsic;
    // Slots left out of a row are zeroed by aggregate initialization, so their Name is null:
    // "Delete" fills one slot and leaves two empty. A routine with four parameters would need a
    // larger array here.
    KParameter Parameters[3];
};

// Two overloads of one name that differ in the number of parameters. Both name BytePointer, so the
// pointer type of ClassByte has to be made before this table is registered.
constexpr KRoutineRow StringRoutines[] = {
    {B::String,
     u"Create",
     B::String,
     KIntrinsicId::SLPBeginCharPtr_SLEndCharPtr_CastString_SLPP,
     {{u"Begin", B::BytePointer}, {u"Out", B::BytePointer}}},
    {B::String, u"Create", B::String, KIntrinsicId::SLCharPtr_CastString_SLP, {{u"Begin", B::BytePointer}}},
};

// "Delete" hands back whatever its caller reserved for the result: the machine's FreeMem leaves it.
constexpr KRoutineRow MemoryRoutines[] = {
    {B::Memory,
     u"Allocate",
     B::ObjectPointer,
     KIntrinsicId::ReallocateMem_SLPP,
     {{u"Allocated", B::ObjectPointer}, {u"Size", B::Int}}},
    {B::Memory,
     u"Move",
     B::None,
     KIntrinsicId::SLPPDrf_MemMoveSLInt_SLPDrf,
     {{u"From", B::ObjectPointer}, {u"To", B::ObjectPointer}, {u"Size", B::Int}}},
    {B::Memory, u"Delete", B::ObjectPointer, KIntrinsicId::FreeMem, {{u"What", B::ObjectPointer}}},
    {B::Memory,
     u"Zeroize",
     B::None,
     KIntrinsicId::Nulling_SLPPDrf_SLPInt,
     {{u"What", B::ObjectPointer}, {u"Size", B::Int}}},
};

// Registers the rows from first to last, which is what carries the table's order over to the
// owners' routines. Every class the table names must be set by now: Object, Bool, Byte, Int,
// Double, String, Null and Metatype.
void AddOperators(KScriptEngine *engine) {
    for (const KOperatorRow &row : BuiltinOperators) {
        KScriptClass *right = ClassOf(*engine, row.Right);
        KScriptClass *result = ClassOf(*engine, row.Result);
        switch (row.Shape) {
        case KOperatorRow::OneOperand:
            // A row with one operand passes no left class and true for the flag before the result;
            // a row with two passes its left class and false.
            AddBuiltinOperator(engine, row.Id, nullptr, right, true, result, row.Intrinsic);
            break;
        case KOperatorRow::TwoOperands:
            AddBuiltinOperator(engine, row.Id, ClassOf(*engine, row.Left), right, false, result, row.Intrinsic);
            break;
        case KOperatorRow::ImplicitCast:
        case KOperatorRow::ExplicitCast:
            // Both kinds of conversion share one call, and its flag is true for an implicit one.
            // Here `right` is the source class and `result` the target.
            AddBuiltinCast(engine, row.Shape == KOperatorRow::ImplicitCast, right, result, row.Intrinsic);
            break;
        }
    }
}

// Taking the table by reference lets N follow from its length, 2 for StringRoutines and 4 for
// MemoryRoutines, so a row can be added without changing a count or an end mark.
template <int N> void AddRoutines(KScriptEngine *engine, const KRoutineRow (&rows)[N]) {
    for (const KRoutineRow &row : rows) {
        // For a procedure such as "Move" the result row is B::None, and ClassOf hands over a null
        // class.
        KScriptClass::KRoutineEnvelop *entry = AddBuiltinRoutine(engine, ClassOf(*engine, row.Owner), row.Name,
                                                                 ClassOf(*engine, row.Result), row.Intrinsic);
        for (const KRoutineRow::KParameter &parameter : row.Parameters) {
            // The first unnamed slot ends the list, so a named slot after an empty one would be
            // dropped. "Move" fills all three slots and ends with the array instead.
            if (parameter.Name == nullptr) break;
            // Parameters are added in the order of the row, so for "Allocate" the pointer comes
            // before the size.
            AddBuiltinParameter(*entry->Routine, ClassOf(*engine, parameter.Type), parameter.Name);
        }
    }
}

// The thirteen fields of Metatype: the parts of the class row the image holds for every class, in
// the image's order. Their offsets come with the class's layout.
void AddMetatypeFields(KScriptEngine *engine) {
    struct KFieldRow {
        const char16_t *Name;
        B Type;
    };
    // Only Int and Bool occur, and both classes are made with a value size of 4, so the thirteen
    // values take 13 * 4 = 52 bytes. A type of another size would shift every field after it
    // against the image's row.
    static constexpr KFieldRow fields[] = {
        {u"_Type", B::Int},
        {u"_SizeInAssembly", B::Int},
        {u"_DeltaToObjectHeader", B::Int},
        {u"_SizeInMemory", B::Int},
        {u"_SizeInStack", B::Int},
        {u"_IsStruct", B::Bool},
        {u"_IsRequiredReferenceManagement", B::Bool},
        {u"_AssemblyDeltaToParentMetatype", B::Int},
        {u"_AssemblyDeltaToRealMetatype", B::Int},
        {u"_AssemblyDeltaToDescribeOfType", B::Int},
        {u"_IsAggregatedMetatype", B::Bool},
        {u"_IsLastMetatype", B::Bool},
        {u"_MethodsQuantity", B::Int},
    };
    // Has to be set by the caller beforehand, as do ClassInt and ClassBool, which the rows name.
    KScriptClass *metatype = engine->ClassMetatype;
    for (const KFieldRow &row : fields) {
        KScriptClass *type = ClassOf(*engine, row.Type);
        // Allocating at index Count() appends, so the fields end up in the order of the table.
        KScriptClass::KField &field = *metatype->Fields.Allocate(metatype->Fields.Count());
        field.Declaration->Type = type;
        // The fields belong to Metatype both as the declaring class and as the owner of the name.
        field.Declaration->DeclaringClass = metatype;
        field.Declaration->NameOwner = metatype;
        field.Declaration->Name = new UString(row.Name);
        field.Declaration->Initializer = nullptr;
        field.Access = KScriptClass::AccessPrivate;
        field.Flags = KScriptClass::FieldAccessible;
        // Taken from the type's own flags, so a row with a reference class would be left without
        // the by-value mark and need no special case here.
        if ((type->Flags & KScriptClass::FlagValueType) != 0) field.Flags |= KScriptClass::FieldByValue;
    }
}

// A built-in class with its English name as a second name.
KScriptClass *MakeTwoNamed(const char16_t *name, const char16_t *englishName, KScriptNamespace *root,
                           KScriptClass *parent, int valueSize, bool valueFlag, bool nullFlag) {
    // A null `parent` is allowed and is used for the object class, which has none.
    KScriptClass *type = KScriptClass::ConstructBuiltin(name, root, parent, valueSize, valueFlag, nullFlag);
    type->LocaleNames.Add(UString(englishName));
    // The English name is added after the class was constructed in `root`, so the namespace has to
    // be told that the names of its members have changed.
    root->MembersChanged();
    return type;
}

// For reference classes with a single name. Only a flag changes after construction, not a name, so
// the namespace needs no notice as it does in MakeTwoNamed.
KScriptClass *MakePartial(const char16_t *name, KScriptNamespace *root, KScriptClass *parent) {
    KScriptClass *type = KScriptClass::ConstructBuiltinReference(name, root, parent);
    type->Flags |= KScriptClass::FlagPartial;
    return type;
}

// Places one prebuilt object at the end of the objects area and returns its offset.
int PlacePrebuiltObject(KScriptEngine &engine, const KScriptClass &type) {
    // The object starts where the area ends now. As the end is rounded up each time, an area that
    // starts at a multiple of 4 keeps every object at one.
    const int offset = engine.ObjsSize;
    // Completion has to come first, because the size read here is that of the finished layout.
    const int end = offset + type.ValueSize;  // the class is complete
    // Rounds up by integer division: an end of 6 gives (6 + 3) / 4 * 4 = 8, and an end of 8 gives
    // 11 / 4 * 4 = 8, so an aligned end stays as it is.
    engine.ObjsSize = (end + ObjectAlignment - 1) / ObjectAlignment * ObjectAlignment;
    return offset;
}

void PlacePrebuiltObjects(KScriptEngine *engine) {
    // The order of these three calls fixes the offsets, as each object starts where the one before
    // it ended.
    engine->ExceptionForBreakObj = PlacePrebuiltObject(*engine, *engine->ClassExceptionForBreak);
    engine->ExceptionForContinueObj = PlacePrebuiltObject(*engine, *engine->ClassExceptionForContinue);
    engine->ExceptionReturnObj = PlacePrebuiltObject(*engine, *engine->ClassExceptionReturn);
    // String literals follow the three objects.
    engine->ObjsFillPosition = engine->ObjsSize;
}

// Expects ClassObject to be set, as it is the parent of all six classes. Besides the four plain
// value classes it makes the string class, a reference class, and the null class.
void MakeValueClasses(KScriptEngine *engine, KScriptNamespace *root) {
    KScriptClass *object = engine->ClassObject;
    engine->ClassBool = MakeTwoNamed(u"логическое", u"bool", root, object, BoolValueSize, true, false);
    engine->ClassByte = MakeTwoNamed(u"байт", u"byte", root, object, ByteValueSize, true, false);
    engine->ClassInt = MakeTwoNamed(u"целочисленное", u"int", root, object, IntValueSize, true, false);
    engine->ClassDouble = MakeTwoNamed(u"вещественное", u"double", root, object, DoubleValueSize, true, false);
    // A size of 0 with both flags off makes string a reference class, unlike its neighbours here.
    engine->ClassString = MakeTwoNamed(u"строка", u"string", root, object, 0, false, false);
    // The null class is named by the keyword table's Russian word for the null constant.
    const char16_t *nullWord = Keywords[keyword_rows::RowNull].Words[LanguageRussian];
    // The only class made with the null flag on. It is also a value class, its value being the
    // 32-bit null reference itself. A change of the Russian word in the keyword table renames the
    // class with it.
    engine->ClassNull = MakeTwoNamed(nullWord, u"null", root, object, NullValueSize, true, true);
}

// Makes the exception hierarchy, the base first because the other five take it as their parent.
// ExceptionForBreak, ExceptionForContinue and ExceptionReturn are not part of it: they derive
// directly from object.
void MakeExceptionClasses(KScriptEngine *engine, KScriptNamespace *root) {
    KScriptClass *exception = MakePartial(u"Exception", root, engine->ClassObject);
    engine->ClassException = exception;
    engine->ClassExceptionNoObject = MakePartial(u"ExceptionNoObject", root, exception);
    engine->ClassExceptionDivideByZero = MakePartial(u"ExceptionDivideByZero", root, exception);
    engine->ClassExceptionInvalidCast = MakePartial(u"ExceptionInvalidCast", root, exception);
    engine->ClassExceptionAmbiguousCast = MakePartial(u"ExceptionAmbiguousCast", root, exception);
    engine->ClassExceptionLibrary = MakePartial(u"ExceptionLibrary", root, exception);
}

}  // namespace

// The order of the steps matters, since each table reads classes that earlier steps have stored in
// the engine. Before moving a step, check which B values its table names.
void RegisterBuiltinClasses(KScriptEngine *engine, KScriptNamespace *root) {
    // Comes before the first class is constructed, so that all the classes below are numbered from
    // the reset state.
    KScriptClass::ResetSerials();
    // The only class without a parent. It is stored in the engine before anything else, as
    // MakeValueClasses takes it from there.
    KScriptClass *object = MakeTwoNamed(u"объект", u"object", root, nullptr, 0, false, false);
    engine->ClassObject = object;
    MakeValueClasses(engine, root);
    // The returned class is not needed here. The call has to come before the string routines,
    // whose parameters reach the byte pointer through ClassByte->PointerClass.
    KScriptClass::GetPointerType(engine->ClassByte, engine);
    AddRoutines(engine, StringRoutines);

    // Made before the operators because the OpMetatype and OpIs rows name it, and after Int and
    // Bool because its fields use them.
    engine->ClassMetatype = KScriptClass::ConstructBuiltinReference(u"Metatype", root, object);
    engine->ClassMetatype->Flags |= KScriptClass::FlagPartial;
    AddMetatypeFields(engine);
    AddOperators(engine);

    // These three are built without the partial flag that Metatype, Memory and the classes of
    // MakeExceptionClasses carry.
    engine->ClassExceptionForBreak = KScriptClass::ConstructBuiltinReference(u"ExceptionForBreak", root, object);
    engine->ClassExceptionForContinue = KScriptClass::ConstructBuiltinReference(u"ExceptionForContinue", root, object);
    engine->ClassExceptionReturn = KScriptClass::ConstructBuiltinReference(u"ExceptionReturn", root, object);
    // Object is completed first, as it is the parent of the other three. The remaining built-in
    // classes are not completed by this function.
    for (KScriptClass *type : {object, engine->ClassExceptionForBreak, engine->ClassExceptionForContinue,
                               engine->ClassExceptionReturn})
        CompleteClass(engine, type);
    // Depends on the loop above, as the sizes of the three classes are known only after
    // completion.
    PlacePrebuiltObjects(engine);

    MakeExceptionClasses(engine, root);
    // Every row of MemoryRoutines names ObjectPointer, so this field has to be filled before they
    // are registered; the string routines earlier do not use it.
    engine->ClassObjectPointer = KScriptClass::GetPointerType(object, engine);
    engine->ClassMemory = MakePartial(u"Memory", root, object);
    // Comes last, as it needs both the object pointer and ClassMemory, the owner of all four
    // routines.
    AddRoutines(engine, MemoryRoutines);
}
