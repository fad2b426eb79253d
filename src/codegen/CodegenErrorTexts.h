// The fixed Russian texts of the compile errors code generation reports, each named once; "%d"
// marks argument d, filled by FillText.
#pragma once

#include "core/Localization.h"

// Accessor reads.
inline constexpr char16_t PropertyReaderMissing[] = u"Отсутствует метод чтения свойства '%0'";
// Here %0 is the class, where PropertyReaderMissing quotes the property itself: an indexer is
// identified by the class it belongs to.
inline constexpr char16_t IndexerReaderMissing[] = u"Отсутствует метод чтения у индексатора класса '%0'";

// Call items.
inline constexpr char16_t StructIncludesUnionClass[] =
    u"Структура '%0' не может включать поле '%1' как объединённый с ней класс, удалите объединение";
inline constexpr char16_t MethodNameMisused[] = u"Недопустимое использование имени метода";
inline constexpr char16_t ProcedureHasNoValue[] = u"Процедура не возвращает необходимое значение";
// %0 is the type of the variable, not its name.
inline constexpr char16_t VariableUsedAsEvent[] = u"Недопустимое обращение к переменной типа '%0' как к событию";
// Events rest on a class 'List<>' with a fixed layout: the field '* Storage' has to stand at its
// start.
inline constexpr char16_t EventListStorageMissing[] =
    u"Для использования событий необходим класс 'List<>' с полем '* Storage' располагающемся в начале";
// Second half of the layout rule: '_Quantity' has to come behind '* Storage'. The compiler joins
// the two adjacent literals into one text, so the space that ends the first keeps the words apart.
inline constexpr char16_t EventListQuantityMissing[] = u"Для использования событий необходим класс 'List<>' с полем "
                                                       u"'ptrdiff__t _Quantity' располагающемся после поля '* Storage'";

// Conditional item.
inline constexpr char16_t ConditionalBranchTypesDiffer[] =
    u"Оба выражения для исполнения условного оператора '?' должны быть одного типа";
// The condition has three texts, by what stands before '?': a bare method name, a procedure call
// without a value, and a value whose type is not logical.
inline constexpr char16_t ConditionalConditionMethodName[] = u"Недопустимое условие для оператора '?' (имя метода)";
inline constexpr char16_t ConditionalConditionProcedure[] =
    u"Процедура не возвращает значения, её нельзя использовать как условие для оператора '?'";
inline constexpr char16_t ConditionalConditionNotBool[] = u"Для оператора '?' необходимо условие 'логического' типа";
inline constexpr char16_t ConditionalBranchMethodName[] =
    u"Недопустимо использование имени метода в качестве выражения для исполнения условного оператора '?'";
inline constexpr char16_t ConditionalBranchProcedure[] = u"Процедура не возвращает значения, её нельзя использовать в "
                                                         u"качестве выражения для исполнения условного оператора '?'";

// Indexer item.
inline constexpr char16_t IndexerAfterMethodName[] = u"Недопустимое использование индексатора после имени метода";
inline constexpr char16_t IndexerAfterProcedureCall[] =
    u"Недопустимое использование индексатора после вызова процедуры, у процедур нет возвращаемого значения";

// Literal items.
inline constexpr char16_t KeywordMisused[] = u"Недопустимое использование ключевого слова '%0'";
// Narrower than KeywordMisused: keyword %0 is refused because of the static method around it, not
// because of its place in the expression.
inline constexpr char16_t KeywordInStaticMethod[] =
    u"В статическом методе обращение к ключевому слову '%0' недопустимо";

// Member access.
inline constexpr char16_t NameExpectedAfterDot[] = u"После оператора '.' ожидается имя";
inline constexpr char16_t DotAfterMethodName[] = u"Недопустимое использование оператора '.' после имени метода";
// The same pair as for the indexer: '.' needs a value on its left, and neither a method name nor a
// procedure call gives one.
inline constexpr char16_t DotAfterProcedureCall[] =
    u"Недопустимое использование оператора '.' после вызова процедуры, у процедур нет возвращаемого значения";
// Asks the user to write the '=' operation separately. There is no placeholder, so the unsupported
// operator is not quoted.
inline constexpr char16_t CompoundAssignmentUnsupported[] =
    u"Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. Пока используйте операцию '=' "
    u"отдельно.";
inline constexpr char16_t TypeNameMisused[] = u"Имя типа недопустимо '%0'";
inline constexpr char16_t DataTypeNameMisused[] = u"Имя типа данных недопустимо '%0'";

// Name items.
inline constexpr char16_t ParentInitialiserNameExpected[] = u"Ожидается имя инициализируемого родительского класса";
// %0 is the class named in the initialiser and %1 the class it should be a parent of; swapped
// arguments would still read well but state the reverse.
inline constexpr char16_t NotAParentClass[] =
    u"Неверная инициализация, класс '%0' не является родительским для класса '%1'";
inline constexpr char16_t ParentInitialisedTwice[] =
    u"Повторная инициализация, класса '%0' родительского для класса '%1'";
// %0 is the structure and %1 a modifier, not a second type. The initialiser expressions may use
// types and static members, or pass plain members on with that modifier.
inline constexpr char16_t StructParentInitialiserMember[] =
    u"В выражениях инициализации родительских классов структуры '%0' допустимо использовать типы, статические члены "
    u"или передавать простые члены с модификатором '%1'";
inline constexpr char16_t ClassParentInitialiserMember[] =
    u"В выражениях инициализации родительских классов класса '%0' допустимо использовать типы, статические члены или "
    u"передавать простые члены с модификатором '%1'";
inline constexpr char16_t LocalUsedBeforeDeclaration[] =
    u"Нельзя использовать локальную переменную '%0' раньше её объявления";
inline constexpr char16_t InstanceMemberInStaticContext[] =
    u"В данном контексте допустимы обращения только к статическим членам класса, обращение к '%0' является ошибочным";
inline constexpr char16_t InstanceCallInStaticContext[] =
    u"В данном контексте допустимы обращения только к статическим членам класса, вызов '%0' является ошибочным";
inline constexpr char16_t EnumUsedAsValue[] = u"Недопустимое использование перечисления '%0'";
// %0 is the event's type. The second sentence lists the permitted uses: assigning methods to the
// event and calling it.
inline constexpr char16_t EventMisused[] =
    u"Недопустимое использование события типа '%0'. Можно присваивать событиям методы или вызывать события.";
inline constexpr char16_t EnumAsConstructor[] = u"Недопустимое использование перечисления '%0' как конструктора";

// Operand access.
inline constexpr char16_t UnionFieldByReference[] = u"Нельзя передать по ссылке поле '%0' объединенное с классом";

// Statement expressions.
inline constexpr char16_t ConditionNeedsBool[] = u"Для условия необходимо выражение возвращающее логический тип";
inline constexpr char16_t ThrownStruct[] = u"Для генерации исключения необходим объект класса, а не структуры";
inline constexpr char16_t CountNeedsInt[] = u"Для счётчика необходимо выражение возвращающее целочисленный тип";

// Assignment.
inline constexpr char16_t AssignToUnionField[] =
    u"Недопустимое выражение слева от оператора '=', поле '%0' объединенное с классом";
// States the general rule for the left side of '=': a variable or a field. AssignToConstant,
// AssignToMethodName and AssignToProcedureCall name particular violations of it, while
// AssignToInvalid gives no ground.
inline constexpr char16_t AssignNeedsVariable[] =
    u"Недопустимое выражение слева от оператора '=', требуется переменная или поле";
inline constexpr char16_t AssignToConstant[] = u"Константа недопустима слева от оператора '='";
inline constexpr char16_t AssignToInvalid[] = u"Недопустимое выражение слева от оператора '='";
inline constexpr char16_t AssignToMethodName[] = u"Имя метода недопустимо слева от оператора '='";
inline constexpr char16_t AssignToProcedureCall[] = u"Вызов процедуры недопустим слева от оператора '='";
// %0 is the source type and %1 the target, the order that NoCast and CastAmbiguousByInheritance
// share.
inline constexpr char16_t NoImplicitCast[] = u"Нельзя выполнить неявное приведение типа '%0' к типу '%1'";
// %0 is the value as text; it fits only variables of reference types, which hold class instances.
// NullToValueProperty is the counterpart for properties.
inline constexpr char16_t NullToValueVariable[] =
    u"Значение '%0' присваивается только переменным ссылочного типа (экземплярам классов)";
inline constexpr char16_t AssignFromUnionField[] =
    u"Недопустимое выражение справа от оператора '=', поле '%0' объединенное с классом";
inline constexpr char16_t AssignFromProcedureCall[] =
    u"Нельзя использовать вызов процедуры в качестве операнда справа от оператора '='";

// Call emission.
inline constexpr char16_t ModifierNeedsVariable[] = u"Модификатор '%0' применим только для переменных или полей";
// FinishArgument reports this when an argument is a bare method name. The text offers another way:
// declare the event explicitly and pass that. The three literals form one text, so each but the
// last ends in a space.
inline constexpr char16_t MethodNameAsEventArgument[] =
    u"Синтаксис инициализации события передачей имени метода в качестве аргмента при вызове будет добавлена в "
    u"следующих версиях. В текущей версии явно объявите событие (любое, локальное или член класса) и передайте его при "
    u"вызове. Нелишним будет уведомить разработчиков о том, что вам нужна эта функциональность.";
inline constexpr char16_t ProcedureAsArgument[] =
    u"Процедура не возвращает значения, её нельзя использовать как аргумент при вызове метода";

// Conversions.
inline constexpr char16_t CastAmbiguousByInheritance[] =
    u"Нельзя выполнить однозначное приведение типа '%0' к типу '%1' из-за неоднократного наследования";

// Event binding.
inline constexpr char16_t EventNeededForMethod[] = u"Для присвоения метода необходимо событие слева от оператора '='";
inline constexpr char16_t StructMethodToEvent[] = u"Для присвоения событию необходим метод класса, а не структуры";
inline constexpr char16_t NoMethodForEvent[] =
    u"Не найден подходящий по параметрам метод для присвоения событию типа '%0'";
// The method's name is written into the text, not passed in, so it has to follow a rename of that
// method.
inline constexpr char16_t EventAssignMethodMissing[] =
    u"Отсутствует необходимый для поддержки событий метод 'Список<>.Присвоить()'";
inline constexpr char16_t MethodWithoutCodeToEvent[] =
    u"Событию нельзя присвоить метод '%0', у него нет кода в программе";

// Increment operators.
inline constexpr char16_t IncrementNeedsVariable[] = u"Операндом оператора '%0' может быть только переменная";

// Member selection.
inline constexpr char16_t AmbiguousIndexers[] =
    u"Неоднозначность, для вызова одинаково подходят индексаторы '%0' и '%1'";
inline constexpr char16_t NoCompatibleConstructor[] = u"Не найден конструктор с совместимыми параметрами в классе '%0'";
// %0 is the method and %1 the class. The constructor and indexer texts beside it quote no member
// name, so there %0 is the class.
inline constexpr char16_t NoCompatibleMethod[] = u"Не найден метод '%0' с совместимыми параметрами в классе '%1'";
inline constexpr char16_t NoCompatibleIndexer[] = u"Не найден индексатор с совместимыми параметрами в классе '%0'";
// %0 is the operator, %1 and %2 the operand types: filled with "+", "A" and "B" it reads "Оператор
// '+' неприменим к типам 'A' и 'B'".
inline constexpr char16_t OperatorNotForTypes[] = u"Оператор '%0' неприменим к типам '%1' и '%2'";
inline constexpr char16_t EventArgumentsIncompatible[] = u"Несовместимые параметры вызова события типа '%0'";
inline constexpr char16_t AmbiguousOperators[] =
    u"Неоднозначность, для вызова одинаково подходят операторы '%0' и '%1'";
inline constexpr char16_t AmbiguousMethods[] = u"Неоднозначность, для вызова одинаково подходят методы '%0' и '%1'";

// Operator members.
inline constexpr char16_t MethodNameAsOperand[] =
    u"Недопустимое использование имени метода '%0' в качестве операнда для оператора '%1'";
// The operator is %0 here but %1 in MethodNameAsOperand, which needs %0 for the method.
inline constexpr char16_t ProcedureAsOperand[] =
    u"Процедура не возвращает значения, её нельзя использовать как операнд для оператора '%0'";

// Operator precedence.
inline constexpr char16_t OperandCodeTooLarge[] = u"Слишком большой объём кода в операнде оператора '%0'";

// Operator support.
inline constexpr char16_t NoCast[] = u"Нельзя выполнить приведение типа '%0' к типу '%1'";

// Pointer operators.
inline constexpr char16_t OperatorNeedsVariable[] = u"Оператор '%0' применим только для переменных";
inline constexpr char16_t OperatorNotForType[] = u"Оператор '%0' неприменим к типу '%1'";

// Setter assignment.
inline constexpr char16_t NullToValueProperty[] =
    u"Значение '%0' присваивается только свойствам класса ссылочного типа (экземплярам классов)";
inline constexpr char16_t PropertyWriterMissing[] = u"Отсутствует метод записи свойства '%0'";
inline constexpr char16_t IndexerWriterMissing[] = u"Отсутствует метод записи у индексатора класса '%0'";

// Constructor defaults; %0 of the two texts on a parent's default constructor is
// ImplicitConstructorWords for an implicit constructor, else empty.
inline constexpr char16_t DefaultConstructorMissing[] = u"Отсутствует конструктор по умолчанию класса '%0'";
inline constexpr char16_t PrivateConstructor[] = u"Конструктор '%0' объявлен закрытым";
// The trailing space belongs to the text, because "%0класса" in the next two texts has none of its
// own. With these words they read "конструктор по умолчанию (без параметров) класса", without them
// "конструктор класса".
inline constexpr char16_t ImplicitConstructorWords[] = u"по умолчанию (без параметров) ";
// %1 is the class whose constructor cannot be created, %2 the parent class that lacks a default
// constructor.
inline constexpr char16_t NoParentDefaultConstructor[] =
    u"Нельзя создать конструктор %0класса '%1', отсутствует конструктор по умолчанию (без параметров) родительского "
    u"класса '%2'";
// Here %2 directly follows the words for the private constructor and stands before "родительского
// класса", so it names that constructor; in NoParentDefaultConstructor it names the parent class.
inline constexpr char16_t PrivateParentDefaultConstructor[] =
    u"Нельзя создать конструктор %0класса '%1', недоступен закрытый конструктор по умолчанию (без параметров) '%2' "
    u"родительского класса";
