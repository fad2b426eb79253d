// Layout through pass 1 over declared sources: containment cycles, sizes too large, Metatype's own
// fields, and the sizes and offsets of classes that complete one another.
#include <string>

#include "Pass1TestSupport.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptNamespace.h"
#include "support/UText.h"

namespace {

// The class named `name` in Root, or, for "G<>", the first instance of the generic G.
KScriptClass *Find(KScriptEngine &engine, const std::u16string &name) {
    const bool instance = name.size() > 2 && name.substr(name.size() - 2) == u"<>";
    const std::u16string plain = instance ? name.substr(0, name.size() - 2) : name;
    for (KScriptNamed *member : engine.RootNamespace->Members) {
        auto *type = dynamic_cast<KScriptClass *>(member);
        if (type == nullptr || Text(type->Name) != plain) continue;
        if (!instance) return type;
        return type->Instances.Count() > 0 ? type->Instances[0] : nullptr;
    }
    return nullptr;
}

int FieldOffset(const KScriptClass::KFields &fields, const std::u16string &name) {
    for (const KScriptClass::KField &field : fields)
        if (Text(*field.Declaration->Name) == name) return field.Offset;
    return -1;
}

class LayoutPass1Test : public Pass1Test {
protected:
    // Compiles `source` and gives the texts `describe` makes of the completed model.
    std::u16string Describe(const std::string &source, std::u16string (*describe)(KScriptEngine &)) {
        std::u16string text = u"not inspected";
        inspect = [&](KScriptEngine &engine) { text = describe(engine); };
        const std::u16string result = Compile(source);
        return result == u"pass 1 done" ? text : result;
    }
};

std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

TEST_F(LayoutPass1Test, CyclesAndOversizedTypesAreReportedAtTheirPlace) {
    std::string nested = "struct N0 { double a; }\n";
    for (int i = 1; i <= 28; ++i)
        nested += "struct N" + std::to_string(i) + " { N" + std::to_string(i - 1) + " a; N" + std::to_string(i - 1) +
                  " b; }\n";
    const struct {
        std::string Source;
        std::u16string Expected;
    } cases[] = {
        {"структура S { S s; }", u"(1, 17): Циклическая зависимость включающая классы 'S' и 'S' (S)"},
        {"структура S { T t; }\nструктура T { S s; }",
         u"(2, 17): Циклическая зависимость включающая классы 'S' и 'T' (S, T)"},
        {"class A { B b(); }\nclass B : A { }", u"(2, 11): Циклическая зависимость включающая классы 'A' и 'B' (A, B)"},
        {"class G<T> { G<G<T>> next; }\nclass K { G<int> g; }",
         u"(1, 15): The parameters of generic class 'G<T>' are nested too deeply"},
        {nested, u"(29, 8): Размер типа 'N28' слишком велик"},
        {"partial class Metatype { int extra; }",
         u"(1, 30): Класс 'Metatype' не может содержать дополнительных полей"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Source.substr(0, 60));
        EXPECT_EQ(Compile(test.Source), test.Expected);
    }
}

// T holds S by value, S holds a G<T> statically: T is laid out once, with its final size.
TEST_F(LayoutPass1Test, AClassUsedFromItsOwnCompletionIsCompletedOnce) {
    EXPECT_EQ(Describe("struct T { S s; int b; }\nstruct S { int a; static G<T> g; }\nstruct G<X> { X x; }",
                       [](KScriptEngine &engine) {
                           KScriptClass *t = Find(engine, u"T");
                           KScriptClass *g = Find(engine, u"G<>");
                           return Number(t->ValueSize) + u" " + Number(FieldOffset(t->Fields, u"b")) + u" " +
                                  Number(g != nullptr ? g->ValueSize : -1);
                       }),
              u"8 4 8");
}

// A static slot is sized from the final size of its type, also for a struct declared later and for
// an instance of a generic struct; a double takes 8.
TEST_F(LayoutPass1Test, StaticSlotsTakeTheFinalSizeOfTheirType) {
    const char *const sources[] = {
        "class Counter { static Point first; static int second; }\nstruct Point { int x; int y; }",
        "struct Pair<A, B> { A a; B b; }\nclass Counter { static Pair<int, int> first; static int second; }",
        "class Counter { static double first; static int second; }",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Describe(source,
                           [](KScriptEngine &engine) {
                               const KScriptClass::KFields &statics = Find(engine, u"Counter")->StaticFields;
                               return Number(FieldOffset(statics, u"second") - FieldOffset(statics, u"first"));
                           }),
                  u"8");
    }
}

// Pointer classes made while pass 1 resolves member types end pass 1 complete.
TEST_F(LayoutPass1Test, PointerClassesMadeDuringPass1AreCompleted) {
    const char *const sources[] = {"class K { static int* p; }", "enum Color { Red }\nclass K { Color* p; }"};
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        EXPECT_EQ(Describe(source,
                           [](KScriptEngine &engine) {
                               const KScriptClass::KFields &fields = Find(engine, u"K")->Fields;
                               const KScriptClass::KFields &statics = Find(engine, u"K")->StaticFields;
                               const KScriptObj *type = (fields.Count() > 0 ? fields[0] : statics[0]).Declaration->Type;
                               const auto *pointer = static_cast<const KScriptClass *>(type);
                               return Number(pointer->Flags & 0x30);
                           }),
                  u"48");
    }
    // After pass 1 a new pointer class is completed when it is made.
    EXPECT_EQ(Describe("class K { }",
                       [](KScriptEngine &engine) {
                           return Number(KScriptClass::GetPointerType(engine.ClassDouble, &engine)->Flags & 0x30);
                       }),
              u"48");
}

// E : D, C with D : A, B: each row of E holds the first virtual routine of its own part's class.
TEST_F(LayoutPass1Test, EachParentRowHoldsItsOwnPartsVirtualRoutines) {
    EXPECT_EQ(Describe("class A { public virtual Fa() { } }\nclass B { public virtual Fb() { } }\n"
                       "class D : A, B { public virtual Fd() { } }\nclass C { public virtual Fc() { } }\n"
                       "class E : D, C { }",
                       [](KScriptEngine &engine) {
                           std::u16string text;
                           for (const KScriptClass::KRtti &row : Find(engine, u"E")->Rttis)
                               text += Text(row.VirtualRoutines[1].Routine->Name) + u" ";
                           return text;
                       }),
              u"Fa Fb Fc ");
}

}  // namespace
