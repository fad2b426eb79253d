// Event and enum declarations, at namespace level and in class bodies. The new event or enum goes
// into its slot the moment it exists, so its scope owns it before anything further can fail.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "model/DuplicateMembers.h"
#include "model/ScriptEnum.h"
#include "model/ScriptEvent.h"
#include "model/ScriptLookup.h"
#include "parser/Code.h"
#include "parser/DeclarationInternals.h"
#include "parser/Declarations.h"
#include "parser/Lexemes.h"
#include "parser/ParseState.h"
#include "parser/ParserErrorTexts.h"
#include "parser/RoutineDeclaration.h"

using namespace declarations;
using namespace lexemes;

namespace {

// [result,] handler, then the declared parameters up to ")" and the ";".
template <class Slot> void ReadEvent(KScriptEngine *engine, Slot *&slot, KScriptNamed *scope) {
    slot = nullptr;
    KCode &reader = *engine->Code;
    KScriptParsedType &type = StartParsedType(engine->Parse->ParsedType, reader);
    reader.ParseTypeName(type, true, true);
    KScriptEvent *event = nullptr;
    if (reader.MatchLiteral(OpenParen, false)) {
        // What was read is the name: an event without result.
        if (type.Next(type.First()) != nullptr) reader.ReportErrorAtToken(UString(EventNameNotSimple));
        type.Clear();
        CheckDuplicateMember(*scope, KindEvent, reader.LastToken, reader.Diagnostics());
        event = new KScriptEvent(reader.LastToken, scope);
    } else {
        reader.ReadIdentifier(true, false);
        if (!reader.MatchLiteral(OpenParen, false)) {
            if (reader.PeekLiteral(Dot)) reader.ReportErrorAtToken(UString(EventNameNotSimple));
            reader.ReportExpected(OpenParen);
        }
        CheckDuplicateMember(*scope, KindEvent, reader.LastToken, reader.Diagnostics());
        event = KScriptEvent::ConstructWithResult(reader.LastToken, scope, engine->Parse->ParsedType);
    }
    slot = event;
    ParseParameters(engine, event, event->Parameters, SetCloseParen, false);
    if (!reader.MatchLiteral(Semicolon, false)) reader.ReportExpected(Semicolon);
}

// The items read so far by value: each value stands once, since a repeated one ends the compile.
using ItemsByValue = std::unordered_map<int, int>;

// Files the value of the item at `index`, or reports the value error naming the earlier item that has it.
void CheckItemValue(KCode &reader, const KScriptEnum &type, ItemsByValue &itemsByValue, int index, int value) {
    const auto [filed, added] = itemsByValue.try_emplace(value, index);
    if (!added) reader.ReportErrorAtToken(FillText(EnumValueInUse, UString(value), type.Items[filed->second].Name));
}

// "=" and a decimal integer constant after an item's name.
int ReadItemConstant(KCode &reader) {
    reader.SkipBlanks();
    reader.LastToken.Begin = reader.Position;
    if (reader.AtEnd() || !IsDigit(*reader.Position.Pointer))
        reader.Diagnostics().ReportErrorAtPosition(UString(EnumValueExpected), reader.Position);
    KCode::KNumber number;
    reader.ReadNumber(number, KCode::NumberInteger);
    return number.Value.Integer;
}

// The items from "{" to "}". Values count on in 32 bits without sign: after 2147483647 comes
// -2147483648. Every item's value, the last one's included, is tested against the earlier ones.
void ReadEnumItems(KCode &reader, KScriptEnum &type) {
    if (!reader.MatchLiteral(OpenBrace, false)) reader.ReportExpected(OpenBrace);
    uint32_t next = 0;
    ItemsByValue itemsByValue;
    for (;;) {
        reader.ReadIdentifier(true, false);
        CheckDuplicateMember(type, KindEnumItem, reader.LastToken, reader.Diagnostics());
        type.AddItem(reader.LastToken, 0);
        const int index = type.Items.Count() - 1;
        const char16_t *word = reader.MatchLexemeSet(SetItemFollowers, true, true, false);
        if (word == nullptr) reader.MatchLexemeSet(SetItemFollowers, true, true, true);
        int value = static_cast<int32_t>(next);
        if (word == Assign) value = ReadItemConstant(reader);
        CheckItemValue(reader, type, itemsByValue, index, value);
        type.Items[index].Value = value;
        next = static_cast<uint32_t>(value) + 1u;
        if (word == Assign) word = reader.MatchLexemeSet(SetCommaCloseBrace, true, true, true);
        if (word == CloseBrace) return;
    }
}

template <class Slot> void ReadEnum(KScriptEngine *engine, Slot *&slot, KScriptNamed *scope) {
    slot = nullptr;
    KCode &reader = *engine->Code;
    reader.ReadIdentifier(true, false);
    CheckDuplicateMember(*scope, KindEnum, reader.LastToken, reader.Diagnostics());
    auto *type = new KScriptEnum(reader.LastToken, scope, engine->ClassObject);
    slot = type;
    ReadEnumItems(reader, *type);
    if (engine->Parse->OnEnumDeclared != nullptr) engine->Parse->OnEnumDeclared(engine, type);
}
}  // namespace

void ParseEnum(KScriptEngine *engine, KScriptNamed *&slot, KScriptNamed *scope) { ReadEnum(engine, slot, scope); }
void ParseEnum(KScriptEngine *engine, KScriptClass *&slot, KScriptNamed *scope) { ReadEnum(engine, slot, scope); }
void ParseEvent(KScriptEngine *engine, KScriptNamed *&slot, KScriptNamed *scope) { ReadEvent(engine, slot, scope); }
void ParseEvent(KScriptEngine *engine, KScriptClass *&slot, KScriptNamed *scope) { ReadEvent(engine, slot, scope); }
