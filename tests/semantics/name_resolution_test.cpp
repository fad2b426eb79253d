// Name resolution in its four modes: what a name denotes, where the caller continues, and every
// refusal with the place it is reported at.
#include <memory>

#include "CompletionTestSupport.h"
#include "model/Routine.h"
#include "model/Statements.h"
#include "semantics/NameResolution.h"

namespace {

using R = KScriptObjRoutine;
using Item = KScriptParsedType::KSeqItem;

class NameResolutionTest : public CompletionTest {
protected:
    NameResolutionTest() {
        shop = Namespace(u"Ns");
        outer = Class(u"Outer", shop);
        inner = Class(u"Inner", outer);
        color = Enum(u"Color", shop);
        color->AddItem(Range(u"Red"), 0);
        a = Class(u"A");
        KScriptClass::KField count;
        count.Declaration->DeclaringClass = a;
        count.Declaration->NameOwner = a;
        count.Declaration->Name = new UString(u"Count");
        count.Access = KScriptClass::AccessPublic;
        count.Flags = KScriptClass::FieldAccessible;
        a->StaticFields.Add(count);
        method = Routine(a, R::DeclarePlain, u"Run");
        body = new KScriptObjBlock(EmptyLexeme, method, *method);
        method->Body = body;
    }

    // Resolves `text` (source index 1) in `mode` from `scope`; the returned item as its kind (0 for
    // the end of the items).
    int Resolve(int mode, const std::u16string &text, KScriptContext *scope, KScriptNamed *current = nullptr) {
        parsed.reset(Parse(text, 1));
        const Item *rest = ResolveName(&engine, mode, parsed->Items, parsed->First(), scope,
                                       mode == ResolveModeOperand ? method : nullptr,
                                       current != nullptr ? current : a, chain, result);
        return rest != nullptr ? rest->Kind : 0;
    }
    std::u16string Refusal(int mode, const std::u16string &text, KScriptContext *scope) {
        return Failure([&] { Resolve(mode, text, scope); });
    }

    KScriptNamespace *shop;
    KScriptClass *outer;
    KScriptClass *inner;
    KScriptEnum *color;
    KScriptClass *a;
    R *method;
    KScriptObjBlock *body;
    std::unique_ptr<KScriptParsedType> parsed;
    KScriptLookup result;
};

TEST_F(NameResolutionTest, TypesThroughNamespacesAndClasses) {
    EXPECT_EQ(Resolve(ResolveModeType, u"Ns.Outer.Inner", &Root()), 0);
    EXPECT_EQ(result.Kind, KindClass);
    EXPECT_EQ(result.Found, inner);
    EXPECT_EQ(result.ThroughType, 1);
    EXPECT_EQ(Text(LexemeText(*result.LastNameItem)), u"Inner");
    EXPECT_NE(outer->Flags & KScriptClass::FlagParentsResolved, 0);  // its members were searched

    // Pointer stars make pointer classes; an enum leaves them to the caller.
    EXPECT_EQ(Resolve(ResolveModeType, u"A*", &Root()), 0);
    EXPECT_EQ(result.Found, KScriptClass::GetPointerType(a, &engine));
    Resolve(ResolveModeType, u"A**", &Root());
    EXPECT_EQ(result.Found, KScriptClass::GetPointerType(KScriptClass::GetPointerType(a, &engine), &engine));
    EXPECT_EQ(Resolve(ResolveModeType, u"Color*", shop), KScriptParsedType::ItemAsterisk);
    EXPECT_EQ(result.Kind, KindEnum);
    EXPECT_EQ(result.Found, color);

    // "global" searches Root alone; a name is found in the nearest scope that has it.
    KScriptClass *nested = Class(u"A", shop);
    Resolve(ResolveModeType, u"A", outer);
    EXPECT_EQ(result.Found, nested);
    Resolve(ResolveModeType, u"global.A", outer);
    EXPECT_EQ(result.Found, a);
}

TEST_F(NameResolutionTest, OperandsAndMembers) {
    // Class.StaticField: KindStaticField, named through its class; the caller continues after the name.
    EXPECT_EQ(Resolve(ResolveModeOperand, u"A.Count", body), 0);
    EXPECT_EQ(result.Kind, KindStaticField);
    EXPECT_EQ(result.ThroughType, 1);
    EXPECT_EQ(result.Found, &a->StaticFields[a->StaticFields.Count() - 1]);
    // Data ends the call at the "." that follows it.
    EXPECT_EQ(Resolve(ResolveModeOperand, u"Count.Next", body), KScriptParsedType::ItemOperation);
    EXPECT_EQ(result.ThroughType, 0);
    // Inside a method of A the name A is found as A's constructor and denotes A.
    Resolve(ResolveModeOperand, u"A", body);
    EXPECT_EQ(result.Kind, KindClass);
    EXPECT_EQ(result.Found, a);
    // ResolveModeMember looks in the value's class only: a method is found, "global" is an ordinary name.
    Resolve(ResolveModeMember, u"Run", a);
    EXPECT_EQ(result.Kind, KindMethod);
    Resolve(ResolveModeOperand, u"Ns.Color.Red", body);
    EXPECT_EQ(result.Kind, KindEnumItem);
    EXPECT_NE(color->Flags & KScriptClass::FlagPass1Done, 0);  // the enum was completed for its item
}

TEST_F(NameResolutionTest, RefusalsAtTheirPlace) {
    const std::u16string typeNotData = u"Ожидается тип, а не данные '";
    EXPECT_EQ(Refusal(ResolveModeType, u"Missing", &Root()), u"Unknown type 'Missing'@1");
    EXPECT_EQ(Refusal(ResolveModeOperand, u"Missing", body), u"Unknown name 'Missing'@1");
    EXPECT_EQ(Refusal(ResolveModeMember, u"Missing", a), u"Unknown name 'Missing'@1");
    EXPECT_EQ(Refusal(ResolveModeMember, u"global", a), u"Unknown name 'global'@1");
    EXPECT_EQ(Refusal(ResolveModeType, u"Ns", &Root()), u"Незавершенное имя прерванное на пространстве 'Ns'@1");
    EXPECT_EQ(Refusal(ResolveModeType, u"Ns.Missing", &Root()), u"Не найден тип 'Missing' в типе 'Ns'@1");
    EXPECT_EQ(Refusal(ResolveModeType, u"Ns.Color.Red", &Root()), typeNotData + u"Ns.Color.Red'@1");
    EXPECT_EQ(Refusal(ResolveModeOperand, u"Ns.Color.Red.X", body),
              u"Не может существовать тип 'X' в типе 'Ns.Color.Red'@1");
    EXPECT_EQ(Refusal(ResolveModeType, u"A.Count", &Root()), typeNotData + u"A.Count'@1");
    EXPECT_EQ(Refusal(ResolveModeType, u"A.Run", &Root()).rfind(u"Ожидается тип, а не метод 'A.Run", 0), 0u);
    EXPECT_EQ(Refusal(ResolveModeType, u"пусто", &Root()), u"Недопустимое использование класса 'пусто'@1");
    EXPECT_EQ(Refusal(ResolveModeMember, u"Ns", &Root()), u"Ожидаются данные, а не пространство 'Ns'@1");
    EXPECT_EQ(Refusal(ResolveModeMember, u"A", &Root()), u"Ожидаются данные, а не тип 'A'@1");
}

TEST_F(NameResolutionTest, MembersReachingAClassFromTwoParentsAreAmbiguous) {
    KScriptClass *left = Class(u"Left");
    KScriptClass *right = Class(u"Right");
    for (KScriptClass *parent : {left, right}) Routine(parent, R::DeclarePlain, u"Same");
    KScriptClass *both = Class(u"Both");
    Parents(both, {u"Left", u"Right"}, 5);
    EXPECT_EQ(Refusal(ResolveModeOperand, u"Both.Same", body).rfind(u"Неоднозначность выбора между членами класса '", 0),
              0u);
}

// Inside an instance of a generic its own name is found as the instance's constructor: it stands
// for the generic, looked up again where the instance stands, which must be given its arguments.
TEST_F(NameResolutionTest, TheOwnNameInsideAGenericInstanceIsTheGeneric) {
    auto *generic = new KScriptClass(Range(u"Box"), shop, false, true);
    shop->AddChild(generic);
    generic->Rttis[0].Parent = engine.ClassObject;
    generic->TemplateParams.Add(KScriptClass::KTemplateParam{0, Range(u"T"), nullptr, 0});
    Routine(generic, R::DeclareConstructor, u"Box");
    KScriptClass *instance = KScriptClass::ConstructInstance(generic, shop, code.Diagnostics());
    generic->Instances.Add(instance);
    instance->TemplateParams.Add(KScriptClass::KTemplateParam{0, EmptyLexeme, a, 0});
    EXPECT_EQ(Failure([&] { Resolve(ResolveModeType, u"Box", instance, instance); }),
              u"Отсутствуют параметры объекта обобщенного класса 'Ns.Box<T>'@1");
}

}  // namespace
