// Events: classes (object kind 30) that stand for a list of handlers sharing one signature. An
// event's only parent is the framework class List<Service.EventHandler>; its parameters are, in
// order, the implicit result (for an event with a result type), the implicit handler parameter,
// whose type is the event itself, and the parameters written in the declaration.
#pragma once

#include <memory>

#include "model/LocalVars.h"
#include "model/ScriptClass.h"

class KScriptParsedType;

class KScriptEvent : public KScriptClass {
public:
    // An event without result type, named by `nameRange`, in `scope`: the handler parameter and the
    // parsed parent name. Not added to its scope.
    KScriptEvent(const KScriptLexeme &nameRange, KScriptNamed *scope);
    // An event with a result type: takes the parsed type out of `result` (which is left null) as the
    // type of the result parameter, which comes before the handler parameter.
    static KScriptEvent *ConstructWithResult(const KScriptLexeme &nameRange, KScriptNamed *scope,
                                             std::unique_ptr<KScriptParsedType> &result);

    // The parameter list owns its names; the parameters' parsed types are released beforehand
    // (ReleaseEventParsedTypes), never by the event itself.
    KScriptObjRoutineParameters Parameters;

private:
    KScriptEvent(const KScriptLexeme &nameRange, KScriptNamed *scope, std::unique_ptr<KScriptParsedType> &result);

    // Appends the handler parameter and makes the parsed parent name List<Service.EventHandler>.
    void AddEventHandlerParameter();
};

// Deletes the parsed parameter types (the result type and the written parameters' types) of the
// events `owner` declares itself, from the last entry down to the first one declared elsewhere: an
// event copied from a parent is left to the class that declares it. An event declared in a
// namespace has no class to do this for it, so it does it when it is released itself.
void ReleaseEventParsedTypes(KScriptClass &owner) noexcept;
