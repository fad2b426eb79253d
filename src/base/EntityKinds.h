// The kinds of the program model's objects and of what a name lookup finds, in one enum. A kind is
// an identity of its own, not a keyword row: KindKeywordRow is the one place a kind becomes the row
// whose word names it in messages, so a new keyword changes that map and no kind. The values are
// the kinds' numbers as the member index and the tests know them.
#pragma once

#include "base/KeywordTable.h"

enum KEntityKind : int {
    KindNone = -1,  // a lookup that found nothing; an exhausted cursor

    // Objects of the program model; a lookup in a namespace finds them themselves.
    KindNamespace = 0,
    KindClass = 1,
    KindFunction = 5,
    KindProcedure = 6,
    KindEnum = 29,   // an enum: the class of its items
    KindEvent = 30,  // an event: the class of its handlers

    // Statements of a routine body.
    KindReturn = 7,
    KindFor = 8,
    KindBreak = 9,
    KindContinue = 10,
    KindIf = 11,
    KindElse = 13,
    KindBlock = 14,
    KindTry = 16,
    KindException = 17,
    KindFinally = 18,
    KindThrow = 19,

    // What a lookup finds in a class: its member lists and the locals of a block. The member
    // index keeps one list for each kind from KindField to KindVirtualMethod, in this order.
    KindOperator = 27,
    KindEnumItem = 48,
    KindField = 49,
    KindStaticField = 50,
    KindProperty = 51,
    KindIndexer = 52,
    KindLocal = 54,
    KindNestedClass = 55,
    KindNestedEvent = 56,
    KindNestedEnum = 57,
    KindTemplateParam = 58,
    KindMethod = 59,
    KindStaticMethod = 60,
    KindVirtualMethod = 61,

    // Parsed types and expressions before they are resolved or compiled, and compiled expressions.
    KindParsedType = 70,
    KindParsedExp = 71,
    KindBuiltExp = 72,
};

// The member index counts its entries by kind in arrays of this many places.
inline constexpr int KindLimit = 64;
static_assert(KindVirtualMethod < KindLimit);

// A method of any of the three routine lists.
constexpr bool IsRoutineKind(int kind) noexcept { return kind >= KindMethod && kind <= KindVirtualMethod; }

// A loop statement: break and continue belong to the innermost one, and its body's routes lead to
// its handlers of break and continue.
constexpr bool IsLoopKind(int kind) noexcept { return kind == KindFor; }

// The keyword row whose word names the kind in messages; -1 for the parsed and built forms, which
// have none (printing it throws the keyword list's index error).
constexpr int KindKeywordRow(int kind) noexcept {
    using namespace keyword_rows;
    switch (kind) {
    case KindNamespace:
        return RowNamespace;
    case KindClass:
        return RowClass;
    case KindFunction:
        return RowFunction;
    case KindProcedure:
        return RowProcedure;
    case KindEnum:
        return RowEnum;
    case KindEvent:
        return RowEvent;
    case KindReturn:
        return RowReturn;
    case KindFor:
        return RowFor;
    case KindBreak:
        return RowBreak;
    case KindContinue:
        return RowContinue;
    case KindIf:
        return RowIf;
    case KindElse:
        return RowElse;
    case KindBlock:
        return RowOpenBrace;
    case KindTry:
        return RowTry;
    case KindException:
        return RowException;
    case KindFinally:
        return RowFinally;
    case KindThrow:
        return RowThrow;
    case KindOperator:
        return RowOperator;
    case KindEnumItem:
        return RowKindEnumItem;
    case KindField:
        return RowKindField;
    case KindStaticField:
        return RowKindStaticField;
    case KindProperty:
        return RowKindProperty;
    case KindIndexer:
        return RowKindIndexer;
    case KindLocal:
        return RowKindLocal;
    case KindNestedClass:
        return RowKindNestedClass;
    case KindNestedEvent:
        return RowKindNestedEvent;
    case KindNestedEnum:
        return RowKindNestedEnum;
    case KindTemplateParam:
        return RowKindTemplateParam;
    case KindMethod:
        return RowKindMethod;
    case KindStaticMethod:
        return RowKindStaticMethod;
    case KindVirtualMethod:
        return RowKindVirtualMethod;
    default:
        return -1;
    }
}
