// Pass 2's walk: every class once, parents first, and within a class the initialisers, accessors
// and routines it declares itself, in the order their code takes in the image.
#include <string>
#include <vector>

#include "Pass2TestSupport.h"
#include "codegen/routines/ClassAssembly.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "semantics/ClassCompletion.h"
#include "semantics/GenericInstances.h"
#include "support/UText.h"

namespace {

using Order = std::vector<std::u16string>;

std::u16string U(const std::string &utf8) { return Text(UFromBytes(utf8)); }

class ClassAssembly : public Pass2Test {
protected:
    // What pass 2 reached of the classes besides Program, in order.
    Order Assembled(const std::string &source) {
        recorded.clear();
        EXPECT_EQ(Compile(StartClass() + source), u"pass 2 done");
        Order order;
        for (const std::u16string &item : recorded)
            if (item.rfind(u"Program.", 0) != 0) order.push_back(item);
        return order;
    }
};

TEST_F(ClassAssembly, ParentsComeFirstAndEachClassOnce) {
    // declared before its parent
    EXPECT_EQ(Assembled("class Derived : Base { public int Twice() { return (0); } }\n"
                        "class Base { public int x = 1; public int Get() { return (x); } }\n"),
              (Order{u"init Base.x", u"Base.Base", u"Base.Get", u"Base.~Base", u"Derived.Derived", u"Derived.Twice",
                     u"Derived.~Derived"}));
    // a shared grandparent, reached through both parents, and again by the walker
    EXPECT_EQ(Assembled("class Both : Left, Right { }\nclass Left : Top { }\nclass Right : Top { }\n"
                        "class Top { ~Top() { } }\n"),
              (Order{u"Top.Top", u"Top.~Top", u"Left.Left", u"Left.~Left", u"Right.Right", u"Right.~Right",
                     u"Both.Both", u"Both.~Both"}));
}

TEST_F(ClassAssembly, AClassGivesItsAccessorsThenItsRoutinesInTheCursorsOrder) {
    EXPECT_EQ(Assembled("class P { int a; int b;\n"
                        "  public int A { read { return (a); } write { a = value; } }\n"
                        "  public int B { read { return (b); } }\n"
                        "  public int operator [int i] { read { return (i); } write { } }\n"
                        "  public virtual V() { } public static S() { } ~P() { } F() { } }\n"
                        "class Q : P { public override V() { } G() { } }\n"),
              (Order{u"P.B.read", u"P.A.read", u"P.A.write", u"P[].read", u"P[].write", u"P.P", u"P.F", u"P.V",
                     u"P.~P", u"P.S", u"Q.Q", u"Q.G", u"Q.V", u"Q.~Q"}));
}

TEST_F(ClassAssembly, LibraryMethodsHaveNoCodeToAssemble) {
    EXPECT_EQ(Assembled("class L { public static int F() library \"m\" method \"f\";\n"
                        "  public int G(int a) library \"m\" method \"g\"; H() { } }\n"),
              (Order{u"L.L", u"L.H", u"L.~L"}));
}

TEST_F(ClassAssembly, OwnInitialisersAreReleasedAndAnInstancesAreNot) {
    EXPECT_EQ(Assembled("class G<T> { public int n = 5; public T m; }\nclass User { G<int> a; int u = 2; }\n"),
              (Order{u"init G.n shared", u"G.G", u"G.~G", u"init User.u", u"User.User", u"User.~User"}));
}

TEST_F(ClassAssembly, AStaticFieldWithAnInitialiserIsAnInternalError) {
    beforePass2 = [](KScriptEngine &engine) {
        ForEachClass(&engine, engine.RootNamespace.get(), true, [](KScriptEngine *, KScriptClass *type) {
            if (Text(type->Name) == u"K")
                type->StaticFields[0].Declaration->Initializer = new KObjectPtrOwner<KScriptObj *>();
        });
    };
    EXPECT_EQ(Compile(StartClass() + "class K { static int s; }\n"),
              u"internal error: static field with an initialiser in pass 2: K.s");
}

// An override or a destructor in a library: a virtual call or the machine's release would jump
// to code that does not exist.
TEST_F(ClassAssembly, AVirtualSlotCannotHoldALibraryMethod) {
    const char *const tail = "' не может быть реализован в библиотеке в данной версии компилятора, запросите у "
                             "разработчиков такую функциональность";
    EXPECT_EQ(Compile(StartClass() + "class B { public virtual int F() { return (0); } }\n"
                                     "class D : B { public override int F() library \"m\" method \"f\"; }\n"),
              U("(3, 35): Виртуальный метод 'целочисленное D.F()" + std::string(tail)));
    EXPECT_EQ(Compile(StartClass() + "class K { ~K() library \"m\" method \"f\"; }\n"),
              U("(2, 11): Виртуальный метод 'K.operator ~K()" + std::string(tail)));
}

// Every class of the walk ends finished: pointer classes, enums and events included, whose
// members pass 2 leaves alone.
TEST_F(ClassAssembly, EveryClassEndsFinished) {
    framework = RealFramework();
    int unfinished = -1;
    inspect = [&](KScriptEngine &engine) {
        static int *count;
        count = &unfinished;
        unfinished = 0;
        ForEachClass(&engine, engine.RootNamespace.get(), false, [](KScriptEngine *, KScriptClass *type) {
            *count += (type->Flags & KScriptClass::FlagPass2Done) == 0;
        });
    };
    EXPECT_EQ(Assembled("class K { K* p; int** q; event Changed(int a); enum Color { Red } }\n"),
              (Order{u"K.K", u"K.~K"}));
    EXPECT_EQ(unfinished, 0);
}

// The built-in classes and the framework hand pass 2 nothing that breaks a rule or has no code.
TEST_F(ClassAssembly, TheBuiltInClassesAndTheFrameworkPassTheRules) {
    framework = RealFramework();
    pass = [](KScriptEngine *engine, KScriptClass *type) {
        static const KClassAssemblySteps steps{
            [](KScriptEngine *, KObjectPtrOwner<KScriptObj *> *, bool, KScriptClass *, KScriptObjRoutine *,
               KScriptClass *) {},
            [](KScriptEngine *, KScriptObjRoutine *routine, KScriptClass *) {
                if (routine->NativeMarker != KScriptObjRoutine::NativeBody) throw EKUnexpectedExecutionPoint();
            }};
        VisitParentsFirst(engine, type, [](KScriptEngine *e, KScriptClass *c) { AssembleClass(e, c, steps); });
    };
    EXPECT_EQ(Compile(StartClass()), u"pass 2 done");
}

// An instance first named inside a body is made while pass 2 walks; the next walk assembles it.
TEST_F(ClassAssembly, AnInstanceMadeDuringTheWalkIsAssembledByTheNextWalk) {
    static bool made;
    made = false;
    pass = [](KScriptEngine *engine, KScriptClass *type) {
        if (type->TemplateOrigin != nullptr && !made) {
            made = true;
            KList<KScriptDataType *, int> arguments;
            arguments.Add(engine->ClassDouble);
            // as the name resolver does for a type it meets in a body
            KScriptClass *instance = FindOrMakeInstance(engine, type->TemplateOrigin, arguments);
            if ((instance->Flags & KScriptClass::FlagPass1Done) == 0) CompleteClass(engine, instance);
        }
        RecordingPass(engine, type);
    };
    EXPECT_EQ(Assembled("class Box<T> { public int n = 1; }\nclass User { Box<int> b; }\n"),
              (Order{u"init Box.n shared", u"Box.Box", u"Box.~Box", u"User.User", u"User.~User", u"init Box.n shared",
                     u"Box.Box", u"Box.~Box"}));
    EXPECT_TRUE(made);
}

}  // namespace
