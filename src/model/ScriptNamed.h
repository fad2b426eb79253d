// Named entities of the program model: every one has a primary name, which messages and full names
// show, and the list of names under which a namespace lookup finds it (one per language it is named
// in; declared entities have exactly their primary name). Types add their value size.
#pragma once

#include "core/Klist.h"
#include "core/Kstrings.h"
#include "model/ScriptObj.h"

// The names of one entity, the primary name first.
// A list that can be moved: the block is handed over, the source is left empty. The list templates
// relocate items by move construction, so items that hold a list need this.
template <class List> class KHandOverList : public List {
public:
    KHandOverList() noexcept = default;
    KHandOverList(KHandOverList &&other) noexcept { this->SwapBlocks(other); }
};

// Movable, so that entities stored in place in a list (enum items) relocate with their names. A
// name given to a namespace's member is for the namespace to hear of (KScriptNamespace::MembersChanged):
// its name index follows the member list, which does not see it.
class KLocaleNames : public KHandOverList<KListObjects<UString, int>> {};

class KScriptNamed : public KScriptContext {
public:
    // The locale names start with the primary name.
    KScriptNamed(int kind, const KScriptLexeme &range, KScriptContext *scope, UString name);

    // The dotted full name (BuildFullName).
    UString GetText() const override;

    UString Name;
    KLocaleNames LocaleNames;
};

class KScriptDataType : public KScriptNamed {
public:
    KScriptDataType(int kind, const KScriptLexeme &range, KScriptContext *scope, UString name, int valueSize)
        : KScriptNamed(kind, range, scope, static_cast<UString &&>(name)), ValueSize(valueSize) {}

    // The bytes a value takes: for a value type its value, for a reference class its object (a
    // reference itself always takes 4).
    int ValueSize;
};

// Appends the full name of `entity` to `text`: the enclosing scopes' names and its own joined by
// ".", the root namespace contributing nothing; a generic declaration adds "<" its parameter names
// ">", an instance (or a class copied into one) "<" its argument classes' texts ">".
void BuildFullName(const KScriptNamed *entity, UString &text);

// True when the text of `name`'s range equals one of `names` exactly (case and length count).
bool MatchLocaleNames(const KScriptLexeme &name, const KLocaleNames &names);

// The units of a range, from its begin up to its end; empty for a range without text.
UString LexemeText(const KScriptLexeme &range);
// True when `text` has exactly the units of `range`.
bool TextEqualsLexeme(const UString &text, const KScriptLexeme &range) noexcept;
// True when both strings have the same units (same length; case counts).
bool SameText(const UString &a, const UString &b) noexcept;
