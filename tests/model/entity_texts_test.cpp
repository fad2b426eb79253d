// The texts of members and routines in messages, in both message languages.
#include "ModelTestSupport.h"

#include "model/EntityTexts.h"

namespace {

using C = KScriptClass;

// Namespace Shop with the classes Money, Count, Text and Cart.
class EntityTextsTest : public ModelTest {
protected:
    // The classes are children of Shop, and Shop is a child of the root. Texts are therefore
    // expected to start with "Shop.", while the root's own name must not appear in any of them.
    void SetUp() override {
        ModelTest::SetUp();
        shop = new KScriptNamespace(Lex(u"Shop"), &root, UString(u"Shop"));
        root.AddChild(shop);
        money = NewClass(u"Money");
        count = NewClass(u"Count");
        text = NewClass(u"Text");
        cart = NewClass(u"Cart");
    }

    // The new class belongs to the namespace from here on, so the tests keep plain pointers and
    // delete none of them.
    C *NewClass(const char16_t *name) {
        auto *type = new KScriptClass(Lex(name), shop, false, false);
        shop->AddChild(type);
        return type;
    }

    // A routine that its class owns through its routine list.
    KScriptObjRoutine *Owned(C *owner, const char16_t *name, int kind = -1, KScriptObj *result = nullptr) {
        KScriptObjRoutine *routine = Routine(owner, name, kind, result);
        C::KRoutineEnvelop entry;
        entry.Routine = routine;
        (kind == 66 || kind == 67 ? owner->StaticRoutines : owner->Routines).Add(entry);
        return routine;
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
    KScriptNamespace *shop = nullptr;
    C *money = nullptr, *count = nullptr, *text = nullptr, *cart = nullptr;
};

TEST_F(EntityTextsTest, RoutineSignaturesInEnglishAndRussian) {
    KScriptObjRoutine *total = Owned(cart, u"Total", KScriptObjRoutine::DeclarePlain, money);
    KScriptObjRoutine *add = Owned(cart, u"Add");
    // The modifier decides the word in front of the type: 37 gives "ref" and 38, used for Fill
    // below, gives "out". Without a modifier, as for `times`, the type stands alone. Parameter
    // names are not part of the text.
    AddParameter(*add, Lex(u"amount"), money, 37);
    AddParameter(*add, Lex(u"times"), count);
    KScriptObjRoutine *fill = Owned(cart, u"Fill");
    AddParameter(*fill, Lex(u"into"), text, 38);
    KScriptObjRoutine *plus = Owned(money, u"+", KScriptObjRoutine::DeclareOperator, money);
    AddParameter(*plus, Lex(u"a"), money);
    AddParameter(*plus, Lex(u"b"), money);
    // A cast has no name, so its result type takes the place of one, after the word "operator". It
    // is then not repeated in front, where Total and the plus operator show theirs.
    KScriptObjRoutine *cast = Owned(money, u"", KScriptObjRoutine::DeclareCast, money);
    AddParameter(*cast, Lex(u"from"), count);
    // A leading underscore starts an ordinary name, so no "operator" is put before it.
    KScriptObjRoutine *init = Owned(cart, u"_init");
    KScriptObjRoutine *tree = Owned(cart, u"Ёлка");
    KScriptObjRoutine *clear = Owned(cart, u"Clear", KScriptObjRoutine::DeclareStatic);

    const struct {
        KScriptObjRoutine *routine;
        bool withParameters;
        const char16_t *english, *russian;
    } cases[] = {
        {total, true, u"Shop.Money Shop.Cart.Total()", u"Shop.Money Shop.Cart.Total()"},
        {add, true, u"Shop.Cart.Add(ref Shop.Money, Shop.Count)", u"Shop.Cart.Add(ссылка Shop.Money, Shop.Count)"},
        {fill, true, u"Shop.Cart.Fill(out Shop.Text)", u"Shop.Cart.Fill(возврат Shop.Text)"},
        {fill, false, u"Shop.Cart.Fill", u"Shop.Cart.Fill"},
        {plus, true, u"Shop.Money Shop.Money.operator +(Shop.Money, Shop.Money)",
         u"Shop.Money Shop.Money.оператор +(Shop.Money, Shop.Money)"},
        {cast, true, u"Shop.Money.operator Shop.Money(Shop.Count)", u"Shop.Money.оператор Shop.Money(Shop.Count)"},
        {init, true, u"Shop.Cart._init()", u"Shop.Cart._init()"},
        {tree, false, u"Shop.Cart.operator Ёлка", u"Shop.Cart.оператор Ёлка"},
        {clear, true, u"Shop.Cart.Clear()", u"Shop.Cart.Clear()"},
    };
    // Only the words for the modifiers and for "operator" change with the language. Type and
    // routine names read the same in both, which is why several rows hold equal texts.
    for (int language : {1, 0}) {
        MessageLanguage = language;
        for (const auto &c : cases) {
            SCOPED_TRACE(UStringToAString(c.routine->Name).c_str());
            EXPECT_EQ(Text(RoutineSignatureText(*c.routine, c.withParameters)), language ? c.english : c.russian);
        }
    }
    // The loop ends in Russian, so English is set again. Total was the first routine filed in
    // Cart, hence entry 0; the text of an entry includes the parameter brackets.
    MessageLanguage = 1;
    EXPECT_EQ(Text(RoutineEnvelopText(cart->Routines[0])), u"Shop.Money Shop.Cart.Total()");
}

TEST_F(EntityTextsTest, MembersReadAsTheirClassAndName) {
    C::KField field;
    field.Declaration->DeclaringClass = cart;
    UString items(u"items");
    // The name is a local string, which works because neither this field nor the property below is
    // added to Cart. No class will try to delete it.
    field.Declaration->Name = &items;
    EXPECT_EQ(Text(FieldText(field)), u"Shop.Cart.items");
    C::KProperty property;
    property.Declaration->DeclaringClass = cart;
    property.Declaration->Name = &items;
    EXPECT_EQ(Text(PropertyText(property)), u"Shop.Cart.items");

    // An indexer reads as its read accessor, without its parameters, then its parameters in brackets.
    KScriptObjRoutine *read = Routine(cart, u"read", KScriptObjRoutine::DeclareIndexerAccessor, money);
    AddParameter(*read, Lex(u"at"), count);
    C::KIndexer indexer;
    indexer.DeclaringClass = cart;
    indexer.Read = read;
    // Filing the indexer gives its accessor to Cart, which deletes it. The routine needs no delete
    // here, unlike `pending` below.
    cart->Indexers.Add(indexer);
    // The accessor's signature without parameters supplies "Shop.Money Shop.Cart.read", and its
    // one parameter type goes into the square brackets.
    EXPECT_EQ(Text(IndexerText(cart->Indexers[0])), u"Shop.Money Shop.Cart.read[Shop.Count]");

    // Before pass 1 a parameter's type reads as the parsed type's text.
    int deletions = 0;
    KScriptObjRoutine *pending = Routine(cart, u"Put", KScriptObjRoutine::DeclareStatic);
    // The text has to come from the parsed object itself, since no class stands behind it yet.
    CountedType parsed(deletions, u"List<Shop.Money>");
    AddParameter(*pending, Lex(u"all"), &parsed);
    EXPECT_EQ(Text(ParameterListText(*pending)), u"List<Shop.Money>");
    // This routine was never filed in a class, so it is deleted by hand, while the stack object
    // that its parameter points to is still alive.
    delete pending;
}

}  // namespace
