// Events: classes (object kind KindEvent) that stand for a list of handlers sharing one signature. An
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

    // The copy of `source`, an event of a generic class (or of a class nested in one), for the
    // instance `owner`: no source range, the source's name, no template origin, its own copy of the
    // parsed parent name, and the source's parameters entry by entry in a list that borrows their
    // names and types. Numbered after whatever the parent records hold.
    static KScriptEvent *ConstructInstance(const KScriptEvent &source, KScriptClass *owner);

    // A copy made for an instance deletes its own parsed parent name while it is still unresolved:
    // neither class completion nor the release of unresolved types reaches it.
    ~KScriptEvent() override;

    // The parameter list owns its names (but not in a copy for an instance, which borrows them);
    // the parameters' parsed types are released beforehand (ReleaseEventParsedTypes), never by the
    // event itself.
    KScriptObjRoutineParameters Parameters;
    // In a copy made by ConstructInstance: its own parsed parent name, deleted with the copy while
    // the first parent record still holds it (class completion replaces it by the class it names
    // and deletes it). Only compared, never read: the class may be gone by then.
    KScriptObj *OwnParentName = nullptr;

private:
    KScriptEvent(const KScriptLexeme &nameRange, KScriptNamed *scope, std::unique_ptr<KScriptParsedType> &result);
    KScriptEvent(KCopyTag, const KScriptEvent &source, KScriptClass *owner);
    // Replaces the parsed parent name that the copied first parent record shares with the source by
    // a copy of its own (an event has no other parent record).
    void MakeParentNameOwn();

    // Appends the handler parameter and makes the parsed parent name List<Service.EventHandler>.
    void AddEventHandlerParameter();
};

// Deletes the parsed parameter types (the result type and the written parameters' types) of the
// events `owner` declares itself, from the last entry down to the first one declared elsewhere: an
// event copied from a parent is left to the class that declares it. An event declared in a
// namespace has no class to do this for it, so it does it when it is released itself.
void ReleaseEventParsedTypes(KScriptClass &owner) noexcept;
