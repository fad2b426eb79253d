// Classes as pass 1 leaves them, read from sources through the compiler's own steps: frames whose
// value types are completed on the way, overrides recorded in the inherited slots.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Diagnostics.h"
#include "base/KeywordTable.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "core/Localization.h"
#include "driver/CompilePipeline.h"
#include "driver/CompileSteps.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "model/ScriptNamespace.h"
#include "parser/Sources.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

using V = std::vector<int>;

// Compiles short sources up to a chosen point and checks the class model that exists there.
// AfterPass1 writes the source to a temporary directory, replaces two compile steps and starts the
// compile: the first replacement runs the checks of the test, the second throws to end the run.
// The checks must run inside that callback, because the engine that holds the model is local to
// AfterPass1. Find, Routine and Offsets pick out of the model the parts that the tests compare.
class CompletedClasses : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        MessageLanguage = 1;
    }

    // Compiles `source` with the compiler's own steps and runs `inspect` on the model pass 1 leaves.
    void AfterPass1(const std::string &source, const std::function<void(KScriptEngine &)> &inspect) {
        KTempDirectory dir;
        KSources sources;
        // The framework file is added first and is empty, so no framework code adds to the model.
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", std::string())));
        sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
        KListObjects<UString, int> startNames;
        KCompileSteps steps = DefaultCompileSteps();
        // Stays false when the compile stops before the inspecting step; without it, a test whose
        // checks never ran would pass.
        bool inspected = false;
        steps.Set(KCompileStep::ObjectsArea, [&](KScriptEngine &engine) {
            inspected = true;
            inspect(engine);
        });
        // Ends the compile once the checks are done. The text tells this planned stop from any
        // other KException, which fails the comparison in the handler.
        steps.Set(KCompileStep::Startup, [](KScriptEngine &) { throw EKInternalError(UString(u"inspected")); });
        // Declared after `dir` and `sources`, so it is destroyed before them.
        KScriptEngine engine;
        try {
            CompileProgram(engine, &sources, &startNames, steps);
        } catch (const KException &error) {
            EXPECT_STREQ(error.what(), "inspected");
        }
        EXPECT_TRUE(inspected) << "stored messages: " << sources.Diagnostics().Count();
    }

    static KScriptClass *Find(KScriptEngine &engine, const char16_t *name) {
        const int length = UString::TextLength(name);
        // The end lies one past the last character: for u"S" the pointer moves on by 1 and the
        // last number goes from 1 to 2.
        const KScriptLexeme range{{name, 0, 1, 1}, {name + length, 0, 1, 1 + length}};
        KScriptLookup lookup;
        if (!engine.RootNamespace->FindName(range, lookup)) return nullptr;
        // The cast is unchecked, so `name` must be that of a class.
        return static_cast<KScriptClass *>(lookup.Found);
    }

    static KScriptObjRoutine *Routine(KScriptClass *type, const char16_t *name) {
        // Returns the first entry of that name, copies from a parent included; StaticRoutines and
        // the virtual table are not searched.
        for (const KScriptClass::KRoutineEnvelop &entry : type->Routines)
            if (Text(entry.Routine->Name) == name) return entry.Routine;
        return nullptr;
    }

    // Lists the offsets in parameter order, implicit parameters included, so P(T t) yields two
    // values.
    static V Offsets(const KScriptObjRoutine &routine) {
        V offsets;
        for (int i = 0; i < routine.Count(); ++i) offsets.push_back(routine.At(i).FrameOffset);
        return offsets;
    }
};

// S's frames need T's size, and T holds an S: the frame waits until T is complete.
TEST_F(CompletedClasses, FramesUseTheFinalSizesOfValueTypes) {
    AfterPass1("struct T { S s; int b; }\nstruct S { int a; P(T t) { } Q(Later l, ref Later r) { } }\n"
               "struct Later { double d; int i; }\n",
               [&](KScriptEngine &engine) {
                   KScriptClass *s = Find(engine, u"S");
                   ASSERT_NE(s, nullptr);
                   // 4 bytes for the S inside T plus 4 for `b`.
                   EXPECT_EQ(Find(engine, u"T")->ValueSize, 8);
                   // The implicit parameter takes 4 bytes at -20, then `t` takes 8 from -16 and
                   // ends at -8. A wrong size for T would shift the first offset.
                   EXPECT_EQ(Offsets(*Routine(s, u"P")), V({-20, -16}));
                   // Later has 8 + 4 = 12 bytes: `l` runs from -24 to -12, while `r`, being a ref,
                   // takes only 4 and ends at -8 as well.
                   EXPECT_EQ(Offsets(*Routine(s, u"Q")), V({-28, -24, -12}));
               });
}

// Every routine list and the own virtual table mark the copies of a parent's entries, which name
// the parent's class through their routines; the class's own entries are unmarked. The engine
// deletes A before B, so B's release must find its own entries without reading A's routines.
TEST_F(CompletedClasses, CopiedRoutineEntriesAreMarkedAndNameTheirDeclaringClass) {
    AfterPass1("class A { public F() { } public virtual G() { } public static S() { } }\n"
               "class B : A { public H() { } public override G() { } public virtual K() { } }\n",
               [&](KScriptEngine &engine) {
                   KScriptClass *a = Find(engine, u"A");
                   KScriptClass *b = Find(engine, u"B");
                   ASSERT_NE(b, nullptr);
                   std::vector<std::u16string> copies;
                   for (KScriptClass *type : {a, b}) {
                       // Virtual slots are accepted as routine entries too, so one check serves
                       // all three lists.
                       auto check = [&](const KScriptClass::KRoutineEnvelop &entry) {
                           const bool copy = entry.DeclaringClass() != type;
                           EXPECT_EQ(entry.Inherited, copy ? 1 : 0);
                           EXPECT_EQ(entry.IsOwnOf(type), !copy);
                           // Keeps only what B copied from A; entries from any other declaring
                           // class are checked for their mark but not listed.
                           if (type == b && copy && entry.DeclaringClass() == a)
                               copies.push_back(Text(entry.Routine->Name));
                       };
                       for (const auto &entry : type->Routines) check(entry);
                       for (const auto &entry : type->StaticRoutines) check(entry);
                       for (const auto &slot : type->Rttis[0].VirtualRoutines) check(slot);
                   }
                   // The order follows the three loops: F and A from Routines, S from
                   // StaticRoutines, G from the virtual table. The source declares no routine A,
                   // yet the class has one, and B gets a copy.
                   EXPECT_EQ(copies, (std::vector<std::u16string>{u"F", u"A", u"S", u"G"}));
               });
}

TEST_F(CompletedClasses, OverridesAreRecordedInTheInheritedSlots) {
    AfterPass1("class Base { public virtual Base F() { } }\n"
               "class D2 : Base { public override Other F() { } }\n"
               "class Other : Base { }\n"
               "class Left { public virtual g() { } }\nclass Right { public virtual g() { } }\n"
               "class Both : Left, Right { public override g() { } }\n",
               [&](KScriptEngine &engine) {
                   KScriptClass *d2 = Find(engine, u"D2");
                   const auto &table = d2->Rttis[0].VirtualRoutines;
                   ASSERT_EQ(table.Count(), 3);
                   // The override gets a slot of its own at 2, while slot 1 keeps the inherited F
                   // and points to the override. The return types differ, Base against Other, and
                   // Other is declared only after D2.
                   EXPECT_EQ(table[1].OverridingRoutine, table[2].Routine);
                   EXPECT_EQ(table[1].OverridePartOffset, 0);

                   KScriptClass *both = Find(engine, u"Both");
                   // Slots 1 and 2 come from the two parents, so the override in Both stands at 3;
                   // the Scope check confirms that it is not an inherited g.
                   KScriptObjRoutine *g = both->Rttis[0].VirtualRoutines[3].Routine;
                   EXPECT_EQ(g->Scope, both);
                   // A single override must be recorded in both inherited slots, since Left and
                   // Right each declare their own g.
                   EXPECT_EQ(both->Rttis[0].VirtualRoutines[1].OverridingRoutine, g);
                   EXPECT_EQ(both->Rttis[0].VirtualRoutines[2].OverridingRoutine, g);
               });
}

}  // namespace
