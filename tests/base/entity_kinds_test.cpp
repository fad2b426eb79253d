// The map from a kind to the keyword row whose word names it in messages.
#include <gtest/gtest.h>

#include "base/EntityKinds.h"
#include "base/KeywordTable.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "support/UText.h"

namespace {

TEST(EntityKinds, EveryKindIsNamedByItsWord) {
    InitKeywordTable();
    const struct {
        int kind;
        const char16_t *russian, *english;
    } cases[] = {
        {KindNamespace, u"пространство", u"namespace"},
        {KindClass, u"класс", u"class"},
        {KindFunction, u"функция", u"function"},
        {KindProcedure, u"процедура", u"procedure"},
        {KindEnum, u"перечисление", u"enum"},
        {KindEvent, u"событие", u"event"},
        {KindReturn, u"возврат", u"return"},
        {KindFor, u"цикл", u"for"},
        {KindBreak, u"прервать", u"break"},
        {KindContinue, u"продолжить", u"continue"},
        {KindIf, u"если", u"if"},
        {KindElse, u"иначе", u"else"},
        {KindBlock, u"{", u"{"},
        {KindTry, u"блок", u"try"},
        {KindException, u"исключение", u"exception"},
        {KindFinally, u"финализация", u"finally"},
        {KindThrow, u"сгенерировать", u"throw"},
        {KindOperator, u"оператор", u"operator"},
        {KindEnumItem, u"элемент перечисления", u"enum item"},
        {KindField, u"поле", u"field"},
        {KindStaticField, u"статическое поле", u"static field"},
        {KindProperty, u"свойство", u"property"},
        {KindIndexer, u"индексатор", u"indexer"},
        {KindLocal, u"локальная переменная", u"local variable"},
        {KindNestedClass, u"класс", u"class"},
        {KindNestedEvent, u"событие", u"event"},
        {KindNestedEnum, u"перечисление", u"enum"},
        {KindTemplateParam, u"параметр обобщения", u"template parameter"},
        {KindMethod, u"метод", u"method"},
        {KindStaticMethod, u"статический метод", u"static method"},
        {KindVirtualMethod, u"виртуальный метод", u"virtual method"},
    };
    for (const auto &c : cases) {
        const int row = KindKeywordRow(c.kind);
        EXPECT_EQ(Text(GetKeywordText(row, LanguageRussian)), c.russian) << c.kind;
        EXPECT_EQ(Text(GetKeywordText(row, LanguageEnglish)), c.english) << c.kind;
    }
}

// The parsed and built forms and "nothing found" have no word: printing one is the list's index error.
TEST(EntityKinds, FormsWithoutAWordHaveNoRow) {
    for (int kind : {KindNone, KindParsedType, KindParsedExp, KindBuiltExp}) {
        EXPECT_EQ(KindKeywordRow(kind), -1) << kind;
        EXPECT_THROW(GetKeywordText(KindKeywordRow(kind), LanguageEnglish), EKListError) << kind;
    }
}

// The member index keeps one list per kind from KindField to KindVirtualMethod and counts entries
// by kind below KindLimit; the routine kinds are the last three of them.
TEST(EntityKinds, MemberIndexRangesHold) {
    static_assert(KindField < KindStaticField && KindStaticField < KindProperty && KindProperty < KindIndexer);
    static_assert(KindNestedClass < KindNestedEvent && KindNestedEvent < KindNestedEnum);
    static_assert(KindTemplateParam < KindMethod && KindVirtualMethod < KindLimit);
    for (int kind = KindNone; kind < KindLimit; ++kind)
        EXPECT_EQ(IsRoutineKind(kind), kind == KindMethod || kind == KindStaticMethod || kind == KindVirtualMethod)
            << kind;
}

}  // namespace
