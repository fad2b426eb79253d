// The fixed Russian texts of the compile errors the semantic checks report, each named once; "%d"
// marks argument d, filled by FillText.
#pragma once

#include "core/Localization.h"

// Overrides of virtual routines.
// The routine words the override texts are filled with: the function or procedure as it stands, after
// "замещается" and after "для"/"замещающей".
inline constexpr char16_t FunctionWord[] = u"функция";
// Nominative like the word before it, for slots where the routine is the subject: %0 of
// OverrideModifierMissing and OverrideRoutineKindDiffers, %3 of OverriddenRoutineMissing. Both
// nouns are feminine, so the fixed words around them ("должна", "Виртуальная", "соответствующая")
// agree with either; a noun of another gender would need texts of its own.
inline constexpr char16_t ProcedureWord[] = u"процедура";
inline constexpr char16_t FunctionWordInstrumental[] = u"функцией";
// The instrumental forms fit %2 and %4 of OverrideRoutineKindDiffers, since both "замещается" and
// "а не" govern that case there.
inline constexpr char16_t ProcedureWordInstrumental[] = u"процедурой";
inline constexpr char16_t FunctionWordGenitive[] = u"функции";
// The genitive forms fit %0 of OverrideAccessDiffers (after "замещающей") and %0 of
// OverriddenRoutineMissing (after "Для").
inline constexpr char16_t ProcedureWordGenitive[] = u"процедуры";
// %0 is the parameter, %1 the overriding method and %2 the modifier that differs.
inline constexpr char16_t OverrideModifierDiffers[] =
    u"Параметр '%0' переопределенного метода '%1' содержит отличающийся модификатор '%2'";
// Takes the same three arguments in the same order as the text above, but only states which
// modifier a parameter has, without calling it wrong.
inline constexpr char16_t InheritedParameterModifier[] = u"Параметр '%0' метода '%1' содержит модификатор '%2'";
inline constexpr char16_t OverrideModifierMissing[] =
    u"Для замещения родительской, %0 '%1' должна быть объявлена с модификатором '%2'";
// %0 and %1 are the kind and name of the overridden routine, %2 and %3 those of the overriding
// one, and %4 repeats the kind of %0 in the instrumental. For a function A overridden by a
// procedure B it reads "Виртуальная функция 'A' замещается процедурой 'B', а не функцией".
inline constexpr char16_t OverrideRoutineKindDiffers[] = u"Виртуальная %0 '%1' замещается %2 '%3', а не %4";
// The noun is fixed here, not filled in, because only functions return a value; %0 is the
// overridden one, %1 the overriding one.
inline constexpr char16_t OverrideResultTypeDiffers[] =
    u"функция '%0' замещается функцией '%1' с несовместимый типом возвращаемого значения";
inline constexpr char16_t OverrideAccessDiffers[] =
    u"Нельзя переопределить изоляцию замещающей %0 '%1', необходима изоляция '%2'";
// The routine word appears twice in different cases: genitive in %0, nominative in %3. %2 is the
// modifier on the child's routine, %4 the one looked for in the parent class.
inline constexpr char16_t OverriddenRoutineMissing[] =
    u"Для %0 '%1' с модификатором '%2' отсутствует соответствующая %3 с модификатором '%4' в родительском классе";

// Parameters of generic classes.
inline constexpr char16_t ParametersOfNonGeneric[] = u"Параметры могут применяться только к обобщенным классам";
inline constexpr char16_t ParametersOfNonGenericClass[] =
    u"Параметры не могут применяться к объекту необобщенного класса '%0'";
inline constexpr char16_t GenericParametersError[] = u"Ошибка в параметрах объекта обобщённого класса";
inline constexpr char16_t GenericParameterCount[] = u"Неверное количество параметров объекта обобщенного класса '%0'";

// Name resolution.
inline constexpr char16_t TypeExpectedNotMethod[] = u"Ожидается тип, а не метод '%0'";
inline constexpr char16_t DataExpectedNotNamespace[] = u"Ожидаются данные, а не пространство '%0'";
inline constexpr char16_t NameEndsAtNamespace[] = u"Незавершенное имя прерванное на пространстве '%0'";
inline constexpr char16_t InvalidClassUse[] = u"Недопустимое использование класса '%0'";
inline constexpr char16_t GenericParametersMissing[] = u"Отсутствуют параметры объекта обобщенного класса '%0'";
inline constexpr char16_t TypeExpectedNotData[] = u"Ожидается тип, а не данные '%0'";
// The inner type comes first and the type searched second, as in the next text.
inline constexpr char16_t NestedTypeNotFound[] = u"Не найден тип '%0' в типе '%1'";
inline constexpr char16_t NestedTypeImpossible[] = u"Не может существовать тип '%0' в типе '%1'";
inline constexpr char16_t DataExpectedNotType[] = u"Ожидаются данные, а не тип '%0'";

// Parent classes.
inline constexpr char16_t DifferingParentLists[] =
    u"Различающийся список родительских классов в определении составного класса '%0'";
inline constexpr char16_t DuplicateParentClass[] = u"Дубликат '%0' в списке родительских классов";
inline constexpr char16_t ParentClassNotAlone[] =
    u"Класс '%0' не может быть указан вместе с другими родительскими классами";
inline constexpr char16_t ParentClassNameExpected[] = u"Ожидается имя родительского класса";
inline constexpr char16_t StructInheritance[] = u"Структуры не могут участвовать в наследовании";

// Class completion: a class that includes itself through the chain %2.
inline constexpr char16_t ClassCycle[] = u"Циклическая зависимость включающая классы '%0' и '%1' (%2)";

// Class layout.
inline constexpr char16_t TypeTooLarge[] = u"Размер типа '%0' слишком велик";
inline constexpr char16_t ClassCannotHaveFields[] = u"Класс '%0' не может содержать дополнительных полей";

// Routine frames.
inline constexpr char16_t FrameTooLarge[] = u"Размер параметров или локальных переменных метода '%0' слишком велик";

// Operator declarations.
inline constexpr char16_t CastOneSideOfType[] =
    u"Только параметр или только возвращаемое значение оператора приведения должно быть типа %0";
// The opposite case to the text above: neither the parameter nor the result is of type %0.
inline constexpr char16_t CastNeedsOwnType[] =
    u"Возвращаемое значение или параметр оператора приведения должен быть типа %0";
inline constexpr char16_t CastParameterModifier[] = u"Параметр оператора приведения не может иметь модификатор %0";
// In this text and the next, %0 is the class converted from and %1 the class converted to, so the
// parent is %0 here and %1 there.
inline constexpr char16_t CastParentToChild[] =
    u"Нельзя создать оператор приведения родительского класса %0 к классу наследнику %1";
inline constexpr char16_t CastChildToParent[] =
    u"Нельзя создать оператор приведения класса наследника %0 к родительскому классу %1";
// Demands type %0 of the parameter it is reported for, while the next text is content when at
// least one parameter has it.
inline constexpr char16_t OperatorParameterType[] = u"Параметр перегруженного оператора должен быть типа %0";
inline constexpr char16_t OperatorNeedsOwnType[] =
    u"Хотя бы один параметр перегруженного оператора должен быть типа %0";
inline constexpr char16_t OperatorParameterModifier[] =
    u"Параметр перегруженного оператора не может иметь модификатор %0";
inline constexpr char16_t DuplicateOperator[] = u"Дубликат перегруженного оператора %0";
// Only names an operator and states no error by itself, unlike the duplicate text above.
inline constexpr char16_t PreviousOperator[] = u"Перегруженный оператор %0";
