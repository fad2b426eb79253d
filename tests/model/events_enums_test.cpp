// Events with their implicit parameters and parsed parent, enums with their items, the release of
// events' parsed parameter types, and the deep copy of a parameter.
#include "ModelTestSupport.h"

#include "base/OperatorIds.h"
#include "model/ParameterCopy.h"
#include "model/ParsedType.h"
#include "model/ScriptEnum.h"
#include "model/ScriptEvent.h"

namespace {

using C = KScriptClass;
using P = KScriptParsedType;
using V = KScriptLocalVars;

// A parsed type that counts its deletions.
class CountedParsedType : public KScriptParsedType {
public:
    // Keeps a reference to the caller's counter, not a copy, so the counter must outlive the
    // object.
    explicit CountedParsedType(int &deletions) : deletions(deletions) {}
    ~CountedParsedType() override { ++deletions; }

private:
    int &deletions;
};

class EventsEnumsTest : public ModelTest {
protected:
    // Puts the new class in `root`'s member list with `root` as its scope; the tests use the
    // returned pointer but never delete it.
    C *NewClass(const char16_t *name) {
        auto *type = new KScriptClass(Lex(name), &root, false, false);
        root.Members.Add(type);
        return type;
    }
    // Hands the event to `owner`'s event list as declared by `declaring`.
    static void AddEvent(C *owner, KScriptEvent *event, C *declaring) {
        // The declaring class decides about release: a class passes over entries that name another
        // declarer, so one event may stand in several lists.
        C::KEventEnvelop entry;
        entry.Event = event;
        entry.DeclaringClass = declaring;
        owner->Events.Add(entry);
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
};

// Builds one event per case and reads its parameter list back. The handler is the last entry, and
// a result, when there is one, stands before it.
TEST_F(EventsEnumsTest, EventParametersAreResultThenHandlerNamedInTheLanguageOfTheMoment) {
    C *cart = NewClass(u"Cart");
    int deletions = 0;
    const struct {
        int language;
        bool withResult;
        std::vector<std::u16string> names;
    } cases[] = {{1, false, {u"this"}}, {1, true, {u"return", u"this"}}, {0, true, {u"возврат", u"контекст"}}};
    for (const auto &c : cases) {
        // The entries store their names as text and are filled during construction, so the
        // language has to be set before the event is made.
        MessageLanguage = c.language;
        std::unique_ptr<P> result(new CountedParsedType(deletions));
        // The address is taken now because ConstructWithResult empties the holder, and the type
        // still has to be compared afterwards.
        P *resultType = result.get();
        KScriptEvent *event = c.withResult ? KScriptEvent::ConstructWithResult(Lex(u"Changed", 3), cart, result)
                                           : new KScriptEvent(Lex(u"Changed", 3), cart);
        AddEvent(cart, event, cart);
        // The holder is null once the event has taken the type. In the case without result it
        // keeps the type and deletes it at the end of the round.
        EXPECT_EQ(result.get(), c.withResult ? nullptr : resultType);
        EXPECT_EQ(event->ObjectKind, KindEvent);
        EXPECT_EQ(event->Flags, 0);
        EXPECT_EQ(event->Scope, cart);
        EXPECT_EQ(Text(event->GetText()), u"Cart.Changed");
        // Asserted because the loop below indexes `c.names` by the parameter's position.
        ASSERT_EQ(event->Parameters.Count(), int(c.names.size()));
        for (int i = 0; i < event->Parameters.Count(); ++i) {
            const KScriptLocalVars::KLocalVar &parameter = event->Parameters.At(i);
            // With two parameters, index 0 is the result and index 1 the handler; with one, index
            // 0 is already the handler.
            const bool handler = i + 1 == event->Parameters.Count();
            EXPECT_EQ(Text(*parameter.Name), c.names[i]);
            EXPECT_EQ(parameter.Modifier, handler ? V::ModifierThis : V::ModifierResult);
            // The handler parameter is typed by the event itself, the result by the very object
            // that was handed over.
            EXPECT_EQ(parameter.Type, handler ? static_cast<KScriptObj *>(event) : resultType);
            EXPECT_EQ(parameter.Owner, event);
            EXPECT_EQ(parameter.Ordinal, -1);
            EXPECT_EQ(parameter.Range.Begin.Source, -1);
        }
        EXPECT_TRUE(event->Parameters.List->OwnsNames);
    }
    // The class releases the result types of its events once; each event its parsed parent.
    const int unused = deletions;  // the holder kept by the event without result
    cart->ReleaseParsedTypes();
    // Three counted types were made. The first went with its holder, so `unused` is 1 and the
    // class's release raises the count to 3.
    EXPECT_EQ(deletions - unused, 2);
    for (C::KEventEnvelop &entry : cart->Events) entry.Event->ReleaseParsedTypes();
}

TEST_F(EventsEnumsTest, EventParentIsTheParsedListOfEventHandlersPlacedAtTheEventName) {
    KScriptEvent event(Lex(u"Changed", 3), &root);
    // The parent stands in the event's single row. Its presence and kind are asserted first
    // because the cast below relies on both.
    ASSERT_EQ(event.Rttis.Count(), 1);
    ASSERT_NE(event.Rttis[0].Parent, nullptr);
    ASSERT_EQ(event.Rttis[0].Parent->ObjectKind, KindParsedType);
    const auto &parent = *static_cast<const P *>(event.Rttis[0].Parent);
    EXPECT_EQ(Text(parent.GetText()), u"global.List<global.Service.EventHandler>");

    std::vector<int> kinds;
    for (const P::KSeqItem *item = parent.First(); item != nullptr; item = parent.Next(item)) {
        kinds.push_back(item->Kind);
        if (item->Kind == P::ItemName) {
            const auto &name = P::As<P::KSeqItemName>(*item);
            EXPECT_EQ(name.Begin.Line, 3);
            EXPECT_EQ(name.Begin.Column, 1);
            EXPECT_EQ(name.End.Column, 8);  // the end of "Changed"
            EXPECT_EQ(name.Name.Begin.Pointer, name.Begin.Pointer);
        } else {
            // Dots and template brackets were not read from a source, so their source index is -1.
            EXPECT_EQ(item->Begin.Source, -1);
        }
        if (item->Kind == P::ItemOperation) {
            EXPECT_EQ(P::As<P::KSeqItemOperation>(*item).Operation, OpMember);
        }
    }
    const int name = P::ItemName, dot = P::ItemOperation;
    // The ten items spell global . List < global . Service . EventHandler >, one entry for each
    // name, dot or bracket.
    EXPECT_EQ(kinds, (std::vector<int>{name, dot, name, P::ItemTemplateParamsBegin, name, dot, name, dot, name,
                                       P::ItemTemplateParamsEnd}));
    // This event stands in no class's list, so the test releases the parsed parent itself.
    event.ReleaseParsedTypes();
}

TEST_F(EventsEnumsTest, ParameterTypesOfEventsAreReleasedOnceByTheirDeclarer) {
    C *base = NewClass(u"Base");
    C *derived = NewClass(u"Derived");
    int deletions = 0;
    std::unique_ptr<P> result(new CountedParsedType(deletions));
    KScriptEvent *event = KScriptEvent::ConstructWithResult(Lex(u"Changed"), base, result);
    AddEvent(base, event, base);
    AddEvent(derived, event, base);  // a copy taken over from the parent
    // Together with the result type this puts two counted types on the event, both to be released
    // by Base.
    event->Parameters.Ensure().Add(
        {Lex(u"value"), 0, new CountedParsedType(deletions), event, new UString(u"value"), -1, -1});

    // Derived lists the event too, but its entry names Base as the declarer, so nothing is deleted
    // here.
    derived->ReleaseParsedTypes();
    EXPECT_EQ(deletions, 0);
    base->ReleaseParsedTypes();
    EXPECT_EQ(deletions, 2);
    event->ReleaseParsedTypes();  // the parent name only
    EXPECT_EQ(deletions, 2);

    // An event declared in a namespace releases its own parameter types.
    auto *loose = new KScriptEvent(Lex(u"Tick"), &root);
    root.Members.Add(loose);
    loose->Parameters.Ensure().Add(
        {Lex(u"at"), 0, new CountedParsedType(deletions), loose, new UString(u"at"), -1, -1});
    // No class lists this event and its scope is a namespace, so its own release takes the
    // parameter type as well and the count goes from 2 to 3.
    loose->ReleaseParsedTypes();
    EXPECT_EQ(deletions, 3);
}

TEST_F(EventsEnumsTest, EnumIsAValueTypeWhoseItemsAreFoundByName) {
    C *object = NewClass(u"object");
    auto *color = new KScriptEnum(Lex(u"Color"), &root, object);
    root.Members.Add(color);
    EXPECT_EQ(color->ObjectKind, KindEnum);
    EXPECT_EQ(color->Flags, 0x06);
    EXPECT_EQ(color->ValueSize, 4);
    EXPECT_EQ(color->Rttis[0].Parent, object);

    KScriptLookup lookup;
    EXPECT_FALSE(color->FindName(Lex(u"Red"), lookup));  // no items yet
    EXPECT_EQ(lookup.Kind, KindNone);

    // Enough items that the list moves them: names and scopes travel along.
    std::vector<std::u16string> names;
    // The letters come from i % 26 and i / 26, so the 150 names differ. Item 120 is "ItemQe": 120
    // % 26 = 16 and 120 / 26 = 4.
    for (int i = 0; i < 150; ++i)
        names.push_back(u"Item" + std::u16string(1, char16_t(u'A' + i % 26)) +
                        std::u16string(1, char16_t(u'a' + i / 26)));
    // The lexemes point into the strings of `names`, so that vector is filled completely first;
    // growing it afterwards could move the characters and leave the items with dangling pointers.
    for (int i = 0; i < 150; ++i) {
        const char16_t *text = names[i].c_str();
        color->AddItem({{text, 0, 1, 1}, {text + names[i].size(), 0, 1, 1}}, i * 10);
    }
    const std::u16string &wanted = names[120];
    KScriptLexeme name{{wanted.c_str(), 0, 1, 1}, {wanted.c_str() + wanted.size(), 0, 1, 1}};
    // A stale index is planted to show that a successful lookup sets it back to 0.
    lookup.Index = 7;
    ASSERT_TRUE(color->FindName(name, lookup));
    EXPECT_EQ(lookup.Kind, KindEnumItem);
    EXPECT_EQ(lookup.Index, 0);
    // Found refers to the item as a KScriptNamed, so the cast goes through that base before it
    // reaches the pair.
    auto *item = static_cast<KScriptEnum::KEnumPair *>(static_cast<KScriptNamed *>(lookup.Found));
    EXPECT_EQ(item, &color->Items[120]);
    EXPECT_EQ(item->Value, 1200);
    EXPECT_EQ(item->ObjectKind, KindEnumItem);
    EXPECT_EQ(item->Scope, color);
    EXPECT_EQ(Text(item->LocaleNames[0]), wanted);
    EXPECT_EQ(Text(item->GetText()), u"Color." + wanted);
    // An item has no members, so asking it for a name throws instead of reporting a miss.
    EXPECT_THROW(item->FindName(name, lookup), EKUnexpectedExecutionPoint);
    // The first item of a name answers, however many follow it (the parser refuses a second one).
    color->AddItem(name, 7);
    ASSERT_TRUE(color->FindName(name, lookup));
    EXPECT_EQ(lookup.Found, static_cast<KScriptNamed *>(&color->Items[120]));
    // "ItemA" is only the beginning of names such as "ItemAa"; a match needs the whole name.
    EXPECT_FALSE(color->FindName(Lex(u"ItemA"), lookup));

    // A class's enum is answered by the class's member lookup as its envelope.
    C::KEnumEnvelop entry;
    entry.Enum = new KScriptEnum(Lex(u"Size"), object, object);
    // Holder and owner are the same class here because the class declares the enum itself.
    entry.HolderClass = entry.OwnerClass = object;
    object->Enums.Add(entry);
    ASSERT_TRUE(object->FindName(Lex(u"Size"), lookup));
    EXPECT_EQ(lookup.Kind, KindNestedEnum);
}

TEST_F(EventsEnumsTest, ParameterCopyOwnsANewTypeAndName) {
    P type(Lex(u"Shop", 4));
    type.Append<P::KSeqItemName>(Lex(u"Shop")).Name = Lex(u"Shop");
    type.AppendOperation(OpMember, EmptyLexeme);
    type.Append<P::KSeqItemName>(Lex(u"Money")).Name = Lex(u"Money");
    UString name(u"amount");
    C *cart = NewClass(u"Cart");
    const KScriptLocalVars::KLocalVar source{Lex(u"amount", 4), 12, &type, cart, &name, V::ModifierRef, -1};

    KScriptLocalVars::KLocalVar copy = CopyParameter(source);
    // The copied type and name belong to the caller, so they go into holders at once. The source's
    // type and name live on the stack and must not be reached by these holders.
    std::unique_ptr<KScriptObj> copiedType(copy.Type);
    std::unique_ptr<UString> copiedName(copy.Name);
    ASSERT_NE(copy.Type, &type);
    EXPECT_EQ(copy.Type->ObjectKind, KindParsedType);
    EXPECT_EQ(Text(copy.Type->GetText()), u"Shop.Money");
    EXPECT_EQ(copy.Type->Range().Begin.Line, 4);
    ASSERT_NE(copy.Name, &name);
    EXPECT_EQ(Text(*copy.Name), u"amount");
    // The owner is not taken over, while the modifier, ordinal and range are.
    EXPECT_EQ(copy.Owner, nullptr);
    EXPECT_EQ(copy.Modifier, V::ModifierRef);
    EXPECT_EQ(copy.Ordinal, -1);
    EXPECT_EQ(copy.Range.Begin.Line, 4);

    // A type that is already a class is shared.
    const KScriptLocalVars::KLocalVar resolved{Lex(u"b"), 0, cart, cart, &name, -1, -1};
    KScriptLocalVars::KLocalVar shared = CopyParameter(resolved);
    // Only the name gets a holder this time: the type is Cart itself, which stands in `root`'s
    // list, and a holder would delete it too early.
    std::unique_ptr<UString> sharedName(shared.Name);
    EXPECT_EQ(shared.Type, cart);
}

}  // namespace
