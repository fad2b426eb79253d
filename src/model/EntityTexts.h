// The texts that name program entities in messages: a member by its class's text and its name, a
// routine by its signature. Types read as their GetText: the class once resolved, the parsed type
// before. Keyword words ("operator", "ref", "out") come in the message language of the moment;
// built-in classes read by their Russian primary names in both languages.
#pragma once

#include "core/Kstrings.h"
#include "model/ScriptClass.h"

// "Shop.Cart.items": the declaring class's text, ".", the name.
UString FieldText(const KScriptClass::KField &field);
UString PropertyText(const KScriptClass::KProperty &property);
// The read accessor (else the write accessor) without its parameters, then "[" its index
// parameters "]" (a write accessor's implicit value is no index).
UString IndexerText(const KScriptClass::KIndexer &indexer);

// "Shop.Money Shop.Cart.Total()": a named function's result type and a blank, the class's text, ".",
// the name (an operator symbol after the word "operator" and a blank; a cast, which has no name,
// as "operator" and its result type), and with `withParameters` "(" its parameter list ")".
UString RoutineSignatureText(const KScriptObjRoutine &routine, bool withParameters);
// The declared parameters (the implicit result and this skipped), joined by ", ", each as its
// "ref " or "out " word and its type's text.
UString ParameterListText(const KScriptObjRoutine &routine);
// The same for the declared parameters before entry `end`.
UString ParameterListText(const KScriptObjRoutine &routine, int end);
UString RoutineEnvelopText(const KScriptClass::KRoutineEnvelop &envelope);
