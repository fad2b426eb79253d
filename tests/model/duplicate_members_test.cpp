// The duplicate-member test of declarations: MessageCannotDeclare and MessagePreviousDeclaration, their places, and the names that
// may repeat.
#include "ModelTestSupport.h"

#include "model/DuplicateMembers.h"
#include "model/ScriptEnum.h"

namespace {

using C = KScriptClass;

// A name is offered to CheckDuplicateMember with a scope and the kind of member it is to become. A
// clash stores two messages and then throws, while a permitted name leaves the list empty. The
// tests give the new name another line than the earlier one, so the line in each stored message
// tells which declaration it points at.
class DuplicateMembersTest : public ModelTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the serials and sets up the tables before
        // a class is created.
        ModelTest::SetUp();
        cart = new KScriptClass(Lex(u"Cart"), &root, false, false);
        root.Members.Add(cart);
        method = Routine(cart, u"count");  // declared on line 1
        C::KRoutineEnvelop entry;
        entry.Routine = method;
        cart->Routines.Add(entry);
    }

    // The stored messages as {kind, text, line of the begin}.
    std::vector<std::tuple<int, std::u16string, int>> Stored() const {
        std::vector<std::tuple<int, std::u16string, int>> stored;
        for (const KStoredMessage &message : messages)
            stored.emplace_back(message.Kind, Text(message.Text), message.Lexeme.Begin.Line);
        return stored;
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
    C *cart = nullptr;
    KScriptObjRoutine *method = nullptr;
};

TEST_F(DuplicateMembersTest, FieldAfterMethodIsReportedAtBothDeclarations) {
    const struct {
        int language;
        const char16_t *error, *info;
    } cases[] = {
        {1, u"Cannot declare field 'count', method is already declared ", u"Previous method name 'count'"},
        {0, u"Нельзя объявить поле 'count', уже существует метод с таким именем", u"Предыдущий метод c именем 'count'"},
    };
    for (const auto &c : cases) {
        // The messages of the previous language would otherwise still be in the list and upset the
        // comparison.
        messages.Clear();
        MessageLanguage = c.language;
        EXPECT_THROW(CheckDuplicateMember(*cart, 49, Lex(u"count", 2), messages), KScriptParseError);
        using Row = std::tuple<int, std::u16string, int>;
        EXPECT_EQ(Stored(), (std::vector<Row>{{0, c.error, 2}, {1, c.info, 1}}));
        EXPECT_EQ(messages[1].Lexeme.Begin.Pointer, method->Range().Begin.Pointer);
    }
}

TEST_F(DuplicateMembersTest, RoutinesShareNamesAndNewNamesPass) {
    // These are the kinds of the three routine lists. A routine may share its name with another
    // one, whichever list it goes to.
    for (int kind : {59, 60, 61}) {
        CheckDuplicateMember(*cart, kind, Lex(u"count", 2), messages);
    }
    // The new name begins with the existing one, so this passes only if whole names are compared.
    CheckDuplicateMember(*cart, 49, Lex(u"counter", 2), messages);
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(DuplicateMembersTest, EnumItemsAndNamespaceMembersAreCheckedInTheirScope) {
    auto *color = new KScriptEnum(Lex(u"Color"), &root, cart);
    root.Members.Add(color);
    color->AddItem(Lex(u"Red", 3), 0);
    EXPECT_THROW(CheckDuplicateMember(*color, 48, Lex(u"Red", 4), messages), KScriptParseError);
    using Row = std::tuple<int, std::u16string, int>;
    EXPECT_EQ(Stored(), (std::vector<Row>{{0, u"Cannot declare enum item 'Red', enum item is already declared ", 4},
                                          {1, u"Previous enum item name 'Red'", 3}}));

    // A built-in class has no position: its companion message has none either.
    messages.Clear();
    KScriptClass::ConstructBuiltin(u"int", &root, nullptr, 4, true, false);
    // The scope is now the namespace, and the two kinds differ: an enum may not take the name of a
    // class.
    EXPECT_THROW(CheckDuplicateMember(root, 29, Lex(u"int", 5), messages), KScriptParseError);
    EXPECT_EQ(Stored(), (std::vector<Row>{{0, u"Cannot declare enum 'int', class is already declared ", 5},
                                          {1, u"Previous class name 'int'", 0}}));
    EXPECT_EQ(messages[1].Lexeme.Begin.Source, -1);
}

}  // namespace
