// The tokens of an expression: end words, operators, names, value words and the constants, which
// are appended as items the moment they are read.
#include <cstdint>

#include "base/KeywordTable.h"
#include "core/Localization.h"
#include "model/ParsedType.h"
#include "parser/Code.h"
#include "parser/ExpressionParser.h"
#include "parser/LocalDeclarations.h"
#include "parser/ReaderUnits.h"
#include "vm/ImageFormat.h"

using ReaderUnits::Advance;
using ReaderUnits::PassLineEnd;

using namespace keyword_rows;

namespace {

using Exp = KScriptParsedExp;

Exp &ExpressionOf(const KExpressionEngine::KParseRequest &request) { return **request.Holder; }

bool IsLineEnd(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

// The unit an escape letter stands for in both constants, or 0 for none.
char16_t CommonEscape(char16_t letter) {
    switch (letter) {
    case u'\\':
        return u'\\';
    case u'n':
    case u'н':
        return u'\n';
    case u'r':
    case u'в':
        return u'\r';
    case u't':
    case u'т':
        return u'\t';
    default:
        return 0;
    }
}

[[noreturn]] void ReportBadEscape(KCode &reader, char16_t unit) {
    reader.ReportError(InternationalMessage(MessageBadEscape, UString(&unit, 1)));
}

// A character constant, the reader on its apostrophe; the last token's begin is already set.
void ReadCharacter(KCode &reader, Exp &exp) {
    Advance(reader.Position, 1);
    if (reader.AtEnd()) reader.ReportError(InternationalMessage(MessageCharacterUnfinished));
    char16_t value = *reader.Position.Pointer;
    if (value == u'\\') {
        Advance(reader.Position, 1);
        if (reader.AtEnd()) reader.ReportError(InternationalMessage(MessageCharacterUnfinished));
        const char16_t letter = *reader.Position.Pointer;
        value = letter == u'\'' ? u'\'' : CommonEscape(letter);
        if (value == 0) ReportBadEscape(reader, letter);
        Advance(reader.Position, 1);
    } else if (IsLineEnd(value)) {
        // A line end held as the value still ends a line: later positions keep their lines.
        ++reader.Position.Pointer;
        ++reader.Position.Line;
        reader.Position.Column = 1;
    } else {
        Advance(reader.Position, 1);
    }
    if (reader.AtEnd()) reader.ReportError(InternationalMessage(MessageCharacterUnfinished));
    if (*reader.Position.Pointer != u'\'') reader.ReportError(InternationalMessage(MessageApostropheExpected));
    Advance(reader.Position, 1);
    reader.LastToken.End = reader.Position;
    exp.Append<Exp::KSeqItemChar>(reader.LastToken).Value = value;
}

// The content of a string constant as it is read: the raw source range while it needs no change,
// else a text of its own that the item holds from the moment it exists.
class StringReader {
public:
    StringReader(KCode &reader, Exp::KSeqItemString &item) : reader(reader), item(item) {}

    // Reads from the opening quote; false when the text ends first.
    bool Read() {
        Advance(reader.Position, 1);
        segment = reader.Position.Pointer;
        item.Raw.Begin = reader.Position;
        while (!reader.AtEnd()) {
            const char16_t unit = *reader.Position.Pointer;
            if (unit == u'\\') {
                if (!ReadEscape()) return false;
            } else if (unit == u'"') {
                if (!ContinuesAfterQuote()) return true;
            } else if (IsLineEnd(unit)) {
                BreakLine();
            } else {
                Advance(reader.Position, 1);
            }
        }
        return false;
    }

private:
    UString &Text() {
        if (item.Text == nullptr) item.Text = new UString();
        return *item.Text;
    }
    void AppendSegment(const char16_t *end) {
        if (end > segment) Text() += UString(segment, int(end - segment));
    }

    // A backslash: an escape, or a continuation over the line end after it.
    bool ReadEscape() {
        Text();
        const char16_t *at = reader.Position.Pointer;
        if (at + 1 >= reader.TextEnd) {
            Advance(reader.Position, 1);  // the constant ends unfinished at the text end
            return false;
        }
        const char16_t letter = at[1];
        if (IsLineEnd(letter)) {
            AppendSegment(at);
            ++reader.Position.Pointer;
            PassLineEnd(reader.Position, reader.TextEnd);
        } else if (const char16_t value = letter == u'"' ? u'"' : CommonEscape(letter); value != 0) {
            AppendSegment(at);
            Text() += UString(&value, 1);
            Advance(reader.Position, 2);
        } else {
            Advance(reader.Position, 1);
            ReportBadEscape(reader, letter);
        }
        segment = reader.Position.Pointer;
        return true;
    }

    // A closing quote; true when another constant follows, joined to this one.
    bool ContinuesAfterQuote() {
        if (item.Text != nullptr)
            AppendSegment(reader.Position.Pointer);
        else
            item.Raw.End = reader.Position;
        Advance(reader.Position, 1);
        KCode lookahead = reader;
        if (!lookahead.MatchLiteral(u"\"", false)) return false;
        reader.Position = lookahead.Position;
        if (item.Text == nullptr) {
            item.Text = new UString(item.Raw.Begin.Pointer, int(item.Raw.End.Pointer - item.Raw.Begin.Pointer));
        }
        segment = reader.Position.Pointer;
        return true;
    }

    // A line break inside the constant: it and the blanks before it are no part of the value.
    void BreakLine() {
        KSourcePosition end = reader.Position;
        while (end.Pointer > segment && end.Pointer[-1] == u' ') {
            --end.Pointer;
            --end.Column;
        }
        item.Raw.End = end;
        AppendSegment(end.Pointer);
        Text();
        PassLineEnd(reader.Position, reader.TextEnd);
        segment = reader.Position.Pointer;
    }

    KCode &reader;
    Exp::KSeqItemString &item;
    const char16_t *segment = nullptr;  // where the part not yet taken into the text begins
};

// Reserves the room of a string constant of `units` units in the objects area: aligned to 4, then
// one string block. Sizes past the image's 31-bit range are reported at the constant.
void ReserveStringRoom(KExpressionEngine &engine, KCode &reader, int units) {
    int *size = engine.ObjectsSize();
    const uint64_t aligned = (uint64_t(uint32_t(*size)) + 3) & ~uint64_t(3);
    const uint64_t grown = aligned + StringBlockSize(uint64_t(units));
    if (*size < 0 || grown > uint64_t(INT32_MAX))
        reader.ReportErrorAtToken(InternationalMessage(MessageStringsTooLarge));
    *size = int(grown);
}

void ReadString(KExpressionEngine &engine, KExpressionEngine::KParseRequest &request) {
    KCode &reader = *request.Reader;
    Exp::KSeqItemString &item = ExpressionOf(request).Append<Exp::KSeqItemString>(EmptyLexeme);
    const bool finished = StringReader(reader, item).Read();
    reader.LastToken.End = reader.Position;
    // The item spans the opening quote to after the closing one (the last, for joined constants),
    // so a message about the constant names its place.
    static_cast<KScriptLexeme &>(item) = reader.LastToken;
    if (!finished) reader.ReportError(InternationalMessage(MessageStringUnfinished));
    if (!request.Allows(TokenConstant)) reader.ReportErrorAtToken(InternationalMessage(MessageStringNotAllowed));
    const int units = item.Text != nullptr ? item.Text->Length() : int(item.Raw.End.Pointer - item.Raw.Begin.Pointer);
    ReserveStringRoom(engine, reader, units);
}

// A name, or a value word appended as its constant.
int ReadWord(KExpressionEngine::KParseRequest &request) {
    KCode &reader = *request.Reader;
    reader.ReadIdentifier(true, false);
    const KScriptLexeme &word = reader.LastToken;
    Exp &exp = ExpressionOf(request);
    if (LexemeIsKeyword(word, RowTrue) || LexemeIsKeyword(word, RowYes))
        exp.Append<Exp::KSeqItemBool>(word).Value = true;
    else if (LexemeIsKeyword(word, RowFalse) || LexemeIsKeyword(word, RowNo))
        exp.Append<Exp::KSeqItemBool>(word).Value = false;
    else if (LexemeIsKeyword(word, RowNull))
        exp.Append<Exp::KSeqItemNull>(word);
    else if (LexemeIsKeyword(word, RowThis))
        exp.Append<Exp::KSeqItemThis>(word);
    else
        return TokenName;
    if (!request.Allows(TokenConstant)) reader.ReportErrorAtToken(InternationalMessage(MessageConstantNotAllowed));
    return TokenConstant;
}

int ReadNumberConstant(KExpressionEngine::KParseRequest &request) {
    KCode &reader = *request.Reader;
    KCode::KNumber number;
    reader.ReadNumber(number, KCode::NumberAny);
    Exp &exp = ExpressionOf(request);
    if (number.Kind == KCode::NumberInteger)
        exp.Append<Exp::KSeqItemInt>(reader.LastToken).Value = number.Value.Integer;
    else
        exp.Append<Exp::KSeqItemDouble>(reader.LastToken).Value = number.Value.Real;
    if (!request.Allows(TokenConstant)) reader.ReportErrorAtToken(InternationalMessage(MessageNumberNotAllowed));
    return TokenConstant;
}

const char16_t *MatchEndWord(KExpressionEngine::KParseRequest &request) {
    KCode &reader = *request.Reader;
    const bool whole = request.OpenBrackets == 0 && request.EnclosingGroups == 0;
    if (const char16_t *word = reader.MatchLexemeSet(*request.EndSet, whole, true, false)) return word;
    if (request.SecondEndSet != nullptr) return reader.MatchLexemeSet(*request.SecondEndSet, whole, true, false);
    return nullptr;
}
}  // namespace

bool LexemeIsKeyword(const KScriptLexeme &lexeme, int row) {
    const KKeywordDefinition &definition = Keywords[row];
    const char16_t *first = lexeme.Begin.Pointer;
    const char16_t *last = lexeme.End.Pointer;
    if (first == nullptr || last <= first) return false;
    for (int language = 0; language < 2; ++language) {
        const char16_t *word = definition.Words[language];
        if (word[0] == *first && TextEqualsRange(word, first, last)) return true;
    }
    return false;
}

bool IsConstantWord(const KScriptLexeme &word) {
    for (const int row : {RowThis, RowTrue, RowFalse, RowYes, RowNo, RowNull})
        if (LexemeIsKeyword(word, row)) return true;
    return false;
}

int ReadExpressionToken(KExpressionEngine &engine, KExpressionEngine::KParseRequest *request) {
    KCode &reader = *request->Reader;
    if (const char16_t *word = MatchEndWord(*request)) {
        request->EndWord = word;
        return TokenEndWord;
    }
    if (reader.AtEnd()) return TokenNothing;
    const int operation = engine.MatchOperation(reader);
    if (operation != OpNone) return operation;
    const char16_t unit = *reader.Position.Pointer;
    if (IsNameLetter(unit)) return ReadWord(*request);
    if (IsDigit(unit)) return ReadNumberConstant(*request);
    if (unit == u'\'') {
        ReadCharacter(reader, ExpressionOf(*request));
        return TokenConstant;
    }
    if (unit == u'"') {
        ReadString(engine, *request);
        return TokenConstant;
    }
    return TokenNothing;
}
