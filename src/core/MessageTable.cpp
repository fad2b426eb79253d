// The 85 console messages of the system, each in Russian and in English.
// Every text stays byte for byte as shipped, its odd spellings included.

#include "core/Localization.h"

namespace {

struct MessagePair {
    const char16_t *russian;
    const char16_t *english;
};

constexpr MessagePair MessageTexts[InternationalMessageCount] = {
    /* 0, the banner; %0 is the build string */
    {u"\nПлатформа ВЕСТРАКО, версия 3 сборка %0, (c) разработчики ВЕСТРАКО\n",
     u"\nPlatform VESTRAKO, version 3 build %0, (c) the VESTRAKO developers\n"},
    /* 1, the usage text; %0 is the program's file name */
    {
        u"   Синтаксис:\n"
        u"\n"
        u"      Для компиляции в .VM :\n"
        u"         %0 [параметры] ИмяФайлаИсходногоТекста.Tovic\n"
        u"\n"
        u"            [параметры]:\n"
        u"               -WriteDisasm     - записать листинг дизассемблера\n"
        u"               -WriteDebug      - записать отладочную информацию\n"
        u"               -Run             - исполнить после компиляции\n"
        u"               -EnglishMessages - show messages in English\n"
        u"\n"
        u"      Для исполнения .VM :\n"
        u"         %0 ИмяФайла.VM\n"
        u"\n",
        u"   Syntax:\n"
        u"\n"
        u"      Compile to .VM :\n"
        u"         %0 [parameters] SourceFileName.Tovic\n"
        u"\n"
        u"            [parameters]:\n"
        u"               -WriteDisasm - write disassembler list\n"
        u"               -WriteDebug  - write debug info\n"
        u"               -Run         - run after compiling\n"
        u"\n"
        u"      Run .VM :\n"
        u"         %0 FileName.VM\n"
        u"\n"},
    /* 2 */ {u"Незавершенный параметр '%0'",
            u"Incomplete parameter '%0'"},
    /* 3 */ {u"Неизвестный параметр '%0'",
            u"Unknown parameter '%0'"},
    /* 4 */ {u"[Ошибка] '%0' загружается автоматически из каталога компилятора",
            u"[Error] '%0' is loaded automatically from the compiler directory"},
    /* 5 */ {u"Задайте только одно имя *%0 для исполнения",
            u"Specify only one name *%0 for run"},
    /* 6 */ {u"Нельзя одновременно задать имена файлов *%0 (для компиляции) и *%1 (для исполнения)",
            u"Cannot simultaneously specify source file name *%0 and file name for run *%1"},
    /* 7 */ {u"[Ошибка] ",
            u"[Error] "},
    /* 8 */ {u"[Инфо] ",
            u"[Info] "},
    /* 9 */ {u"Внутренняя ошибка компилятора: '%0'",
            u"Internal compiler error: '%0'"},
    /* 10 */ {u"Внутренняя ошибка компилятора",
            u"Internal compiler error"},
    /* 11 */ {u"Время компиляции = %0 сек.",
            u"Compile time = %0 sec."},
    /* 12 */ {u"Файл '%0' не найден",
            u"File '%0' is not found"},
    /* 13 */ {u"Дублирующееся имя файла '%0' в командной строке",
            u"Duplicate of file name '%0' in the command line"},
    /* 14 */ {u"Не удалось открыть файл '%0'",
            u"Cannot open file '%0'"},
    /* 15 */ {u"Необработанная внутренняя ошибка: '%0'",
            u"Internal error: '%0'"},
    /* 16 */ {u"Необработанная внутренняя ошибка",
            u"Internal error"},
    /* 17 */ {u"Этот комментарий не был начат",
            u"This comment has not been started"},
    /* 18 */ {u"Комментарий не окончен",
            u"Comment is not finished"},
    /* 19 */ {u"Вложенный комментарий не окончен",
            u"Nested comment is not finished"},
    /* 20 */ {u"или",
            u"or"},
    /* 21 */ {u"Неожиданное завершение исходного текста, ожидается имя",
            u"Unexpected source end, expected name"},
    /* 22 */ {u"Ожидается имя",
            u"Name is expected"},
    /* 23 */ {u"Ожидается имя, использование ключевого слова недопустимо",
            u"Name is expected, cannot use keyword"},
    /* 24 */ {u"Ожидается продолжение составного имени",
            u"Continued compound name is expected"},
    /* 25 */ {u"Ожидается параметр обобщённого класса",
            u"Parameter of the generic class is expected"},
    /* 26 */ {u"Ожидается целочисленная константа",
            u"Integer constant is expected"},
    /* 27 */ {u"Ожидается вещественная константа",
            u"Real constant is expected"},
    /* 28 */ {u"Ожидается числовая константа",
            u"Numeric constant is expected"},
    /* 29 */ {u"Ожидается '%0'",
            u"'%0' is expected"},
    /* 30 */ {u"Недопустимый символ",
            u"Invalid symbol"},
    /* 31 */ {u"Ожидается имя инициализируемого родительского класса",
            u"The name of initialized parent class is expected"},
    /* 32 */ {u"Неожиданное окончание выражения, ожидается операнд",
            u"Unexpected expression end, operand is expected"},
    /* 33 */ {u"Неожиданное окончание выражения, ожидается ')'",
            u"Unexpected expression end, ')' is expected"},
    /* 34 */ {u"Ожидается выражение",
            u"Expression is expected"},
    /* 35 */ {u"Неожиданное окончание выражения",
            u"Unexpected expression end"},
    /* 36 */ {u"Ошибка в выражении",
            u"Error in expression"},
    /* 37 */ {u"Лишняя закрывающая скобка",
            u"Extra closing bracket"},
    /* 38 */ {u"Ожидается аргумент индексатора",
            u"Argument of indexer is expected"},
    /* 39 */ {u"В данном контексте нельзя объявить локальную переменную",
            u"In this context, you cannot declare a local variable"},
    /* 40 */ {u"Незакрытая ')' в выражении",
            u"Unclosed ')' in expression"},
    /* 41 */ {u"Константа недопустима в данном контексте",
            u"The constant is invalid in this context"},
    /* 42 */ {u"Числовая константа недопустима в данном контексте",
            u"The numeric constant is invalid in this context"},
    /* 43 */ {u"Неожиданное окончание символьной константы",
            u"Unexpected end of the symbolic constant"},
    /* 44 */ {u"Недопустимая управляющая последовательность символов '%0'",
            u"Invalid sequence of the control symbols '%0'"},
    /* 45 */ {u"Ожидается закрывающий апостроф '",
            u"'Closing apostrophe ' is expected"},
    /* 46 */ {u"Строковая константа не окончена",
            u"A string constant is not finished"},
    /* 47 */ {u"Строковая константа недопустима в данном контексте",
            u"A string constant is invalid in this context"},
    /* 48 */ {u"Нельзя объявить %0 '%1', уже существует %2 с таким именем",
            u"Cannot declare %0 '%1', %2 is already declared "},
    /* 49 */ {u"Предыдущий %0 c именем '%1'",  // Latin c (U+0063) before "именем": the shipped text has it so
            u"Previous %0 name '%1'"},
    /* 50 */ {u"Параметр с именем '%0' уже объявлен",
            u"Parameter name '%0' is already declared"},
    /* 51 */ {u"Член класса '%0' скрывает '%1', воспользуйтесь ключевым словом %2",
            u"Class member '%0' hides '%1', use keyword %2"},
    /* 52 */ {u"Переменная с именем '%0' уже объявлена",
            u"The variable name '%0' is already declared"},
    /* 53 */ {u"Предыдущая переменная с именем '%0'",
            u"Previous variable name '%0'"},
    /* 54 */ {u"В '%0' параметр '%1' содержит отличающийся модификатор '%2', этого недостаточно для перегрузки",
            u"In '%0' parameter '%1' contains different modifier '%2', it is not enough to overload"},
    /* 55 */ {u"В '%0' параметр '%1' содержит модификатор '%2'",
            u"In '%0' parameter '%1' contains modifier '%2'"},
    /* 56 */ {u"'%0' уже существует",
            u"'%0' already exists"},
    /* 57 */ {u"'%0'",
            u"'%0'"},
    /* 58 */ {u"Не удаётся удалить файл '%0'",
            u"Cannot delete file '%0'"},
    /* 59 */ {u"Не удалось создать файл '%0'",
            u"Cannot create file '%0'"},
    /* 60 */ {u"Не удалось записать файл '%0'",
            u"Cannot write file '%0'"},
    /* 61 */ {u"Ожидается ключевое слово '%0' или '%1'",
            u"Keywords '%0' or '%1' is expected"},
    /* 62 */ {u"Неожидаемая '}'",
            u"'}' is unexpected"},
    /* 63 */ {u"Недопустимое использование ключевого слова '%0'",
            u"Invalid use of keyword '%0'"},
    /* 64 */ {u"Ожидается ключевое слово",
            u"Keyword is expected"},
    /* 65 */ {u"Недопустимое расположение ключевого слова",
            u"Invalid placement of the keyword"},
    /* 66 */ {u"Ожидается '.'",
            u"'.' is expected"},
    /* 67 */ {u"Незавершенное имя",
            u"Incomplete name"},
    /* 68 */ {u"Неизвестный тип '%0'",
            u"Unknown type '%0'"},
    /* 69 */ {u"Неизвестное имя '%0'",
            u"Unknown name '%0'"},
    /* 70 */ {u"Более одной точки возможного старта - процедуры %0",
            u"More than one possible starting procedures %0"},
    /* 71 */ {u"Отсутствует точка старта",
            u"There is no starting point"},
    /* 72 */ {u"Ожидается присвоение, инкремент, декремент, вызов метода или вызов конструктора объекта",
            u"Expected assignment, increment, decrement, method call or constructor call"},
    /* 73 */ {u"При запуске не удалось загрузить библиотеку '%0'",
            u"When starting failed to load library '%0'"},
    /* 74 */ {u"Ошибка исполнения метода '_InitLibrary' библиотеки '%0'",
            u"Method '_InitLibrary' run failed in library '%0'"},
    /* 75 */ {u"При запуске не удалось найти метод '%0' в библиотеке '%1'",
            u"When starting failed to find method '%0' in library '%1'"},
    /* 76 */ {u"[Необработанное исключение] %0",
            u"[Unhandled exception] %0"},
    /* 77 */ {u"Время исполнения = %0 сек.",
            u"Run time = %0 sec."},
    /* 78 */ {u"[OK] Исполненное приложение вернуло код = %0",
            u"[OK] Return code = %0"},
    /* 79 */ {u"[Внутренняя ошибка виртуальной машины] %0",
            u"[Internal error of virtual machine] %0"},
    /* 80 */ {u"[Ошибка исполнения] %0",
            u"[Runtime error] %0"},
    /* 81 */ {u"Стэк исчерпан, необходимо его увеличение",
            u"Stack is exhausted, it is necessary to increase"},
    /* 82 */ {u"Стэк повреждён",
            u"Stack is corrupted"},
    /* 83 */ {u"Недопустимый параметр '%0'\n",
            u"Invalid parameter '%0'\n"},
    /* 84 */ {u"Слишком большая целочисленная константа",
            u"Integer constant is too large"},
};

constexpr InternationalMessageTable FlattenMessageTexts()
{
    InternationalMessageTable table{};
    for (int n = 0; n < InternationalMessageCount; ++n) {
        table[2 * n] = MessageTexts[n].russian;
        table[2 * n + 1] = MessageTexts[n].english;
    }
    return table;
}

constexpr InternationalMessageTable FilledMessageTable = FlattenMessageTexts();

} // namespace

// Constant-initialised, so a message formatted before InitInternationalMessages (say, from a
// static constructor) still finds its text.
constinit InternationalMessageTable InternationalMessages = FilledMessageTable;

void InitInternationalMessages()
{
    InternationalMessages = FilledMessageTable;
}
