// Instances made after pass 1 (by a name in an expression) and their completion before the name is
// used: each instance waits in the engine's list until taken, is completed with the classes and
// events nested in it, and the class a name denotes completes before the others it made.
#include <string>

#include "Pass1TestSupport.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "semantics/CompletionState.h"
#include "semantics/GenericInstances.h"
#include "semantics/UsedClasses.h"
#include "support/UText.h"

namespace {

KScriptClass *RootClass(KScriptEngine &engine, const char16_t *name) {
    for (KScriptNamed *member : engine.RootNamespace->Members)
        if (member != nullptr && Text(member->Name) == name) return dynamic_cast<KScriptClass *>(member);
    return nullptr;
}

KScriptClass *InstanceOf(KScriptEngine &engine, KScriptClass *generic, KScriptClass *argument) {
    KList<KScriptDataType *, int> arguments;
    arguments.Add(argument);
    return FindOrMakeInstance(&engine, generic, arguments);
}

bool IsComplete(const KScriptClass *type) { return (type->Flags & KScriptClass::FlagPass1Done) != 0; }

class NamedInstancesTest : public Pass1Test {};

TEST_F(NamedInstancesTest, AnInstanceMadeAfterPass1IsCompletedWithWhatIsNestedInIt) {
    int waitingAfterPass1 = -1, waitingWhenMade = -1, waitingAfter = -1;
    bool instance = false, nested = false, event = false;
    inspect = [&](KScriptEngine &engine) {
        waitingAfterPass1 = engine.Completion->InstancesToComplete.Count();
        KScriptClass *made = InstanceOf(engine, RootClass(engine, u"Outer"), engine.ClassInt);
        waitingWhenMade = engine.Completion->InstancesToComplete.Count();
        CompleteNamedInstances(&engine, nullptr);
        waitingAfter = engine.Completion->InstancesToComplete.Count();
        instance = IsComplete(made);
        nested = IsComplete(made->Classes[made->Classes.Count() - 1].Class);
        event = IsComplete(made->Events[made->Events.Count() - 1].Event);
    };
    // Pass 1 makes and completes Outer<double>; Outer<int> is made afterwards.
    EXPECT_EQ(Compile("class Outer<T> { public class Inner { } public event Ev(T a); }\nclass K { Outer<double> d; }\n"
                      "class List<T> { }\nnamespace Service { class EventHandler { } }"),
              u"pass 1 done");
    EXPECT_EQ(waitingAfterPass1, 0);
    EXPECT_EQ(waitingWhenMade, 1);
    EXPECT_EQ(waitingAfter, 0);
    EXPECT_TRUE(instance);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(event);
}

// The static slots are laid out in completion order: Util<Util<int>> named completes before the
// argument instance made ahead of it, as when the name denotes the class.
TEST_F(NamedInstancesTest, TheNamedClassCompletesBeforeTheOthersMade) {
    int outerSlot = -1, innerSlot = -1;
    inspect = [&](KScriptEngine &engine) {
        KScriptClass *generic = RootClass(engine, u"Util");
        KScriptClass *inner = InstanceOf(engine, generic, engine.ClassInt);
        KScriptClass *outer = InstanceOf(engine, generic, inner);
        CompleteNamedInstances(&engine, outer);
        outerSlot = outer->StaticFields[0].Offset;
        innerSlot = inner->StaticFields[0].Offset;
    };
    EXPECT_EQ(Compile("class Util<T> { public static int N; }\nclass K { }"), u"pass 1 done");
    EXPECT_LT(outerSlot, innerSlot);
}

}  // namespace
