#include "base/KeywordTable.h"

#include <array>
#include <utility>

#include "core/Localization.h"

namespace {

// The words of each row, [0] Russian and [1] English. Constant data: nothing here waits for
// dynamic initialisation.
constexpr const char16_t *Row0[2] = {u"пространство", u"namespace"};
constexpr const char16_t *Row1[2] = {u"класс", u"class"};
constexpr const char16_t *Row2[2] = {u"составной", u"partial"};
constexpr const char16_t *Row3[2] = {u"структура", u"struct"};
constexpr const char16_t *Row4[2] = {u"завершенные", u"sealed"};
constexpr const char16_t *Row5[2] = {u"функция", u"function"};
constexpr const char16_t *Row6[2] = {u"процедура", u"procedure"};
constexpr const char16_t *Row7[2] = {u"возврат", u"return"};
constexpr const char16_t *Row8[2] = {u"цикл", u"for"};
constexpr const char16_t *Row9[2] = {u"прервать", u"break"};
constexpr const char16_t *Row10[2] = {u"продолжить", u"continue"};
constexpr const char16_t *Row11[2] = {u"если", u"if"};
constexpr const char16_t *Row12[2] = {u"иначе", u"else"};
constexpr const char16_t *Row13[2] = {u"иначе", u"else"};
constexpr const char16_t *Row14[2] = {u"{", u"{"};
constexpr const char16_t *Row15[2] = {u"}", u"}"};
constexpr const char16_t *Row16[2] = {u"блок", u"try"};
constexpr const char16_t *Row17[2] = {u"исключение", u"exception"};
constexpr const char16_t *Row18[2] = {u"финализация", u"finally"};
constexpr const char16_t *Row19[2] = {u"сгенерировать", u"throw"};
constexpr const char16_t *Row20[2] = {u"закрытые", u"private"};
constexpr const char16_t *Row21[2] = {u"защищенные", u"protected"};
constexpr const char16_t *Row22[2] = {u"открытые", u"public"};
constexpr const char16_t *Row23[2] = {u"статические", u"static"};
constexpr const char16_t *Row24[2] = {u"виртуальные", u"virtual"};
constexpr const char16_t *Row25[2] = {u"замещающие", u"override"};
constexpr const char16_t *Row26[2] = {u"скрывающие", u"hide"};
constexpr const char16_t *Row27[2] = {u"оператор", u"operator"};
constexpr const char16_t *Row28[2] = {u"явные", u"explicit"};
constexpr const char16_t *Row29[2] = {u"перечисление", u"enum"};
constexpr const char16_t *Row30[2] = {u"событие", u"event"};
constexpr const char16_t *Row31[2] = {u"отложенная", u"deferred"};
constexpr const char16_t *Row32[2] = {u"библиотека", u"library"};
constexpr const char16_t *Row33[2] = {u"отложенный", u"deferred"};
constexpr const char16_t *Row34[2] = {u"метод", u"method"};
constexpr const char16_t *Row35[2] = {u"чтение", u"read"};
constexpr const char16_t *Row36[2] = {u"запись", u"write"};
constexpr const char16_t *Row37[2] = {u"ссылка", u"ref"};
constexpr const char16_t *Row38[2] = {u"возврат", u"out"};
constexpr const char16_t *Row39[2] = {u"значение", u"value"};
constexpr const char16_t *Row40[2] = {u"глобальные", u"global"};
constexpr const char16_t *Row41[2] = {u"контекст", u"this"};
constexpr const char16_t *Row42[2] = {u"результат", u"result"};
constexpr const char16_t *Row43[2] = {u"истина", u"true"};
constexpr const char16_t *Row44[2] = {u"ложь", u"false"};
constexpr const char16_t *Row45[2] = {u"да", u"yes"};
constexpr const char16_t *Row46[2] = {u"нет", u"no"};
constexpr const char16_t *Row47[2] = {u"пусто", u"null"};
constexpr const char16_t *Row48[2] = {u"элемент перечисления", u"enum item"};
constexpr const char16_t *Row49[2] = {u"поле", u"field"};
constexpr const char16_t *Row50[2] = {u"статическое поле", u"static field"};
constexpr const char16_t *Row51[2] = {u"свойство", u"property"};
constexpr const char16_t *Row52[2] = {u"индексатор", u"indexer"};
constexpr const char16_t *Row53[2] = {u"обобщение", u"template"};
constexpr const char16_t *Row54[2] = {u"локальная переменная", u"local variable"};
constexpr const char16_t *Row55[2] = {u"класс", u"class"};
constexpr const char16_t *Row56[2] = {u"событие", u"event"};
constexpr const char16_t *Row57[2] = {u"перечисление", u"enum"};
constexpr const char16_t *Row58[2] = {u"параметр обобщения", u"template parameter"};
constexpr const char16_t *Row59[2] = {u"метод", u"method"};
constexpr const char16_t *Row60[2] = {u"статический метод", u"static method"};
constexpr const char16_t *Row61[2] = {u"виртуальный метод", u"virtual method"};
constexpr const char16_t *Row12Second[2] = {u"если", u"if"};

constexpr KKeywordDefinition Rows[KeywordRowCount] = {
    {Row0, nullptr, false},
    {Row1, nullptr, false},
    {Row2, nullptr, false},
    {Row3, nullptr, false},
    {Row4, nullptr, false},
    {Row5, nullptr, false},
    {Row6, nullptr, false},
    {Row7, nullptr, false},
    {Row8, nullptr, false},
    {Row9, nullptr, false},
    {Row10, nullptr, false},
    {Row11, nullptr, false},
    {Row12, Row12Second, false},
    {Row13, nullptr, false},
    {Row14, nullptr, false},
    {Row15, nullptr, false},
    {Row16, nullptr, false},
    {Row17, nullptr, false},
    {Row18, nullptr, false},
    {Row19, nullptr, false},
    {Row20, nullptr, false},
    {Row21, nullptr, false},
    {Row22, nullptr, false},
    {Row23, nullptr, false},
    {Row24, nullptr, false},
    {Row25, nullptr, false},
    {Row26, nullptr, false},
    {Row27, nullptr, false},
    {Row28, nullptr, false},
    {Row29, nullptr, false},
    {Row30, nullptr, false},
    {Row31, nullptr, false},
    {Row32, nullptr, false},
    {Row33, nullptr, false},
    {Row34, nullptr, false},
    {Row35, nullptr, false},
    {Row36, nullptr, false},
    {Row37, nullptr, false},
    {Row38, nullptr, false},
    {Row39, nullptr, true},
    {Row40, nullptr, true},
    {Row41, nullptr, true},
    {Row42, nullptr, true},
    {Row43, nullptr, true},
    {Row44, nullptr, true},
    {Row45, nullptr, true},
    {Row46, nullptr, true},
    {Row47, nullptr, true},
    {Row48, nullptr, false},
    {Row49, nullptr, false},
    {Row50, nullptr, false},
    {Row51, nullptr, false},
    {Row52, nullptr, false},
    {Row53, nullptr, false},
    {Row54, nullptr, false},
    {Row55, nullptr, false},
    {Row56, nullptr, false},
    {Row57, nullptr, false},
    {Row58, nullptr, false},
    {Row59, nullptr, false},
    {Row60, nullptr, false},
    {Row61, nullptr, false},
};

// The reserved rows by the first unit of their words: one slot per ASCII unit, one per unit of the
// Cyrillic block U+0400..U+047F, and one shared by every other unit.
constexpr int FirstUnitSlotCount = 128 + 128 + 1;

constexpr int FirstUnitSlot(char16_t unit) noexcept {
    if (unit < 128) return unit;
    if (unit >= 0x0400 && unit < 0x0480) return 128 + (unit - 0x0400);
    return 256;
}

constexpr std::array<uint64_t, FirstUnitSlotCount> ReservedByFirstUnit = [] {
    static_assert(LastReservedKeywordRow < 64, "a row is one bit of a 64-bit set");
    std::array<uint64_t, FirstUnitSlotCount> table{};
    for (int row = 0; row <= LastReservedKeywordRow; ++row)
        for (int language = 0; language < 2; ++language) {
            const char16_t first = Rows[row].Words[language][0];
            // An empty word would stand anywhere; a table holding one does not compile.
            if (first == 0) throw "a reserved word is empty";
            table[FirstUnitSlot(first)] |= uint64_t(1) << row;
        }
    return table;
}();

}  // namespace

uint64_t ReservedRowsStartingWith(char16_t unit) noexcept { return ReservedByFirstUnit[FirstUnitSlot(unit)]; }

// Constant-initialised empty list; InitKeywordTable fills it.
constinit KList<KKeywordDefinition, int> Keywords;

void InitKeywordTable() {
    KList<KKeywordDefinition, int> &table = Keywords;
    if (table.Count() < KeywordRowCount && table.Capacity() < KeywordRowCount)
        table.SetCapacity(KeywordRowCount);
    table.SetCount(KeywordRowCount);
    for (int row = 0; row < KeywordRowCount; ++row)
        table[row] = Rows[row];
}

UString GetKeywordText(int row, int language) {
    const KKeywordDefinition &definition = Keywords[row];
    UString text(definition.Words[language]);
    if (definition.SecondWords != nullptr)
        text = std::move(text) + UString(u" ") + UString(definition.SecondWords[language]);
    return text;
}

UString KeywordText(int row) { return GetKeywordText(row, MessageLanguage); }
