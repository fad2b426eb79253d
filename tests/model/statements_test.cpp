// Statement objects: containers, refusals, and the release of long chains.
#include "ModelTestSupport.h"
#include "support/ThrownText.h"

namespace {

// Gives the statement tests a routine F in the class box, which blocks need at construction, and a
// counter for deleted expressions. Statements are built by hand, filled through AddChild or their
// own members, and then deleted as a tree. The routine is declared after the namespace and the
// class, so it is destroyed before them.
class StatementsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        routine.reset(Routine(box, u"F"));
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
    KScriptClass *box = KScriptClass::ConstructBuiltinReference(u"Box", &root, nullptr);
    std::unique_ptr<KScriptObjRoutine> routine;
    int deletions = 0;
};

TEST_F(StatementsTest, ContainersTakeTheirChildrenAndTheRestRefuse) {
    KScriptObjBlock block(Lex(u"{"), routine.get(), *routine);
    auto *first = new KScriptObjIf(Lex(u"if"));
    auto *then = new KScriptObjBreak(Lex(u"break"));
    // For an if, the child becomes the Then branch; the condition is not a child and is set
    // directly.
    first->AddChild(then);
    first->Condition = std::make_unique<CountedType>(deletions, u"a", KindParsedExp);
    EXPECT_EQ(first->Then.get(), then);
    block.AddChild(first);
    auto *loop = new KScriptObjFor(Lex(u"for"));
    // A for takes its child as Body and leaves Init null.
    loop->AddChild(new KScriptObjContinue(Lex(u"continue")));
    block.AddChild(loop);
    block.AddChild(new CountedType(deletions, u"x()", KindParsedExp));  // an expression statement
    ASSERT_EQ(block.Statements.Count(), 3);
    EXPECT_EQ(block.Statements[1], loop);
    EXPECT_EQ(loop->Init, nullptr);
    EXPECT_EQ(loop->Body->ObjectKind, KindContinue);

    KScriptObjBreak breakStatement(Lex(u"break"));
    KScriptObjReturn returnStatement(Lex(u"return"));
    // Null is passed so that the refusal leaves no child without an owner.
    EXPECT_EQ(ThrownText<EKOverloadRequired>([&] { breakStatement.AddChild(nullptr); }), "Overload required");
    EXPECT_THROW(returnStatement.AddChild(nullptr), EKOverloadRequired);
    EXPECT_EQ(ThrownText<EKUnexpectedExecutionPoint>([&] { breakStatement.GetText(); }), "Unexpected execution point");
    EXPECT_THROW(block.GetText(), EKUnexpectedExecutionPoint);
    KScriptLookup lookup;
    EXPECT_THROW(block.FindName(Lex(u"x"), lookup), EKUnexpectedExecutionPoint);
    // The block still holds both expressions; they go when it leaves its scope.
    EXPECT_EQ(deletions, 0);
}

TEST_F(StatementsTest, ABlockDeletesItsStatementsFromTheLastToTheFirst) {
    std::vector<int> order;
    struct Recorder : KScriptObj {
        Recorder(std::vector<int> &order, int id) : KScriptObj(KindParsedExp), order(order), id(id) {}
        ~Recorder() override { order.push_back(id); }
        std::vector<int> &order;
        int id;
    };
    auto *block = new KScriptObjTry(Lex(u"try"), routine.get(), *routine);
    for (int id = 1; id <= 3; ++id) block->AddChild(new Recorder(order, id));
    // The finally part is a member of the try, not one of its statements, and it is deleted before
    // them: 9, then 3, 2, 1.
    block->Finally = std::make_unique<KScriptObjFinally>(Lex(u"finally"), routine.get(), *routine);
    block->Finally->AddChild(new Recorder(order, 9));
    delete block;
    EXPECT_EQ(order, (std::vector<int>{9, 3, 2, 1}));
}

TEST_F(StatementsTest, LongElseIfAndExceptionChainsAreDeletedWithoutDeepRecursion) {
    // Long enough that a destructor calling itself once per link would be likely to exhaust the
    // stack.
    constexpr int Links = 500000;
    auto *chain = new KScriptObjIf(Lex(u"if"));
    KScriptObjIf *last = chain;
    // Starts at 1 because the first if exists already and gets no condition. That makes 499999
    // conditions, and the expression in the else brings the deletions to 500000.
    for (int i = 1; i < Links; ++i) {
        last->NextCondition = std::make_unique<KScriptObjIf>(Lex(u"if"));
        last = last->NextCondition.get();
        last->Condition = std::make_unique<CountedType>(deletions, u"c", KindParsedExp);
    }
    last->ElsePart = std::make_unique<KScriptObjElse>(Lex(u"else"));
    last->ElsePart->AddChild(new CountedType(deletions, u"e", KindParsedExp));
    delete chain;
    EXPECT_EQ(deletions, Links);

    deletions = 0;
    auto *attempt = new KScriptObjTry(Lex(u"try"), routine.get(), *routine);
    // Points at the empty slot for the next handler, so the first one, held by the try, is added
    // in the same way as those held by another handler.
    std::unique_ptr<KScriptObjException> *link = &attempt->FirstHandler;
    for (int i = 0; i < Links; ++i) {
        *link = std::make_unique<KScriptObjException>(Lex(u"exception"), attempt, *routine);
        (*link)->AddChild(new CountedType(deletions, u"h", KindParsedExp));
        link = &(*link)->NextHandler;
    }
    delete attempt;
    EXPECT_EQ(deletions, Links);
}

}  // namespace
