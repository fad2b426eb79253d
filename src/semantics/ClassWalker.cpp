/*
 * Applies one callback to the classes, enums and events below a scope by recursion. ForEachClass
 * tells namespaces, generics and other classes apart; VisitClass handles one class and goes back
 * through ForEachClass for its nested classes, so a nested generic is again replaced by its
 * instances. No state is kept between calls.
 */
#include "semantics/ClassWalker.h"

#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"

namespace {

// The entries a class declares itself stand at the end of each member list, behind the copies
// inherited from its parents: walks them from the last entry while `declarer` names the class.
template <class List, class Declarer, class Visit>
void ForEachOwnEntry(KScriptClass &type, List &list, Declarer declarer, Visit visit) {
    const int count = int(list.Count());
    for (int i = count - 1; i >= 0; --i) {
        auto &entry = list[i];
        // The first inherited copy ends the walk, so a nested type is reached through the class
        // that declares it and not again through a derived class.
        if (declarer(entry) != &type) return;
        visit(entry);
    }
}

void VisitClass(KScriptEngine *engine, KScriptClass &type, bool skipInstances, ClassPassCallback callback) {
    // Runs before the member lists are counted, so entries the callback appends to this class are
    // still walked below.
    callback(engine, &type);
    ForEachOwnEntry(
        type, type.Classes, [](const KScriptClass::KClassEnvelop &entry) { return entry.DeclaringClass; },
        [&](const KScriptClass::KClassEnvelop &entry) {
            if (entry.Class != nullptr) ForEachClass(engine, entry.Class, skipInstances, callback);
        });
    ForEachOwnEntry(
        type, type.Enums, [](const KScriptClass::KEnumEnvelop &entry) { return entry.HolderClass; },
        [&](const KScriptClass::KEnumEnvelop &entry) {
            if (entry.Enum != nullptr) callback(engine, entry.Enum);
        });
    ForEachOwnEntry(
        type, type.Events, [](const KScriptClass::KEventEnvelop &entry) { return entry.DeclaringClass; },
        [&](const KScriptClass::KEventEnvelop &entry) {
            if (entry.Event != nullptr) callback(engine, entry.Event);
        });
}

}  // namespace

void ForEachClass(KScriptEngine *engine, KScriptContext *scope, bool skipInstances, ClassPassCallback callback) {
    if (scope->ObjectKind == KindNamespace) {
        auto &members = static_cast<KScriptNamespace *>(scope)->Members;
        const int count = members.Count();
        for (int i = 0; i < count; ++i)
            if (members[i] != nullptr) ForEachClass(engine, members[i], skipInstances, callback);
        return;
    }
    // Whatever is not a namespace is cast to a class unchecked; callers must pass one or the
    // other.
    auto &type = *static_cast<KScriptClass *>(scope);
    if (!type.IsGeneric()) {
        VisitClass(engine, type, skipInstances, callback);
        return;
    }
    if (skipInstances) return;
    const int count = type.Instances.Count();
    // Passing false changes nothing, since skipInstances is already false here.
    for (int i = 0; i < count; ++i) ForEachClass(engine, type.Instances[i], false, callback);
}
