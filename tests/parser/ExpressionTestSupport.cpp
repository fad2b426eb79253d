/*
 * Reads one expression and writes the outcome as a line of text that a test can compare. Run fills
 * a parse request, calls the parser and lists the items of the resulting sequence, followed by the
 * end word and the unread rest. When the parser throws KScriptParseError, the first stored message
 * is turned back into its name in the message table, so that tests do not depend on its wording.
 * The name lists are made from the same .def tables as the program's.
 */
#include "ExpressionTestSupport.h"

#include <cstdio>
#include <utility>

#include "base/KeywordTable.h"
#include "base/OperatorIds.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"

namespace {
using Exp = KScriptParsedExp;

std::string Utf8(const std::u16string &text) {
    if (text.empty()) return std::string();
    return std::string(AString(text.c_str(), int(text.size())).c_str());
}

std::string RangeText(const KScriptLexeme &range) {
    // The end pointer is exclusive, and both point into the source text, which must still be
    // alive.
    return Utf8(std::u16string(range.Begin.Pointer, range.End.Pointer));
}

// An operator id by its name.
std::string OperatorName(int id) {
    // The array is indexed by operator id, so the rows of the .def file must stand in the order of
    // the ids. An id outside the table gives "Op?" and its number.
    static const char *const names[] = {
#define TOVIC_OPERATOR(name, symbol, level, kind, associativity, overloadable, twin) "Op" #name,
#include "base/OperatorRows.def"
    };
    return id >= 0 && id < OperationCount ? names[id] : "Op?" + std::to_string(id);
}

// A message of the table by its name.
const char *MessageIdName(int number) {
    static const char *const names[] = {
#define TOVIC_MESSAGE(Number, Name, Russian, English) #Name,
#include "core/Messages.def"
    };
    // There is no range check here: callers must pass a number from 0 to InternationalMessageCount
    // - 1.
    return names[number];
}

// An argument's modifier: -1 for none, else its keyword's English word.
std::string ModifierText(int row) {
    return row < 0 ? std::to_string(row) : Utf8(Text(GetKeywordText(row, LanguageEnglish)));
}

// A marker item's kind by its name, without the "Item" of the enum; "Item?" and the number for a
// kind this list does not know.
std::string MarkerName(int kind) {
    switch (kind) {
    case Exp::ItemConditionalIfElse:
        return "ConditionalIfElse";
    case Exp::ItemConditionalIfEnd:
        return "ConditionalIfEnd";
    case Exp::ItemTemplateParamsBegin:
        return "TemplateParamsBegin";
    case Exp::ItemTemplateParamsDelimiter:
        return "TemplateParamsDelimiter";
    case Exp::ItemTemplateParamsEnd:
        return "TemplateParamsEnd";
    case Exp::ItemMethodArgsBegin:
        return "MethodArgsBegin";
    case Exp::ItemIndexerArgsBegin:
        return "IndexerArgsBegin";
    case Exp::ItemArgsDelimiter:
        return "ArgsDelimiter";
    case Exp::ItemArgsEnd:
        return "ArgsEnd";
    default:
        return "Item?" + std::to_string(kind);
    }
}

std::string ItemText(const KScriptParsedType::KSeqItem &item) {
    // Kind alone decides which item type the reference is cast to, so each case must name the type
    // that belongs to its kind. Kinds without a value of their own fall through to MarkerName.
    switch (item.Kind) {
    case Exp::ItemName:
        return RangeText(static_cast<const KScriptParsedType::KSeqItemName &>(item).Name);
    case Exp::ItemOperation:
        return OperatorName(static_cast<const KScriptParsedType::KSeqItemOperation &>(item).Operation);
    case Exp::ItemAsterisk:
        return "*" + std::to_string(static_cast<const KScriptParsedType::KSeqItemAsterisk &>(item).Count);
    case Exp::ItemMethodArgsBegin:
    case Exp::ItemIndexerArgsBegin:
        return MarkerName(item.Kind) + "(" + ModifierText(static_cast<const Exp::KSeqItemArgsBegin &>(item).Modifier) +
               ")";
    case Exp::ItemArgsDelimiter:
        return MarkerName(item.Kind) + "(" +
               ModifierText(static_cast<const Exp::KSeqItemArgsDelimiter &>(item).Modifier) + ")";
    case Exp::ItemInt:
        return "Int " + std::to_string(static_cast<const Exp::KSeqItemInt &>(item).Value);
    case Exp::ItemDouble: {
        char buffer[32];
        // %g drops trailing zeros and keeps six significant digits, so 2.50 gives "Double 2.5",
        // and values that differ only further on look the same.
        std::snprintf(buffer, sizeof buffer, "Double %g", static_cast<const Exp::KSeqItemDouble &>(item).Value);
        return buffer;
    }
    case Exp::ItemChar: {
        const char16_t unit = static_cast<const Exp::KSeqItemChar &>(item).Value;
        // Control units are shown by number to keep the outcome on one line: a line feed gives
        // '10'.
        return unit < 32 ? "'" + std::to_string(int(unit)) + "'" : "'" + Utf8(std::u16string(1, unit)) + "'";
    }
    case Exp::ItemString: {
        const UString value = static_cast<const Exp::KSeqItemString &>(item).Value();
        return "\"" + Utf8(Text(value)) + "\"";
    }
    case Exp::ItemBool:
        return std::string("Bool ") + (static_cast<const Exp::KSeqItemBool &>(item).Value ? "1" : "0");
    case Exp::ItemNull:
        return "Null";
    case Exp::ItemThis:
        return "This";
    default:
        return MarkerName(item.Kind);
    }
}

std::string MessageName(const std::u16string &text) {
    // Each message has two neighbouring texts, the English one second. Exact matches are tried
    // over the whole table first, so a fixed text is not taken for a pattern with an argument.
    for (int n = 0; n < InternationalMessageCount; ++n)
        if (Text(InternationalMessages[2 * n + 1]) == text) return MessageIdName(n);
    for (int n = 0; n < InternationalMessageCount; ++n) {
        // Messages with one argument: compare the texts around the placeholder.
        std::u16string pattern;
        try {
            pattern = EnglishMessage(n, u"\x1");
        } catch (const KException &) {
            continue;  // more arguments than one
        }
        // The control character stands where the argument goes, so its place splits the pattern
        // into the text before and after.
        const size_t mark = pattern.find(u'\x1');
        // The size test keeps the two compared ends from overlapping and the subtractions from
        // wrapping. For the pattern "Expected \x1." of 11 units the mark is 9; the text "Expected
        // ;." also has 11, so the argument has 11 - 11 + 1 = 1 unit, ";".
        if (mark != std::u16string::npos && text.size() >= pattern.size() - 1 &&
            text.compare(0, mark, pattern, 0, mark) == 0 &&
            text.compare(text.size() - (pattern.size() - mark - 1), std::u16string::npos, pattern, mark + 1) == 0)
            return MessageIdName(n) + ("(" + Utf8(text.substr(mark, text.size() - pattern.size() + 1)) + ")");
    }
    return "E?" + Utf8(text);
}
}  // namespace

std::string ItemsText(const KScriptParsedType &parsed) {
    std::string text;
    for (const auto *item = parsed.First(); item != nullptr; item = parsed.Next(item)) {
        if (!text.empty()) text += " ";
        text += ItemText(*item);
    }
    return text;
}

ExpressionParse::ExpressionParse(std::u16string text, int objectsSize)
    : reader(std::move(text)), objectsSize(objectsSize) {}

// The parser gets the address of this pointer through Holder, so whatever it holds at the end is
// deleted here; null is harmless.
ExpressionParse::~ExpressionParse() { delete expression; }

std::string ExpressionParse::Run(int endSet, int secondSet, KScriptObj *parent, KScriptObjRoutine *routine) {
    KExpressionEngine::KParseRequest request;
    // Both sets are passed as pointers into the reader's table, and a negative secondSet means
    // there is no second one. endSet has no such escape and must be a valid index.
    request.EndSet = &KCode::LexemeSets[endSet];
    request.SecondEndSet = secondSet >= 0 ? &KCode::LexemeSets[secondSet] : nullptr;
    request.Reader = &reader.code;
    request.Parent = parent;
    request.Routine = routine;
    request.Holder = &expression;
    try {
        const char16_t *end = ParseExpression(engine, &request);
        // The holder can come back null, which is shown as "<declaration>" in place of the items.
        std::string text = expression != nullptr ? ItemsText(*expression) : std::string("<declaration>");
        text += " => " + Utf8(end);
        const KCode &code = reader.code;
        // Shows what the reader has left, so a test also pins where the parse stopped. Nothing is
        // added when the text is used up.
        if (code.Position.Pointer < code.TextEnd)
            text += " [" + Utf8(std::u16string(code.Position.Pointer, code.TextEnd)) + "]";
        return text;
    } catch (const KScriptParseError &) {
        return StoredMessageOutcome(reader.messages);
    }
}

std::string StoredMessageOutcome(const KDiagnostics &messages, int index) {
    // Covers a parse error thrown without a stored message, where indexing would go past the end.
    if (messages.Count() <= index) return "E without message";
    const KStoredMessage &message = messages[index];
    return MessageName(Text(message.Text)) + " at " + std::to_string(message.Lexeme.Begin.Line) + ":" +
           std::to_string(message.Lexeme.Begin.Column);
}

// The temporary lives until the string is returned, so its text outlasts the pointers used in Run.
std::string ParseText(const std::u16string &text, int endSet) { return ExpressionParse(text).Run(endSet); }
