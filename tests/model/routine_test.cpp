// NewRoutine, parameter and local lookups, parameter-list comparisons and the duplicate-name checks.
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "ModelTestSupport.h"
#include "base/ScriptEngine.h"
#include "model/NameIndex.h"
#include "semantics/CompletionState.h"

namespace {

// Builds the small class tree that the routine tests share and, through Parameters, reduces a
// routine's parameter list to triples that can be compared with expected ones. SetUp runs the base
// fixture first, then makes the builtin class `object` and the ordinary class `box`; the tests use
// box as the scope of routines and object as the root class. The derived fixtures below add a
// routine with a body and then long lists of names, so their SetUp has to run this one before it
// uses box.
class RoutineTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        object = KScriptClass::ConstructBuiltinReference(u"объект", &root, nullptr);
        box = new KScriptClass(Lex(u"Box"), &root, false, false);
        root.Members.Add(box);
    }

    // The routine's parameters as (name, modifier, type) triples.
    static std::vector<std::tuple<std::u16string, int, KScriptObj *>> Parameters(const KScriptObjRoutine &routine) {
        std::vector<std::tuple<std::u16string, int, KScriptObj *>> result;
        for (int i = 0; i < routine.Count(); ++i) {
            const KScriptLocalVars::KLocalVar &entry = routine.At(i);
            EXPECT_EQ(entry.Owner, &routine);
            EXPECT_EQ(entry.Ordinal, -1);
            // A source of -1 marks a range that comes from no token. The helper therefore suits
            // routines that have just implicit parameters: one added with a Lex token carries
            // source 0 and would fail here.
            EXPECT_EQ(entry.Range.Begin.Source, -1);
            result.emplace_back(Text(*entry.Name), entry.Modifier, entry.Type);
        }
        return result;
    }

    KScriptNamespace root{EmptyLexeme, nullptr, UString(u"Root")};
    KScriptClass *object = nullptr;
    KScriptClass *box = nullptr;
    // Raised by the CountedType objects that are given it, when they are deleted. It sits in the
    // base fixture so that it outlives the types held as members of derived fixtures.
    int deletions = 0;
};

TEST_F(RoutineTest, EachDeclarationKindGivesItsClassNameFlagsAndImplicitParameters) {
    // The type lives on the stack, so a routine that deleted its result type would not merely
    // raise the counter but free memory it does not own.
    CountedType resultType(deletions, u"int");
    using P = std::vector<std::tuple<std::u16string, int, KScriptObj *>>;
    using R = KScriptObjRoutine;
    // The implicit entries have a fixed order, result before this. A function with both has its
    // declared parameters from place 2 on, and a procedure with just this has them from place 1.
    const P::value_type result{u"result", KScriptLocalVars::ModifierResult, &resultType};
    auto This = [](KScriptClass *type) { return P::value_type{u"this", KScriptLocalVars::ModifierThis, type}; };
    // One row per declaration: the arguments for NewRoutine first, then what the routine must look
    // like. The flags build on each other: the operator row's 0x0024 contains the 0x0004 of the
    // static rows, and the implicit destructor of Box has 0x0182, that is the 0x0180 of the object
    // class's destructor plus the 0x0002 of the override row.
    struct Case {
        int kind;
        bool withResult;
        KScriptClass *owner;
        int objectKind;
        std::u16string name;
        int flags;
        P parameters;
        // Tells whether the routine's range is that of the token passed in. Implicit constructors
        // and destructors take their name from the class instead, and a cast has no name, so these
        // three kinds carry an empty range.
        bool fromToken;
    } cases[] = {
        {R::DeclarePlain, true, box, KindFunction, u"F", 0x0000, P{result, This(box)}, true},
        {R::DeclareStatic, false, box, KindProcedure, u"F", 0x0004, P{}, true},
        {R::DeclareStatic, true, box, KindFunction, u"F", 0x0004, P{result}, true},
        {R::DeclareVirtual, false, box, KindProcedure, u"F", 0x0001, P{This(box)}, true},
        {R::DeclareOverride, false, box, KindProcedure, u"F", 0x0002, P{This(box)}, true},
        {R::DeclareIndexerAccessor, true, box, KindFunction, u"F", 0x0400, P{result, This(box)}, true},
        {R::DeclareConstructor, false, box, KindProcedure, u"F", 0x0040, P{This(box)}, true},
        {R::DeclareImplicitConstructor, false, box, KindProcedure, u"Box", 0x01C0, P{This(box)}, false},
        {R::DeclareDestructor, false, box, KindProcedure, u"F", 0x0000, P{This(box)}, true},
        {R::DeclareImplicitDestructor, false, box, KindProcedure, u"~Box", 0x0182, P{This(box)}, false},
        {R::DeclareImplicitDestructor, false, object, KindProcedure, u"~объект", 0x0180, P{This(object)}, false},
        {R::DeclareOperator, true, box, KindFunction, u"F", 0x0024, P{result}, true},
        {R::DeclareCast, true, box, KindFunction, u"", 0x0024, P{result}, false},
    };
    for (const Case &c : cases) {
        // The trace shows the kind alone, so the two static rows, and likewise the two implicit
        // destructor rows, are told apart by the values in the failure message.
        SCOPED_TRACE(c.kind);
        std::unique_ptr<KScriptObjRoutine> routine(
            NewRoutine(Lex(u"F", 3), object, c.kind, c.owner, c.withResult ? &resultType : nullptr));
        EXPECT_EQ(routine->ObjectKind, c.objectKind);
        EXPECT_EQ(Text(routine->Name), c.name);
        // An assertion rather than an expectation, because the next line reads entry 0 and must
        // not do so on an empty list.
        ASSERT_EQ(routine->LocaleNames.Count(), 1);
        EXPECT_EQ(Text(routine->LocaleNames[0]), c.name);
        EXPECT_EQ(routine->Flags, c.flags);
        EXPECT_EQ(routine->Scope, c.owner);
        EXPECT_EQ(routine->Range().Begin.Line, c.fromToken ? 3 : 0);
        EXPECT_EQ(routine->Range().Begin.Source, c.fromToken ? 0 : -1);
        EXPECT_EQ(Parameters(*routine), c.parameters);
        // The list is made with the first parameter. A static procedure has none, so its List
        // stays null, and code that reads List directly has to allow for that.
        EXPECT_EQ(routine->List == nullptr, c.parameters.empty());
        // The number the first block of the routine will take, so block numbers start at 1.
        EXPECT_EQ(routine->NextBlockNumber, 1);
        EXPECT_EQ(routine->NativeMarker, 0);
        EXPECT_EQ(routine->Body, nullptr);
        EXPECT_EQ(routine->Locals.List, nullptr);
    }
    EXPECT_EQ(deletions, 0);  // a routine never deletes its types
}

TEST_F(RoutineTest, TheEngineGivesTheObjectClassAndThisFollowsTheLanguage) {
    KScriptEngine engine;
    KCompletionState completion;
    engine.Completion = &completion;
    engine.Diagnostics = &messages;
    // This overload takes no object class argument. It uses the one stored here, which the
    // destructor flags below confirm: 0x0180, without the 0x0002 an implicit destructor has in
    // other classes.
    engine.ClassObject = object;
    const KScriptLexeme draw = Lex(u"Draw", 5);
    // Language 0 is Russian and 1 is English. The variable is global and is read while the routine
    // is being built, so it has to be set before each NewRoutine call.
    MessageLanguage = 0;
    using R = KScriptObjRoutine;
    std::unique_ptr<KScriptObjRoutine> russian(NewRoutine(&engine, draw, R::DeclarePlain, box, nullptr));
    MessageLanguage = 1;
    std::unique_ptr<KScriptObjRoutine> english(NewRoutine(&engine, draw, R::DeclarePlain, box, nullptr));
    std::unique_ptr<KScriptObjRoutine> objectDestructor(
        NewRoutine(&engine, draw, R::DeclareImplicitDestructor, object, nullptr));
    EXPECT_EQ(Text(russian->Name), u"Draw");
    EXPECT_EQ(russian->Range().Begin.Line, 5);
    // The name was fixed at creation: the language has been 1 since the second routine was made,
    // yet this one still bears the Russian name. Entry 0 is this, as no result type was given.
    EXPECT_EQ(Text(*russian->At(0).Name), u"контекст");
    EXPECT_EQ(Text(*english->At(0).Name), u"this");
    EXPECT_EQ(objectDestructor->Flags, 0x0180);
    // Sequence grows with creation, so it orders routines even when, as here, they share one token
    // and one scope.
    EXPECT_LT(russian->Sequence, english->Sequence);
    // RowHide is not one of the declaration kinds, and such a value is refused with an exception
    // instead of giving a routine with default flags.
    EXPECT_THROW(NewRoutine(&engine, draw, keyword_rows::RowHide, box, nullptr), EKUnexpectedExecutionPoint);
}

TEST_F(RoutineTest, ParametersAreFoundByExactName) {
    std::unique_ptr<KScriptObjRoutine> routine(Routine(box, u"F"));
    AddParameter(*routine, Lex(u"ab"));
    KScriptLookup lookup;
    // A leftover value, there to show that a hit overwrites Index. It becomes 0, not the
    // parameter's place in the list, which is 1 here; the entry itself is reached through Found.
    lookup.Index = 9;
    EXPECT_TRUE(routine->FindName(Lex(u"ab"), lookup));
    EXPECT_EQ(lookup.Kind, KindLocal);
    EXPECT_EQ(lookup.Index, 0);
    EXPECT_EQ(lookup.Found, &routine->At(1));
    EXPECT_TRUE(routine->FindName(Lex(u"this"), lookup));
    EXPECT_EQ(lookup.Found, &routine->At(0));
    // A prefix, a longer name and another letter case: names match in full and by case. Each miss
    // also has to wipe the hit left in the record by the lookup before it.
    for (const char16_t *miss : {u"a", u"abc", u"AB"}) {
        EXPECT_FALSE(routine->FindName(Lex(miss), lookup));
        EXPECT_EQ(lookup.Kind, KindNone);
        EXPECT_EQ(lookup.Found, nullptr);
    }
    std::unique_ptr<KScriptObjRoutine> none(Routine(box, u"S", KScriptObjRoutine::DeclareStatic));
    // A value that is neither null nor a parameter, so that a record left untouched can be told
    // from one that was reset.
    lookup.Found = box;
    EXPECT_FALSE(none->FindName(Lex(u"ab"), lookup));
    EXPECT_EQ(lookup.Found, box);  // a routine without parameters leaves the record alone
}

TEST_F(RoutineTest, ParameterListsCompareDeclaredTypesAndModifiers) {
    int unused = 0;
    CountedType intType(unused, u"int");
    CountedType stringType(unused, u"string");
    // Kind 23 gives a routine without an implicit this and kind -1 one with it, which is why the
    // same declared parameter lies at place 0 in plainInt and at place 1 in methodInt.
    auto make = [this](int kind, KScriptObj *result) {
        return std::unique_ptr<KScriptObjRoutine>(Routine(box, u"F", kind, result));
    };

    auto refInt = make(23, nullptr);
    // The modifier 37 is the one thing that sets refInt apart from plainInt; the parameter's name
    // and type are the same.
    AddParameter(*refInt, Lex(u"a"), &intType, 37);
    auto plainInt = make(23, nullptr);
    AddParameter(*plainInt, Lex(u"a"), &intType);
    auto plainString = make(23, nullptr);
    AddParameter(*plainString, Lex(u"b"), &stringType);
    auto instanceProc = make(-1, nullptr);
    auto instanceFunc = make(-1, &intType);
    auto staticProc = make(23, nullptr);
    auto staticFunc = make(23, &intType);
    auto methodInt = make(-1, nullptr);
    AddParameter(*methodInt, Lex(u"c"), &intType);
    auto twoInts = make(23, nullptr);
    AddParameter(*twoInts, Lex(u"a"), &intType);
    AddParameter(*twoInts, Lex(u"b"), &intType);

    // The implicit result and this do not count: instanceProc equals instanceFunc, and methodInt
    // equals plainInt. The exception is a routine with no list at all. staticProc has none, so it
    // equals itself but not staticFunc, whose list holds just a result. The unequal pairs that
    // could depend on order are asked both ways round.
    struct Case {
        KScriptObjRoutine *a, *b;
        bool same;
    } cases[] = {{refInt.get(), plainInt.get(), false},       {plainInt.get(), plainInt.get(), true},
                 {plainInt.get(), plainString.get(), false},  {instanceProc.get(), instanceFunc.get(), true},
                 {staticProc.get(), staticFunc.get(), false}, {staticFunc.get(), staticProc.get(), false},
                 {staticProc.get(), staticProc.get(), true},  {methodInt.get(), plainInt.get(), true},
                 {plainInt.get(), twoInts.get(), false},      {twoInts.get(), plainInt.get(), false}};
    for (const Case &c : cases) {
        // The trace is the row's place in the table, counted from 0.
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(IsSameParameterList(*c.a, *c.b), c.same);
    }
    // The signature adds the name to the parameter comparison, and an instance method still
    // matches a static one. The otherName routine below has the same parameter as plainInt and
    // fails by its name alone.
    EXPECT_TRUE(IsSameRoutineSignature(*methodInt, *plainInt));
    auto otherName = std::unique_ptr<KScriptObjRoutine>(Routine(box, u"G", KScriptObjRoutine::DeclareStatic));
    AddParameter(*otherName, Lex(u"a"), &intType);
    EXPECT_FALSE(IsSameRoutineSignature(*otherName, *plainInt));

    KScriptLocalVars::KLocalVar *inA = nullptr, *inB = nullptr;
    // Both routines declare one int, but the modifiers differ. The search pairs declared
    // parameters by their order among the declared ones, so place 0 of refInt is matched with
    // place 1 of methodInt, past its this, and the two entries are handed back through the
    // pointers.
    EXPECT_TRUE(FindModifierDifference(*refInt, *methodInt, &inA, &inB));
    EXPECT_EQ(inA, &refInt->At(0));
    EXPECT_EQ(inB, &methodInt->At(1));
    EXPECT_FALSE(FindModifierDifference(*plainInt, *methodInt, &inA, &inB));
    // With no declared parameter on one side there is nothing to pair, so no difference is found.
    EXPECT_FALSE(FindModifierDifference(*staticProc, *methodInt, &inA, &inB));
    // Lists of different lengths (an indexer's write accessor against a read accessor) compare the
    // entries both have.
    EXPECT_FALSE(FindModifierDifference(*twoInts, *plainInt, &inA, &inB));
}

// Gives each test a function F in box with an outer block, and Declare, which takes a name through
// the same steps as the parser. The tests add nested blocks with Block, declare names in them and
// compare Stored with the expected messages. Locals of all blocks go into the routine's one list,
// where an entry's Owner tells its block.
class LocalsTest : public RoutineTest {
protected:
    void SetUp() override {
        RoutineTest::SetUp();
        // The parameters are result at place 0 and this at place 1; both names are therefore taken
        // for locals as well.
        routine.reset(Routine(box, u"F", KScriptObjRoutine::DeclarePlain, &resultType));
        body = new KScriptObjBlock(Lex(u"{"), routine.get(), *routine);
        routine->Body = body;
    }

    // A block in `scope` of the routine, handed to the scope as a statement.
    KScriptObjBlock *Block(KScriptObjBlock *scope) {
        // The constructor takes the next block number from the routine, so the order of these
        // calls decides the numbering. AddChild then hands the block over to its scope, which
        // deletes it with its other statements.
        auto *block = new KScriptObjBlock(Lex(u"{"), scope, *routine);
        scope->AddChild(block);
        return block;
    }

    // Declares a local as the expression parser does, with its checks.
    KScriptLocalVars::KLocalVar *Declare(KScriptObjBlock *block, const KScriptLexeme &name) {
        // The order matters: the block is prepared before the entry is added, and the check runs
        // with the entry already in the list, so it has to tell the new entry from an earlier one
        // of that name. On a clash it stores two messages and throws KScriptParseError, and
        // Declare does not return.
        PrepareBlockForLocal(*block);
        KScriptLocalVars::KLocalVar *entry = AddLocalVariable(routine->Locals, nullptr, name, block);
        CheckLocalDeclaration(*block, entry, messages);
        return entry;
    }

    // The stored messages as (kind, text, line, source) tuples.
    std::vector<std::tuple<int, std::u16string, int, int>> Stored() {
        // A clash shows up as two tuples in a row: kind 0 at the new declaration, then kind 1 at
        // the earlier one.
        std::vector<std::tuple<int, std::u16string, int, int>> result;
        for (const KStoredMessage &message : messages)
            result.emplace_back(message.Kind, Text(message.Text), message.Lexeme.Begin.Line,
                                message.Lexeme.Begin.Source);
        return result;
    }

    CountedType resultType{deletions, u"int"};
    std::unique_ptr<KScriptObjRoutine> routine;
    KScriptObjBlock *body = nullptr;
};

TEST_F(LocalsTest, BlocksNumberInCreationOrderAndLocalsAcrossBlocksNumberInDeclarationOrder) {
    KScriptObjBlock *inner = Block(body);
    KScriptObjBlock *sibling = Block(body);
    EXPECT_EQ(body->BlockNumber, 1);
    EXPECT_EQ(inner->BlockNumber, 2);
    EXPECT_EQ(sibling->BlockNumber, 3);
    EXPECT_EQ(routine->NextBlockNumber, 4);

    KScriptLookup lookup;
    EXPECT_FALSE(body->FindLocal(Lex(u"x"), nullptr, lookup));  // no local-variable list yet
    EXPECT_EQ(lookup.Kind, KindNone);

    Declare(body, Lex(u"x"));
    // Declared between two locals of the body, so the body's entries are at 0 and 2 with this one
    // at 1. FirstLocal and LocalCount thus do not describe an unbroken run, and code that walks a
    // block's locals has to check each entry's Owner.
    Declare(inner, Lex(u"y"));
    Declare(body, Lex(u"z"));
    ASSERT_EQ(routine->Locals.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(routine->Locals.At(i).Ordinal, i);
    EXPECT_EQ(body->FirstLocal, 0);
    EXPECT_EQ(body->LocalCount, 2);
    EXPECT_EQ(inner->FirstLocal, 1);

    EXPECT_TRUE(body->FindLocal(Lex(u"z"), nullptr, lookup));
    EXPECT_EQ(lookup.Kind, KindLocal);
    // Index is 0 for a local too, although z is entry 2 of the list.
    EXPECT_EQ(lookup.Index, 0);
    EXPECT_EQ(lookup.Found, &routine->Locals.At(2));
    EXPECT_FALSE(body->FindLocal(Lex(u"y"), nullptr, lookup));  // the inner block's
    // The second argument names the routine whose list is searched; null means the block's own
    // routine. Here both are the same.
    EXPECT_TRUE(inner->FindLocal(Lex(u"y"), routine.get(), lookup));
    EXPECT_EQ(lookup.Found, &routine->Locals.At(1));
    // FindLocal looks in one block and does not climb to the enclosing ones, so the body's x is
    // not found from here.
    EXPECT_FALSE(sibling->FindLocal(Lex(u"x"), nullptr, lookup));  // a block without locals
    EXPECT_EQ(lookup.Kind, KindNone);
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(LocalsTest, SiblingBlocksAndAnOuterLocalAfterAClosedInnerBlockMayRepeatAName) {
    // The check climbs from the declaring block outwards. It does not look into sibling blocks,
    // nor down into inner blocks, so the body's own x in the third call meets no earlier one.
    Declare(Block(body), Lex(u"x"));
    Declare(Block(body), Lex(u"x"));
    Declare(body, Lex(u"x"));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(LocalsTest, ALocalRepeatedInANestedBlockIsReportedAtBothDeclarations) {
    Declare(body, Lex(u"x", 2));
    // Two levels down, so the check has to climb past a block without locals before it reaches the
    // body's x.
    KScriptObjBlock *inner = Block(Block(body));
    EXPECT_THROW(Declare(inner, Lex(u"x", 4)), KScriptParseError);
    using M = std::vector<std::tuple<int, std::u16string, int, int>>;
    EXPECT_EQ(Stored(),
              (M{{0, u"The variable name 'x' is already declared", 4, 0}, {1, u"Previous variable name 'x'", 2, 0}}));
}

TEST_F(LocalsTest, ALocalNamedLikeAParameterIsReportedAtTheParameterEvenAnImplicitOne) {
    EXPECT_THROW(Declare(body, Lex(u"result", 6)), KScriptParseError);
    using M = std::vector<std::tuple<int, std::u16string, int, int>>;
    EXPECT_EQ(Stored(), (M{{0, u"Parameter name 'result' is already declared", 6, 0},
                           {1, u"Previous параметр name 'result'", 0, -1}}));
}

TEST_F(LocalsTest, ADeclaredParameterRepeatingAnEarlierOneIsReportedInEitherLanguage) {
    // The parameter is added first and checked afterwards, so the check must not take the new
    // entry for its own duplicate: this first a passes.
    CheckDuplicateParameter(*routine, AddParameter(*routine, Lex(u"a", 2)), messages);
    EXPECT_THROW(CheckDuplicateParameter(*routine, AddParameter(*routine, Lex(u"a", 3)), messages), KScriptParseError);
    using M = std::vector<std::tuple<int, std::u16string, int, int>>;
    EXPECT_EQ(Stored(),
              (M{{0, u"Parameter name 'a' is already declared", 3, 0}, {1, u"Previous параметр name 'a'", 2, 0}}));

    // Drops the English messages so that the comparison below sees just the Russian ones.
    messages.Clear();
    MessageLanguage = 0;
    EXPECT_THROW(CheckDuplicateParameter(*routine, AddParameter(*routine, Lex(u"a", 4)), messages), KScriptParseError);
    Declare(body, Lex(u"v", 5));
    EXPECT_THROW(Declare(Block(body), Lex(u"v", 7)), KScriptParseError);
    // MessagePreviousDeclaration keeps the Latin "c" of its table text.
    EXPECT_EQ(Stored(), (M{{0, u"Параметр с именем 'a' уже объявлен", 4, 0},
                           {1, u"Предыдущий параметр c именем 'a'", 2, 0},
                           {0, u"Переменная с именем 'v' уже объявлена", 7, 0},
                           {1, u"Предыдущая переменная с именем 'v'", 5, 0}}));
}

// Long lists answer from their indexes, exactly as the walk over the list does. The body declares
// v0 .. v19; 30 sibling blocks each declare i and w, the last one a nested block with j; then the
// body declares i after the closed blocks.
class LongLocalsTest : public LocalsTest {
protected:
    static std::u16string Numbered(char16_t letter, int i) {
        std::u16string text(1, letter);
        for (char digit : std::to_string(i)) text += char16_t(digit);
        return text;
    }
    const KScriptLexeme &Name(const std::u16string &text, int line) {
        // A lexeme points into the characters it was made from, so each text is kept for the life
        // of the fixture. The deques matter: push_back leaves existing elements where they are,
        // while a growing vector would move short strings together with their characters and break
        // both the lexemes and the references returned here.
        texts.push_back(text);
        ranges.push_back(Lex(texts.back().c_str(), line));
        return ranges.back();
    }
    // The first local of `block` named `text` in `list`, read from its first local on.
    static const KScriptLocalVars::KLocalVar *Walk(const KScriptObjBlock &block, const KScriptLocalVars &list,
                                                   const std::u16string &text) {
        // The plain answer the indexed lookups are measured against: the earliest entry with the
        // right owner and name. A block without locals is left out by its count, so its FirstLocal
        // is not relied on.
        for (int i = block.FirstLocal; block.LocalCount != 0 && i < list.Count(); ++i)
            if (list.At(i).Owner == &block && Text(*list.At(i).Name) == text) return &list.At(i);
        return nullptr;
    }

    std::deque<std::u16string> texts;
    std::deque<KScriptLexeme> ranges;
};

TEST_F(LongLocalsTest, EveryBlockFindsItsOwnFirstLocalAndDuplicatesNameTheEarlierOne) {
    // The places that follow from here: v0 to v19 at 0 to 19, the thirty pairs of i and w at 20 to
    // 79, j at 80 and the body's late i at 81, 82 entries in all.
    for (int i = 0; i < 20; ++i) Declare(body, Name(Numbered(u'v', i), 10 + i));
    std::vector<KScriptObjBlock *> blocks{body};
    for (int k = 0; k < 30; ++k) {
        blocks.push_back(Block(body));
        Declare(blocks.back(), Name(u"i", 100 + k));
        Declare(blocks.back(), Name(u"w", 100 + k));
    }
    // Nested in the last sibling block, so it shares no scope with the other twenty-nine except
    // the body.
    blocks.push_back(Block(blocks.back()));
    Declare(blocks.back(), Name(u"j", 200));
    Declare(body, Name(u"i", 300));
    EXPECT_EQ(messages.Count(), 0);

    // The same entries, copied as a generic instance's routine holds them.
    std::unique_ptr<KScriptObjRoutine> copy(Routine(box, u"F", KScriptObjRoutine::DeclarePlain, &resultType));
    copy->Locals.List = std::make_unique<KScriptLocalVars::KLocalVars>(false);
    // The copied entries still name the original routine's blocks as their owners, which is why
    // the same blocks can be asked about the copy when it is passed to FindLocal.
    copy->Locals.List->AppendList(*routine->Locals.List);

    const std::u16string asked[] = {u"v0", u"v7", u"v19", u"i", u"w", u"j", u"v20", u""};
    for (KScriptObjBlock *block : blocks)
        for (const std::u16string &text : asked) {
            SCOPED_TRACE(Utf8Text(UString(text.c_str())) + " in block " + std::to_string(block->BlockNumber));
            KScriptLookup lookup;
            const KScriptLexeme &name = Name(text, 1);
            // Pointers are compared, so the lookup has to give the very entry the walk finds, not
            // another one of the same name: i exists in thirty-one blocks. A miss counts as null
            // on both sides.
            EXPECT_EQ(block->FindLocal(name, nullptr, lookup) ? lookup.Found : nullptr,
                      Walk(*block, routine->Locals, text));
            EXPECT_EQ(block->FindLocal(name, copy.get(), lookup) ? lookup.Found : nullptr,
                      Walk(*block, copy->Locals, text));
        }
    // The walk over a block's locals visits exactly the entries it owns, in list order.
    for (KScriptObjBlock *block : blocks) {
        std::vector<const KScriptLocalVars::KLocalVar *> walked, owned;
        BlockLocalCursor cursor;
        // FirstBlockLocal sets up the cursor and returns false for a block without locals;
        // Variable is read just after a call that returned true.
        for (bool more = FirstBlockLocal(cursor, block, copy.get()); more; more = NextBlockLocal(cursor))
            walked.push_back(cursor.Variable);
        for (int i = 0; i < copy->Locals.Count(); ++i)
            if (copy->Locals.At(i).Owner == block) owned.push_back(&copy->Locals.At(i));
        EXPECT_EQ(walked, owned) << "block " << block->BlockNumber;
    }
    // Asked by name alone, the list answers the first i of all (the first sibling block's), and the
    // first from any place on: the body's after the blocks'.
    EXPECT_EQ(routine->Locals.FirstNamedAtOrAfter(u"i", 0), 20);
    // The last sibling block's i is at 78, so a search from 79 passes w and j and reaches the
    // body's at 81. From 82, one past the last entry, there is none.
    EXPECT_EQ(routine->Locals.FirstNamedAtOrAfter(u"i", 79), 81);
    EXPECT_EQ(routine->Locals.FirstNamedAtOrAfter(u"i", 82), -1);

    EXPECT_THROW(Declare(Block(blocks[5]), Name(u"v7", 400)), KScriptParseError);
    using M = std::vector<std::tuple<int, std::u16string, int, int>>;
    EXPECT_EQ(Stored(), (M{{0, u"The variable name 'v7' is already declared", 400, 0},
                           {1, u"Previous variable name 'v7'", 17, 0}}));
}

// One name index answers a list asked by name alone (as a parameter list is) and by block (as a
// local-variable list is) in turn: every entry is filed once, however the lookups alternate.
TEST_F(LongLocalsTest, AListAskedByNameAndByBlockInTurnFilesEachEntryOnce) {
    KScriptObjBlock *inner = Block(body);
    // Each fourth name goes to the inner block, v3, v7 and so on to v39. The place in the list
    // stays equal to the number in the name, which makes the expected entry simply At(n).
    for (int i = 0; i < 40; ++i) Declare(i % 4 == 3 ? inner : body, Name(Numbered(u'v', i), 10 + i));
    const KScriptLocalVars &locals = routine->Locals;
    for (int round = 0; round < 20; ++round) {
        // Steps of 7 modulo 41 make the lookups jump about the list: v0, v7, v14 up to v35, then
        // v1, v8 and on.
        const std::u16string text = Numbered(u'v', (round * 7) % 41);
        const int expected = text == u"v40" ? -1 : (round * 7) % 41;
        const KScriptLocalVars::KLocalVar *byName = FindLocalVarByName(locals, UString(text.c_str()), 0, 40);
        EXPECT_EQ(byName, expected < 0 ? nullptr : &locals.At(expected)) << round;
        // Asked of both blocks, though a name belongs to one of them: the other has to miss, even
        // with the name just found by the search that ignores blocks.
        for (KScriptObjBlock *block : {body, inner}) {
            KScriptLookup lookup;
            EXPECT_EQ(block->FindLocal(Name(text, 1), nullptr, lookup) ? lookup.Found : nullptr,
                      Walk(*block, locals, text))
                << round;
        }
    }
    // Asserted because the next two lines go through the pointer.
    ASSERT_NE(locals.NameIndex(), nullptr);
    EXPECT_EQ(locals.NameIndex()->Covered(), 40);
    // Filings counts the work done, not the entries present. Were the index rebuilt at each change
    // between the two ways of asking, Covered would still be 40 but this number would be higher.
    EXPECT_EQ(locals.NameIndex()->Filings(), 40u);
}

// A holder whose list is put in the place of the one its index filed answers from the new list,
// whose entries bear other names at the same places: whether the new list lies where the old one
// lay (as an allocator may place it) or elsewhere.
TEST_F(LongLocalsTest, AListPutInThePlaceOfAnotherIsFiledAfreshWhereverItLies) {
    using Locals = KScriptLocalVars::KLocalVars;
    // The first way destroys the list and builds an empty one in the same storage, so the holder's
    // pointer does not change and an address alone cannot show that the list is new. The second
    // way makes the new list while the old one exists, which guarantees a different address.
    const std::pair<const char *, std::function<void(std::unique_ptr<Locals> &)>> replacements[] = {
        {"where the old list lay",
         [](std::unique_ptr<Locals> &list) {
             std::destroy_at(list.get());
             std::construct_at(list.get(), true);
         }},
        {"elsewhere",
         [](std::unique_ptr<Locals> &list) {
             auto made = std::make_unique<Locals>(true);  // made while the old one still lies there
             list = std::move(made);
         }},
    };
    for (const auto &[where, replace] : replacements) {
        SCOPED_TRACE(where);
        KScriptLocalVars holder;
        const auto fill = [&](char16_t letter) {
            for (int i = 0; i < 40; ++i) AddLocalVariable(holder, nullptr, Name(Numbered(letter, i), i), nullptr);
        };
        const auto found = [&](char16_t letter, int i) {
            return FindLocalVarByName(holder, UString(Numbered(letter, i).c_str()), 0, holder.Count());
        };
        fill(u'a');
        // Besides checking the first list, this lookup puts the index to use before the list is
        // replaced, so that there are old answers which could wrongly survive.
        ASSERT_EQ(found(u'a', 5), &holder.At(5));
        replace(holder.List);
        // Again 40 entries, so the number of entries does not give the change away either.
        fill(u'b');
        EXPECT_EQ(found(u'b', 5), &holder.At(5));
        // An index still holding the old names would answer here with an entry that now bears
        // another name, or with one that no longer exists.
        EXPECT_EQ(found(u'a', 5), nullptr);
    }
}

TEST_F(LongLocalsTest, ALongParameterListFindsAndReportsTheFirstParameterOfAName) {
    for (int i = 0; i < 20; ++i)
        CheckDuplicateParameter(*routine, AddParameter(*routine, Name(Numbered(u'p', i), 10 + i)), messages);
    KScriptLookup lookup;
    ASSERT_TRUE(routine->FindName(Name(u"p12", 1), lookup));
    EXPECT_EQ(lookup.Found, &routine->At(14));  // after result and this
    EXPECT_FALSE(routine->FindName(Name(u"p20", 1), lookup));
    ASSERT_TRUE(routine->FindName(Name(u"this", 1), lookup));
    EXPECT_EQ(lookup.Found, &routine->At(1));

    EXPECT_THROW(Declare(body, Name(u"p17", 50)), KScriptParseError);
    EXPECT_THROW(CheckDuplicateParameter(*routine, AddParameter(*routine, Name(u"p4", 60)), messages),
                 KScriptParseError);
    using M = std::vector<std::tuple<int, std::u16string, int, int>>;
    EXPECT_EQ(Stored(), (M{{0, u"Parameter name 'p17' is already declared", 50, 0},
                           {1, u"Previous параметр name 'p17'", 27, 0},
                           {0, u"Parameter name 'p4' is already declared", 60, 0},
                           {1, u"Previous параметр name 'p4'", 14, 0}}));
}

TEST_F(RoutineTest, ReleasingParsedTypesDeletesOnlyParsedOnes) {
    int released = 0;
    // The types in this test are made with new and have no other owner, so what
    // ReleaseRoutineParsedTypes does not delete would show as a count below 4.
    std::unique_ptr<KScriptObjRoutine> routine(
        Routine(box, u"F", KScriptObjRoutine::DeclarePlain, new CountedType(released)));
    AddParameter(*routine, Lex(u"a"), new CountedType(released));
    AddParameter(*routine, Lex(u"b"), new CountedType(released, u"E", KindParsedExp));
    AddParameter(*routine, Lex(u"c"), box);
    // Declared after the routine, so it is destroyed before the routine it refers to.
    KScriptObjBlock body(Lex(u"{"), routine.get(), *routine);
    PrepareBlockForLocal(body);
    AddLocalVariable(routine->Locals, new CountedType(released), Lex(u"d"), &body);
    ReleaseRoutineParsedTypes(box, routine.get());
    EXPECT_EQ(released, 4);  // the result, a, b and d; this and c hold classes
    {
        // The holder releases the parsed types of its entries itself when its scope ends, without
        // a call to ReleaseRoutineParsedTypes; that takes the count from 4 to 5.
        KScriptObjRoutineParametersAuto holder;
        KScriptLocalVars::KLocalVar entry{Lex(u"i"), 0, new CountedType(released), nullptr, new UString(u"i"), -1, -1};
        holder.Ensure().Add(entry);
    }
    EXPECT_EQ(released, 5);
}

}  // namespace
