// The fixed Russian texts of the compile errors the parsers report, each named once; "%d" marks
// argument d, filled by FillText.
#pragma once

#include "core/Localization.h"

// Class members: destructors, constructors, operators and fields.
inline constexpr char16_t DestructorInStruct[] = u"У структуры не может быть деструктора";
inline constexpr char16_t DestructorWithModifiers[] = u"У деструктора не может быть модификаторов";
// The '~' is part of the text, so argument 0 is the bare class name: "Foo" gives "(~Foo)".
inline constexpr char16_t DestructorNameNotClassName[] = u"Имя деструктора должно совпадать с именем класса (~%0)";
inline constexpr char16_t DestructorAlreadyDefined[] = u"Деструктор '~%0' уже определён";
inline constexpr char16_t DestructorWithParameters[] = u"У деструктора не может быть параметров";
inline constexpr char16_t RoutineNameNotSimple[] = u"Имя процедуры или конструктора должно быть простым";
// Argument 0 is the refused modifier word.
inline constexpr char16_t ConstructorWithModifier[] = u"Конструктор класса не может быть объявлен с модификатором '%0'";
inline constexpr char16_t StructDefaultConstructor[] =
    u"Структуры не могут содержать конструкторы по умолчанию (без параметров)";
inline constexpr char16_t OperatorWithoutResult[] = u"Перегруженный оператор должен возвращать значение";
// Arguments 0 and 1 are the two modifiers an operator must carry; the text calls for both
// together.
inline constexpr char16_t OperatorNotPublicStatic[] =
    u"Перегруженный оператор должен быть объявлен с модификаторами '%0' и '%1'";
inline constexpr char16_t OperatorSignExpected[] = u"Ожидается знак перегружаемого оператора или '('";
inline constexpr char16_t OperatorNotOverloadable[] = u"Нельзя перегрузить оператор '%0'";
inline constexpr char16_t ConstructorWithResultType[] =
    u"Конструктор не должен иметь явного объявления возвращаемого значения";
inline constexpr char16_t InvalidFieldModifier[] = u"Недопустимый модификатор '%0' для поля класса";
inline constexpr char16_t StaticFieldInitialiser[] =
    u"Инициализация статического поля '%0' при его объявлении пока не поддерживается";
// Takes three arguments: 0 is the field, 1 one of the two owner phrases below, 2 the owner's name.
// The quotes around 0 and 2 are in the text, while 1 goes in bare as part of the sentence.
inline constexpr char16_t StaticFieldUnion[] =
    u"Статическое поле '%0' не может быть объединено с %1 '%2', удалите объединение";
// Argument 1 of StaticFieldUnion: the owner, a structure or a class.
inline constexpr char16_t StaticFieldOwnerStruct[] = u"содержащей его структурой";
// Stands in the instrumental case, as the "с" before '%1' demands; a new owner phrase must agree
// the same way.
inline constexpr char16_t StaticFieldOwnerClass[] = u"содержащим его классом";
// Argument 0 names the structure, not the field.
inline constexpr char16_t StructFieldInitialiser[] = u"Нельзя инициализировать поля структуры '%0'";

// Statements.
inline constexpr char16_t ExpressionExpected[] = u"Ожидается выражение";
inline constexpr char16_t ProcedureReturnsValue[] = u"Для процедуры возвращаемое значение недопустимо";
// For a break met while KParseState::LoopDepth counts no loop body around the statement.
inline constexpr char16_t BreakOutsideLoop[] = u"Оператор прерывания вне тела цикла";
inline constexpr char16_t ContinueOutsideLoop[] = u"Оператор следующей итерации вне тела цикла";
// A handler may follow another handler, so several can be chained after one plain block.
inline constexpr char16_t ExceptionWithoutTry[] =
    u"Блок исключений должен следовать за явным простым блоком или блоком исключений";
// Allows the same two predecessors as a handler; another finalization block is not among them.
inline constexpr char16_t FinallyWithoutTry[] =
    u"Блок финализации должен следовать за явным простым блоком или блоком исключений";
// Concerns the order of handlers; a second catch-all has its own text, DuplicateCatchAll.
inline constexpr char16_t CatchAllMustBeLast[] = u"Блок перехвата всех исключений должен располагаться в конце";
inline constexpr char16_t DuplicateCatchAll[] = u"Дубликат блока перехвата всех исключений недопустим";
inline constexpr char16_t ThrownExpressionMissing[] = u"Пропущено выражение для генерации исключения";
// A rethrow needs a surrounding handler, since it raises again the exception being handled there.
inline constexpr char16_t RethrowOutsideHandler[] =
    u"Оператор регенерации исключения должен располагаться внутри блока исключений";
// Argument 0 is the operator found, argument 1 the one that had to come before it.
inline constexpr char16_t OperatorWithoutPrecedingIf[] = u"Оператор '%0' без предшествуюшего оператора '%1'";

// Events and enumerations.
inline constexpr char16_t EventNameNotSimple[] = u"Имя события должно быть простым";
// Argument 0 is the repeated value, argument 1 the name that already holds it: 3 and "Red" say
// that 3 is in use for Red.
inline constexpr char16_t EnumValueInUse[] = u"Значение '%0' уже используется для имени '%1'";
inline constexpr char16_t EnumValueExpected[] = u"Ожидается числовая константа";

// Properties and indexers.
inline constexpr char16_t PropertyAccessorsExpected[] = u"Ожидаются методы чтения или записи свойства";
// Handed to ReadAccessors by ParseIndexer, in the place where ParseProperty hands its own text.
inline constexpr char16_t IndexerAccessorsExpected[] = u"Ожидаются методы чтения или записи индексатора";
// ParseProperty accepts static or no modifier and fills '%0' with any other, before it adds the
// property to the class.
inline constexpr char16_t InvalidPropertyModifier[] = u"Недопустимый модификатор '%0' для свойства";
// ParseIndexer places this error at the explicit word itself, not at the last token.
inline constexpr char16_t IndexerWithModifier[] = u"Индексатор не может быть объявлен с модификатором '%0'";
// Reported when the parsed parameter list is empty: an indexer needs at least one parameter of its
// own besides the implicit value of the write accessor.
inline constexpr char16_t IndexerArgumentsExpected[] = u"Ожидаются аргументы индексатора";

// Class and structure declarations.
inline constexpr char16_t ClassAndStructSameName[] = u"Неверное объявление класса и структуры под одним именем '%0'";
// Argument 0 is the class, argument 1 the keyword that each part of its definition must carry.
inline constexpr char16_t PartialKeywordMissing[] =
    u"Добавьте в каждую часть определения класса '%0' ключевое слово '%1'";
inline constexpr char16_t DuplicateGenericParameter[] = u"Параметр '%0' обобщенного класса уже существует";
inline constexpr char16_t PartialClassGeneric[] = u"Составной класс не может быть обобщённым";

// Routine parameters.
inline constexpr char16_t InvalidOperatorParameterModifier[] = u"Недопустимый модификатор '%0' параметра оператора";

// Routine declarations: modifiers, native libraries, operator parameter counts.
inline constexpr char16_t VirtualMethodOfStruct[] = u"Недопустимый модификатор '%0' для метода '%1' структуры '%2'";
// Takes modifier, method and class in the same order as the structure text above, so one argument
// list fits either.
inline constexpr char16_t VirtualMethodOfSealedClass[] =
    u"Недопустимый модификатор '%0' для метода '%1' завершенного класса '%2'";
inline constexpr char16_t LibraryNameUnfinished[] = u"Незавершенное имя библиотеки";
inline constexpr char16_t LibraryMethodNameUnfinished[] = u"Незавершенное имя метода библиотеки";
inline constexpr char16_t LibraryConstructor[] = u"Конструктор '%0' не может быть реализован в библиотеке";
inline constexpr char16_t LibraryVirtualMethod[] =
    u"Виртуальный метод '%0' не может быть реализован в библиотеке в данной версии компилятора, запросите у "
    u"разработчиков такую функциональность";
// Argument 0 is the method, argument 1 the access word that rules out a virtual method.
inline constexpr char16_t PrivateVirtualMethod[] = u"Виртуальный метод '%0' не может иметь изоляцию '%1'";
// The cast has no symbol in the operator table, so it could not fill the '%0' of
// OperatorParameterCount and has a whole sentence of its own.
inline constexpr char16_t CastParameterCount[] = u"У оператора приведения должен быть один параметр";
// Argument 0 is the operator's symbol; argument 1 finishes the sentence with one of the phrases
// below, which therefore begin in lower case.
inline constexpr char16_t OperatorParameterCount[] = u"У перегруженного оператора '%0' %1";
// Argument 1 of OperatorParameterCount: how many parameters the operator takes.
inline constexpr char16_t OperatorTakesOneOrTwo[] = u"должно быть один или два параметра";
inline constexpr char16_t OperatorTakesOne[] = u"должен быть один параметр";
inline constexpr char16_t OperatorTakesTwo[] = u"должено быть два параметра";
