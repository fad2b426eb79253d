// Instances of a generic as the declaration parser makes it: two instances share its event, field
// initialisers and routine bodies, one of them is completed and compiled in part, and releasing the
// model afterwards deletes every shared object exactly once (the sanitizer build checks it).
#include <string>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "base/ScriptEngine.h"
#include "core/Kexceptions.h"
#include "driver/CompilePipeline.h"
#include "driver/CompileSteps.h"
#include "parser/Declarations.h"
#include "parser/Sources.h"
#include "semantics/BuiltinClasses.h"
#include "semantics/ClassWalker.h"
#include "support/TempDirectory.h"

namespace {

const char16_t *const StopText = u"instances made";

class ParsedGenericInstancesTest : public ModelTest {
protected:
    // Parses the framework and `source`, then runs `work` on the engine and ends the compile there,
    // with the release walk of an unfinished pass 1.
    void CompileThen(const std::string &source, std::function<void(KScriptEngine &)> work) {
        KCompileSteps steps;
        steps.Set(KCompileStep::BuiltinClasses, [](KScriptEngine &engine) {
            RegisterBuiltinClasses(&engine, engine.RootNamespace.get());
        });
        steps.Set(KCompileStep::Declarations, [](KScriptEngine &engine) {
            ParseDeclarations(&engine, engine.RootNamespace.get(), -1, 0);
        });
        steps.Set(KCompileStep::CompleteClasses, [&work](KScriptEngine &engine) {
            work(engine);
            throw EKInternalError(UString(StopText));
        });
        steps.Set(KCompileStep::ReleaseTypes, [](KScriptEngine &engine) {
            ForEachClass(&engine, engine.RootNamespace.get(), true,
                         [](KScriptEngine *, KScriptClass *type) { type->ReleaseParsedTypes(); });
        });
        KTempDirectory dir;
        KSources sources;
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", "class List<T> { }\n"
                                                                     "namespace Service { class EventHandler { } }\n")));
        sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
        KListObjects<UString, int> startNames;
        KScriptEngine engine;
        try {
            CompileProgram(engine, &sources, &startNames, steps);
            ADD_FAILURE() << "the compile went on";
        } catch (const EKInternalError &error) {
            EXPECT_EQ(std::string(error.what()), "instances made");
        } catch (const KScriptParseError &) {  // its message is checked below
        }
        if (sources.Diagnostics().Count() != 0) firstMessage = Text(sources.Diagnostics()[0].Text);
    }

    std::u16string firstMessage;  // of the compile, none expected

    static KScriptClass *FindClass(KScriptEngine &engine, const char16_t *name) {
        for (KScriptNamed *member : engine.RootNamespace->Members)
            if (member != nullptr && Text(member->Name) == name) return static_cast<KScriptClass *>(member);
        return nullptr;
    }

    static KScriptClass *MakeInstance(KScriptEngine &engine, KScriptClass *generic, KScriptClass *argument) {
        KScriptClass *instance =
            KScriptClass::ConstructInstance(generic, static_cast<KScriptNamed *>(generic->Scope), *engine.Diagnostics);
        generic->Instances.Add(instance);
        instance->TemplateParams.Add({0, EmptyLexeme, argument, 0});
        return instance;
    }
};

TEST_F(ParsedGenericInstancesTest, TwoInstancesOfAParsedGenericReleaseEverySharedObjectOnce) {
    int compiled = 0;
    CompileThen("class G<T> {\n"
                "  event Changed(int a);\n"
                "  int n = 5;\n"
                "  string s = \"text\";\n"
                "  T value;\n"
                "  int Twice(int k) { return (k + k); }\n"
                "}\n",
                [&](KScriptEngine &engine) {
                    KScriptClass *generic = FindClass(engine, u"G");
                    ASSERT_NE(generic, nullptr);
                    ASSERT_TRUE(generic->IsGeneric());
                    KScriptClass *first = MakeInstance(engine, generic, engine.ClassInt);
                    KScriptClass *second = MakeInstance(engine, generic, engine.ClassBool);
                    EXPECT_EQ(Text(first->GetText()), u"G<целочисленное>");
                    ASSERT_EQ(first->Events.Count(), 1);
                    ASSERT_EQ(first->Fields.Count(), 3);
                    ASSERT_EQ(first->Routines.Count(), 1);
                    EXPECT_EQ(first->Routines[0].Routine->Body, generic->Routines[0].Routine->Body);

                    // Class completion resolves the first instance's event parent (replace, then
                    // delete); pass 2 compiles its first field's initialiser into its own holder.
                    KScriptClass *event = first->Events[0].Event;
                    KScriptObj *parsed = event->Rttis[0].Parent;
                    event->Rttis[0].Parent = engine.ClassObject;
                    delete parsed;
                    KObjectPtrOwner<KScriptObj *> *holder = first->Fields[0].Declaration->Initializer;
                    ASSERT_NE(holder, nullptr);
                    EXPECT_EQ(holder->Get()->ObjectKind, KindParsedExp);
                    holder->Release();
                    holder->Reset(new CountedType(compiled, u"5", KindBuiltExp));

                    EXPECT_EQ(second->Fields[0].Declaration->Initializer->Get(),
                              generic->Fields[0].Declaration->Initializer->Get());
                    EXPECT_EQ(second->Events[0].Event->Rttis[0].Parent->ObjectKind, KindParsedType);
                });
    EXPECT_EQ(compiled, 1);
    EXPECT_EQ(firstMessage, u"");
}

}  // namespace
