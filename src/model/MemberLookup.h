// Member lookup by name: a resumable cursor (a KScriptLookup) over the members of one class that
// bear a name, and the declaration position of what a lookup found.
//
// The mode is chosen afresh on every call from the class's flag 0x10. Before the member index is
// built (list mode) the member lists are walked directly, so only what the class declares itself is
// found, in this order: nested classes, events, enums, template parameters (instances only),
// fields, static fields, properties, routines, the own virtual table (slot 0 included), static
// routines; every list from its last entry down except the template parameters, which go up. Once
// the index is built (index mode) the sorted index is scanned from its start, inherited members
// included. Indexers have no name and are never found.
#pragma once

#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"

// True when a member's primary name is the text of `lexeme` (same units, same length); the first
// units are compared before the whole texts.
bool MemberNameMatches(const UString &name, const KScriptLexeme &lexeme) noexcept;

// A name range over the units of `name`, for looking a member up by a name the model holds; valid
// while the string lives.
KScriptLexeme MemberNameKey(const UString &name) noexcept;

// Starts a cursor on `owner` and returns its first member named like `name` (see FindNextMember).
// List mode starts at the last nested class; index mode at the first index entry, keeping the
// cursor's kind (a caller's KindOperator stays on every hit).
bool FindMember(KScriptLookup &lookup, KScriptClass *owner, const KScriptLexeme &name);

// The cursor's next member named like `name`: true with the kind, index and found record of the
// hit (in index mode also its index entry); false with KindNone. Successive calls return every such
// member once. In list mode a cursor kind the walk does not know (an exhausted cursor, KindOperator)
// raises EKUnexpectedExecutionPoint; in index mode an exhausted cursor answers false again.
bool FindNextMember(KScriptLookup &lookup, const KScriptLexeme &name);

// The declaration position of what the lookup found: the object or record itself for KindNamespace,
// KindClass, KindEnum, KindEvent, KindEnumItem and KindField to KindProperty, the held class, event
// or enum for KindNestedClass, KindNestedEvent and KindNestedEnum, the argument class for
// KindTemplateParam, the routine for the routine kinds; the empty range for KindNone and every other
// kind.
KScriptLexeme MemberLookupLexeme(const KScriptLookup &lookup);

// The template argument that the instance `instance` holds for the parameter of its generic named
// like `name`: KindClass and found = the argument class; no such parameter, KindNone and false. Only
// the parameters the instance has arguments for are compared. The cursor's class and index stay.
bool FindTemplateArgument(const KScriptClass *instance, const KScriptLexeme &name, KScriptLookup &lookup);
