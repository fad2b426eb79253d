// What the declaration parser's files share: keyword rows, the member type, the class body and the
// property and indexer forms.
#pragma once

#include <memory>

#include "base/KeywordTable.h"
#include "core/Messages.h"
#include "model/ParsedType.h"

class KCode;
class KScriptClass;
class KScriptEngine;

namespace declarations {

using namespace keyword_rows;

// Modifier values of a member: none, or the row of static, virtual or override.
inline constexpr int ModifierNone = -1;

// The holder made empty (a new one when there is none) with its range at the reader's position
// after blanks and comments, ready for a type name.
KScriptParsedType &StartParsedType(std::unique_ptr<KScriptParsedType> &holder, KCode &reader);
// The access a member's record takes: `access` as written, private when none is.
int RecordAccess(int access) noexcept;
// Whether the class is a struct.
bool IsStruct(const KScriptClass &type) noexcept;

// A new parsed type with the range, kind and items of `type`.
std::unique_ptr<KScriptParsedType> CopyParsedType(const KScriptParsedType &type);

// Reads a class body after its "{" up to and including its "}".
void ParseClassBody(KScriptEngine *engine, KScriptClass *owner);

// A property whose type (the engine's ParsedType) and name (the reader's last token) are read and
// whose "{" stands next; `modifier` is ModifierNone or a modifier row.
void ParseProperty(KScriptEngine *engine, KScriptClass *owner, int access, int modifier);
// An indexer whose value type is the engine's ParsedType, after "operator" and "["; `explicitWord`
// is the range of an explicit word written before "operator", or null.
void ParseIndexer(KScriptEngine *engine, KScriptClass *owner, int access, const KScriptLexeme *explicitWord);

}  // namespace declarations
