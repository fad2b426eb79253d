// The framework source as every compile reads it, through pass 1 with the compiler's own steps:
// what the compiler, the image footer and the machine rely on. The exception classes that the
// machine raises must be constructible without arguments, ExceptionLibrary also from a message;
// an exception's message is read at byte 8 of the object; an event's list holds the address of its
// 8-byte handler items at byte 8 and their number at byte 12.
#include <fstream>
#include <functional>
#include <iterator>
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
#include "semantics/ClassCompletion.h"
#include "support/TempDirectory.h"
#include "support/UText.h"

namespace {

constexpr int ObjectFieldsOffset = 8;  // the count word, the header word and the class link come first
constexpr int EventHandlerSize = 8;    // {object, code address}, as the machine reads a handler item

std::string FrameworkSource() {
    std::ifstream file(std::string(TOVIC_SOURCE_DIR) + "/framework/tovicframework.tovic", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FrameworkSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitInternationalMessages();
        InitKeywordTable();
        savedLanguage = MessageLanguage;
        MessageLanguage = 1;
    }
    void TearDown() override { MessageLanguage = savedLanguage; }

    // Compiles the framework, then `source` when given, and runs `inspect` on the model pass 1 leaves.
    void AfterPass1(const std::string &source, const std::function<void(KScriptEngine &)> &inspect) {
        KTempDirectory dir;
        KSources sources;
        sources.AddFile(UFromBytes(dir.Write("tovicframework.tovic", FrameworkSource())));
        if (!source.empty()) sources.AddFile(UFromBytes(dir.Write("a.tovic", source)));
        KListObjects<UString, int> startNames;
        KCompileSteps steps = DefaultCompileSteps();
        bool inspected = false;
        steps.Set(KCompileStep::ObjectsArea, [&](KScriptEngine &engine) {
            inspected = true;
            inspect(engine);
            throw EKInternalError(UString(u"inspected"));
        });
        KScriptEngine engine;
        try {
            CompileProgram(engine, &sources, &startNames, steps);
        } catch (const KException &error) {
            EXPECT_STREQ(error.what(), "inspected");
        }
        for (const KStoredMessage &message : sources.Diagnostics())
            ADD_FAILURE() << "(" << message.Lexeme.Begin.Line << ", " << message.Lexeme.Begin.Column
                          << "): " << Utf8Text(message.Text);
        EXPECT_TRUE(inspected);
    }

    static KScriptClass *Find(KScriptNamed *scope, const char16_t *name) {
        const int length = UString::TextLength(name);
        const KScriptLexeme range{{name, 0, 1, 1}, {name + length, 0, 1, 1 + length}};
        KScriptLookup lookup;
        if (scope == nullptr || !scope->FindName(range, lookup)) return nullptr;
        return GetResolvedClass(lookup);
    }

    static KScriptClass *FindEventHandler(KScriptEngine &engine) {
        const char16_t service[] = u"Service";
        const KScriptLexeme range{{service, 0, 1, 1}, {service + 7, 0, 1, 8}};
        KScriptLookup lookup;
        if (!engine.RootNamespace->FindName(range, lookup) || lookup.Kind != KindNamespace) return nullptr;
        return Find(static_cast<KScriptNamespace *>(lookup.Found), u"EventHandler");
    }

    static const KScriptClass::KField *Field(const KScriptClass &type, const char16_t *name) {
        for (const KScriptClass::KField &field : type.Fields)
            if (Text(*field.Declaration->Name) == name) return &field;
        return nullptr;
    }

    // The constructors of a class: access, then the types of the explicit parameters.
    struct Constructor {
        int Access;
        std::vector<KScriptObj *> Parameters;
    };
    static std::vector<Constructor> Constructors(const KScriptClass &type) {
        std::vector<Constructor> found;
        for (const KScriptClass::KRoutineEnvelop &entry : type.Routines) {
            const KScriptObjRoutine &routine = *entry.Routine;
            if ((routine.Flags & KScriptObjRoutine::FlagConstructor) == 0 || entry.DeclaringClass() != &type) continue;
            Constructor constructor{entry.Access, {}};
            for (int i = ImplicitParameterCount(routine); i < routine.Count(); ++i)
                constructor.Parameters.push_back(routine.At(i).Type);
            found.push_back(constructor);
        }
        return found;
    }

    static bool HasConstructor(const KScriptClass &type, const std::vector<KScriptObj *> &parameters) {
        for (const Constructor &constructor : Constructors(type))
            if (constructor.Access != KScriptClass::AccessPrivate && constructor.Parameters == parameters) return true;
        return false;
    }

    int savedLanguage = 0;
};

// The image footer names a parameterless constructor of each class the machine raises, and the
// one of ExceptionLibrary that takes the message.
TEST_F(FrameworkSourceTest, TheMachineRaisedExceptionsKeepTheirConstructors) {
    AfterPass1("", [](KScriptEngine &engine) {
        for (KScriptClass *type : {engine.ClassExceptionNoObject, engine.ClassExceptionDivideByZero,
                                   engine.ClassExceptionInvalidCast, engine.ClassExceptionAmbiguousCast,
                                   engine.ClassExceptionLibrary}) {
            SCOPED_TRACE(Utf8Text(type->GetText()));
            EXPECT_TRUE(HasConstructor(*type, {}));
        }
        EXPECT_TRUE(HasConstructor(*engine.ClassExceptionLibrary, {engine.ClassString}));
        EXPECT_EQ(Constructors(*engine.ClassExceptionLibrary).size(), 2u);
        // Exception declares none, so derived classes keep their implicit public one.
        for (const Constructor &constructor : Constructors(*engine.ClassException))
            EXPECT_EQ(constructor.Access, KScriptClass::AccessPublic);
        EXPECT_TRUE(HasConstructor(*engine.ClassException, {}));
    });
}

// The machine prints the message of an exception nobody handles from byte 8 of the object.
TEST_F(FrameworkSourceTest, AnExceptionBeginsWithItsMessage) {
    AfterPass1("", [](KScriptEngine &engine) {
        ASSERT_GE(engine.ClassException->Fields.Count(), 1);
        const KScriptClass::KField &message = engine.ClassException->Fields[0];
        EXPECT_EQ(message.Declaration->Type, engine.ClassString);
        EXPECT_EQ(message.Offset, ObjectFieldsOffset);
        const KScriptClass::KField *inherited = Field(*engine.ClassExceptionLibrary, u"Message");
        ASSERT_NE(inherited, nullptr);
        EXPECT_EQ(inherited->Offset, ObjectFieldsOffset);
    });
}

// A handler item is a struct of 8 bytes that holds a counted reference to the handler's object
// first, then the code address.
TEST_F(FrameworkSourceTest, AnEventHandlerIsAnEightByteStruct) {
    AfterPass1("", [](KScriptEngine &engine) {
        KScriptClass *handler = FindEventHandler(engine);
        ASSERT_NE(handler, nullptr);
        EXPECT_NE(handler->Flags & KScriptClass::FlagValueType, 0);
        EXPECT_EQ(handler->ValueSize, EventHandlerSize);
        ASSERT_EQ(handler->Fields.Count(), 2);
        EXPECT_EQ(handler->Fields[0].Declaration->Type, engine.ClassObject);
        EXPECT_EQ(handler->Fields[0].Offset, 0);
        EXPECT_EQ(handler->Fields[1].Declaration->Type, engine.ClassInt);
        EXPECT_EQ(handler->Fields[1].Offset, 4);
    });
}

// Every event's list, and any other instance of List<T>, holds Storage at byte 8 and _Quantity at
// byte 12; Assign is a static procedure of exactly (ref List<T>, T).
TEST_F(FrameworkSourceTest, EventListsHoldTheirHandlersWhereTheMachineReadsThem) {
    AfterPass1("event Tick(int n);\nclass Probe { List<double> values; }\n", [](KScriptEngine &engine) {
        KScriptClass *tick = Find(engine.RootNamespace.get(), u"Tick");
        ASSERT_NE(tick, nullptr);
        KScriptClass *handlers = dynamic_cast<KScriptClass *>(tick->Rttis[0].Parent);
        ASSERT_NE(handlers, nullptr);
        KScriptClass *handler = FindEventHandler(engine);
        KScriptClass *probe = Find(engine.RootNamespace.get(), u"Probe");
        ASSERT_NE(probe, nullptr);
        KScriptClass *values = dynamic_cast<KScriptClass *>(Field(*probe, u"values")->Declaration->Type);
        ASSERT_NE(values, nullptr);
        const struct {
            KScriptClass *List;
            KScriptClass *Item;
        } instances[] = {{handlers, handler}, {values, engine.ClassDouble}};
        for (const auto &instance : instances) {
            SCOPED_TRACE(Utf8Text(instance.List->GetText()));
            const KScriptClass::KField *storage = Field(*instance.List, u"Storage");
            const KScriptClass::KField *quantity = Field(*instance.List, u"_Quantity");
            ASSERT_NE(storage, nullptr);
            ASSERT_NE(quantity, nullptr);
            EXPECT_EQ(storage->Offset, ObjectFieldsOffset);
            EXPECT_EQ(storage->Declaration->Type, KScriptClass::GetPointerType(instance.Item, &engine));
            EXPECT_EQ(quantity->Offset, ObjectFieldsOffset + 4);
            EXPECT_EQ(quantity->Declaration->Type, engine.ClassInt);
            EXPECT_NE(instance.List->GetDestructor(), nullptr);
            const KScriptObjRoutine *assign = nullptr;
            for (const KScriptClass::KRoutineEnvelop &entry : instance.List->StaticRoutines)
                if (Text(entry.Routine->Name) == u"Assign") assign = entry.Routine;
            ASSERT_NE(assign, nullptr);
            EXPECT_EQ(assign->ObjectKind, KindProcedure);
            EXPECT_EQ(assign->NativeMarker, KScriptObjRoutine::NativeBody);
            ASSERT_EQ(assign->Count(), 2);
            EXPECT_EQ(assign->At(0).Modifier, KScriptLocalVars::ModifierRef);
            EXPECT_EQ(assign->At(0).Type, instance.List);
            EXPECT_EQ(assign->At(1).Modifier, KScriptLocalVars::ModifierNone);
            EXPECT_EQ(assign->At(1).Type, instance.Item);
        }
    });
}

}  // namespace
