// Routine assembly over classes made by pass 1: the frame of locals, constructor prologues with
// their parents and rows, destructor prologues, finalisation and epilogues, the messages about
// missing parent default constructors, and the machine's entries of the exceptions it raises.
// Statement bodies are compiled elsewhere: routines are assembled here with their bodies set aside.
#include <gtest/gtest.h>

#include <vector>

#include "CodegenTestSupport.h"
#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "codegen/code/CodegenState.h"
#include "codegen/routines/RoutineAssembly.h"
#include "support/UText.h"

namespace {

using Op = KVMOp;

KInstruction I(Op op) { return KInstruction(op); }
// The offset counts bytes from the start of the instruction, and the place differs by opcode: the
// operand of Call sits at 4, that of E_SL_Remove at 1.
KInstruction I(Op op, uint32_t offset, int64_t value) { return KInstruction(op).Set(offset, value); }
KInstruction I(Op op, uint32_t offset, int64_t value, uint32_t offset2, int64_t value2) {
    return KInstruction(op).Set(offset, value).Set(offset2, value2);
}

// Gives expected code as hex, two characters for each byte, so pieces can be joined with + and
// compared with what Assemble returns. A lone Return is 2 characters, which is why the tests add 2
// to a size to step over it.
std::string Code(std::initializer_list<KInstruction> instructions) {
    KBytecode code;
    for (const KInstruction &instruction : instructions) AppendInstruction(code, nullptr, instruction);
    return Hex(code);
}

// Row instructions name a record by its index in the link targets. Looking the index up keeps the
// expectations free of the order in which records and routines were entered.
int32_t RowIndex(KScriptEngine &engine, KScriptClass *type, int record = 0) {
    return engine.Codegen->LinkTargets.Rttis.IndexOf(&type->Rttis[record]);
}
int32_t RoutineIndex(KScriptEngine &engine, KScriptObjRoutine *routine) {
    return engine.Codegen->LinkTargets.Routines.IndexOf(routine);
}

// The rows of every part of `type` for the object in frame slot `self`.
std::string RowsOf(KScriptEngine &engine, KScriptClass *type, int32_t self = -12) {
    // Record 0 has an instruction without a part offset; the records after it also carry the
    // offset of their part, at byte 12.
    std::string text = Code({I(Op::AssemblyOffRtti_Init_BPOffDrfObj, 4, RowIndex(engine, type), 8, self)});
    // PartOffsetPlus4 is 4 more than the part's place in the object, hence the subtraction: a
    // stored 12 means a part at byte 8. The instructions must follow the order of the records.
    for (int i = 1; i < type->Rttis.Count(); ++i)
        text += Code({KInstruction(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj)
                          .Set(4, RowIndex(engine, type, i))
                          .Set(8, self)
                          .Set(12, type->Rttis[i].PartOffsetPlus4 - 4)});
    return text;
}

// Finds the constructor that `type` itself declares, written or implicit, with the given number of
// source parameters. Entries whose declaring class is another one are passed over, and the
// implicit parameters are taken off the count before comparing, so 0 means the default
// constructor.
KScriptObjRoutine *OwnConstructor(KScriptClass *type, int parameters = 0) {
    for (const KScriptClass::KRoutineEnvelop &entry : type->Routines)
        if (entry.DeclaringClass() == type && (entry.Routine->Flags & KScriptObjRoutine::FlagConstructor) != 0 &&
            entry.Routine->Count() - ImplicitParameterCount(*entry.Routine) == parameters)
            return entry.Routine;
    ADD_FAILURE() << "no constructor";
    // ADD_FAILURE alone would let the function run on without a result; the throw means that
    // callers never have to test for null.
    throw EKUnexpectedExecutionPoint();
}

// The routine's code as hex; its body is set aside unless `withBody`.
std::string Assemble(KScriptEngine &engine, KScriptObjRoutine *routine, bool withBody = false) {
    KBytecode &code = engine.Codegen->Assembly.AssemblyCode;
    // Assembly appends to one shared buffer, so the end before the call marks where this routine
    // begins. Only the code from here on is returned, and a routine may be assembled again: it
    // then gets a new CodePosition.
    const int32_t start = code.End();
    KScriptObjBlock *body = routine->Body;
    // With a null Body the assembly emits just what surrounds the statements. The pointer has to
    // be put back on both ways out, or a later assembly of the same routine would find its body
    // gone.
    if (!withBody) routine->Body = nullptr;
    try {
        AssembleRoutine(&engine, routine, routine->Owner());
    } catch (...) {
        routine->Body = body;
        // The error is passed on after the restore because Reported relies on catching it.
        throw;
    }
    routine->Body = body;
    EXPECT_EQ(routine->CodePosition, start);
    return Hex(code, start);
}

// The messages an assembly reports, as "line:column text" lines; they are forgotten again.
std::u16string Reported(KScriptEngine &engine, KScriptObjRoutine *routine, bool withBody) {
    KDiagnostics &messages = *engine.Diagnostics;
    // Messages that were there before stay out of the result and survive the Truncate below, which
    // cuts back to this count.
    const int before = messages.Count();
    try {
        Assemble(engine, routine, withBody);
        // Reached only when Assemble returned normally; a reported error leaves by
        // KScriptParseError before this line.
        ADD_FAILURE() << "nothing reported";
    } catch (const KScriptParseError &) {}
    std::u16string text;
    for (int i = before; i < messages.Count(); ++i) {
        const KScriptLexeme &at = messages[i].Lexeme;
        const std::string place = std::to_string(at.Begin.Line) + ":" + std::to_string(at.Begin.Column) + " ";
        text += std::u16string(place.begin(), place.end()) + Text(messages[i].Text) + u"\n";
    }
    messages.Truncate(before);
    // Top() is -1 when the pool holds no works, so this checks that a failed assembly left none
    // behind.
    EXPECT_EQ(engine.Codegen->WorksPool.Top(), -1);
    return text;
}

using RoutineAssemblyTest = CompiledClassesTest;

TEST_F(RoutineAssemblyTest, LocalsAreReservedAndRemovedAroundTheBody) {
    WithClasses("class T { public P() { } public int F() { int a; byte b; } }", [](KScriptEngine &engine) {
        KScriptClass *t = FindClass(engine, u"T");
        EXPECT_EQ(Assemble(engine, FindRoutine(t, u"P")), Code({I(Op::Return)}));
        // The int and the byte take 6 bytes of frame together, and the same 6 goes into PushNulls
        // and Remove. If the two differed, the stack would be off when Return runs.
        EXPECT_EQ(Assemble(engine, FindRoutine(t, u"F")),
                  Code({I(Op::PushNulls, 4, 6), I(Op::Remove, 4, 6), I(Op::Return)}));
        // P was assembled first and is a single Return of one byte at position 0, so F starts at
        // 1.
        EXPECT_EQ(FindRoutine(t, u"F")->CodePosition, 1);
    });
}

TEST_F(RoutineAssemblyTest, AnImplicitRoutineIsNamedInTheDebugPointOfItsFirstInstruction) {
    WithClasses("class T { }", [](KScriptEngine &engine) {
        KScriptObjRoutine *constructor = OwnConstructor(FindClass(engine, u"T"));
        // This first run is made without hooks to get the reference code: the second run must give
        // the same bytes, which shows that debug points are kept beside the code and not in it.
        const std::string plain = Assemble(engine, constructor);
        engine.Codegen->InstallDebugHooks(true);
        // The constructor now exists twice in the buffer. The one debug point must belong to the
        // second copy, the one assembled while the hooks were installed.
        const int32_t start = engine.Codegen->Assembly.AssemblyCode.End();
        EXPECT_EQ(Assemble(engine, constructor), plain);
        engine.Codegen->InstallDebugHooks(false);
        const KBytecode::KDebugPoints &points = engine.Codegen->Assembly.AssemblyCode.DebugPoints;
        ASSERT_EQ(points.Count(), 1);
        EXPECT_EQ(points[0].Position, start);
        // The pinned name survives the unpinned step that no instruction took.
        const KMemStorage &blob = engine.Codegen->DebugShared.Blob;
        const std::string bytes(reinterpret_cast<const char *>(blob.Block()), blob.Size());
        // The blob holds text as 16-bit units with the low byte first, so the searched text is
        // laid out the same way and looked for as plain bytes.
        auto utf16 = [](const std::u16string &text) {
            std::string out;
            for (char16_t unit : text) out += {char(unit & 0xFF), char(unit >> 8)};
            return out;
        };
        EXPECT_NE(bytes.find(utf16(u"T() /* implicit */\r\n/* Rtti init */")), std::string::npos);
        // The step of the parents' defaults emitted nothing for T, so its name must not have
        // reached the blob.
        EXPECT_EQ(bytes.find(utf16(u"CompleteConstructorDefaults")), std::string::npos);
    });
}

TEST_F(RoutineAssemblyTest, ConstructorRowsFollowTheDefaultsAndComeFirstTooWithSeveralParts) {
    WithClasses("class A { } class B { } class C { } class D : A, B, C { }", [](KScriptEngine &engine) {
        KScriptClass *a = FindClass(engine, u"A");
        KScriptClass *d = FindClass(engine, u"D");
        // The parents' implicit constructors do nothing: no call, only the rows.
        KScriptObjRoutine *own = OwnConstructor(a);
        EXPECT_EQ(Assemble(engine, own), RowsOf(engine, a) + Code({I(Op::Return)}));
        // FlagNoOwnCode is set although the rows were emitted: rows do not count as own code.
        // FlagParentCalls is clear because no parent constructor had to be called.
        EXPECT_EQ(own->Flags & (KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls),
                  KScriptObjRoutine::FlagNoOwnCode);
        // The class link list keeps the position of the instruction, not of its operand. This
        // constructor is the first code in the buffer and opens with a row, hence 0 and not 4.
        EXPECT_EQ(engine.Codegen->Assembly.AssemblyCode.PostLinks[KBytecode::PostLinkClass][0], 0);

        ASSERT_GE(d->Rttis.Count(), 3);
        const std::string code = Assemble(engine, OwnConstructor(d));
        // D has several parts, so its rows are written before the step of the parents' defaults
        // and once more after it. With no calls in between, the two copies stand side by side.
        EXPECT_EQ(code, RowsOf(engine, d) + RowsOf(engine, d) + Code({I(Op::Return)}));
        int parts = 0;
        // There may be more records than written parents, so only those marked Direct are counted:
        // A, B and C give 3.
        for (const KScriptClass::KRtti &record : d->Rttis) parts += record.Direct;
        EXPECT_EQ(parts, 3);
    });
}

TEST_F(RoutineAssemblyTest, DefaultConstructorOfAWrittenParentIsCalledOnItsPart) {
    // B comes first and has a field, so A is not the first part of D and its constructor must be
    // handed an address inside the object. B needs no call, as its implicit constructor does
    // nothing.
    WithClasses("class A { public A() { } } class B { public int x; } class D : B, A { }", [](KScriptEngine &engine) {
        KScriptClass *d = FindClass(engine, u"D");
        KScriptObjRoutine *constructor = OwnConstructor(d);
        const std::string code = Assemble(engine, constructor);
        KScriptClass *a = FindClass(engine, u"A");
        int recordOfA = 0;
        while (d->Rttis[recordOfA].Parent != a) ++recordOfA;
        // The offset of A's part from the start of D, which is added to the object pointer from
        // slot -12 to form the object argument of the call.
        const int32_t partOfA = d->Rttis[recordOfA].PartOffsetPlus4 - 4;
        // 29 bytes; the call's route leads past it, where the rows follow and an exception left
        // pending skips the body.
        const std::string call =
            Code({I(Op::BPOffDrfOff_SetDP, 4, -12, 8, partOfA), I(Op::DP_Push),
                  I(Op::Call, 4, RoutineIndex(engine, OwnConstructor(a))), I(Op::E_SL_Remove, 1, 8)});
        EXPECT_EQ(call.size(), 2u * 29);
        // The rows come back after the call because A's constructor writes A's own rows into the
        // part. E_ExceptionJump with 8 leads to the Return right behind it, since no body was
        // assembled.
        EXPECT_EQ(code, RowsOf(engine, d) + call + RowsOf(engine, d) +
                            Code({I(Op::E_ExceptionJump, 1, 8), I(Op::Return)}));
        EXPECT_NE(constructor->Flags & KScriptObjRoutine::FlagParentCalls, 0);
    });
}

TEST_F(RoutineAssemblyTest, AParentWhoseConstructorOnlyCallsItsParentsIsReplacedByThoseCalls) {
    WithClasses("class A { public A() { } } class B { public int x; } class P : B, A { } class D : B, P { }",
                [](KScriptEngine &engine) {
                    KScriptClass *a = FindClass(engine, u"A");
                    KScriptClass *p = FindClass(engine, u"P");
                    KScriptClass *d = FindClass(engine, u"D");
                    // P has no written constructor; its implicit one holds nothing but the call of
                    // A's.
                    KScriptObjRoutine *middle = OwnConstructor(p);
                    // P's constructor is assembled before D's so that its two flags can be
                    // checked. Both set together mean that it makes parent calls and has no code
                    // of its own.
                    Assemble(engine, middle);
                    EXPECT_EQ(middle->Flags & (KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls),
                              KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls);
                    const std::string code = Assemble(engine, OwnConstructor(d));
                    int recordOfP = 0, recordOfA = 0;
                    while (d->Rttis[recordOfP].Parent != p) ++recordOfP;
                    while (p->Rttis[recordOfA].Parent != a) ++recordOfA;
                    // D calls A's constructor directly, so the two offsets add up: were P at byte
                    // 8 of D and A at byte 4 of P, the call would get the object pointer plus 12.
                    const int32_t part = d->Rttis[recordOfP].PartOffsetPlus4 - 4 + p->Rttis[recordOfA].PartOffsetPlus4 - 4;
                    const std::string call =
                        Code({I(Op::BPOffDrfOff_SetDP, 4, -12, 8, part), I(Op::DP_Push),
                              I(Op::Call, 4, RoutineIndex(engine, OwnConstructor(a))), I(Op::E_SL_Remove, 1, 8)});
                    // Only D's rows appear around the call. P's rows are not written at all, since
                    // P's constructor is never entered.
                    EXPECT_EQ(code, RowsOf(engine, d) + call + RowsOf(engine, d) +
                                        Code({I(Op::E_ExceptionJump, 1, 8), I(Op::Return)}));
                });
}

TEST_F(RoutineAssemblyTest, TheWorksOfTheDefaultsAreGivenBackWhenAParentCannotBeConstructed) {
    // A comes first and can be constructed, so works for its call already exist when C, which only
    // has a constructor with a parameter, makes the assembly fail.
    WithClasses("class A { public A() { } } class C { public C(int x) { } } class D : A, C { }",
                [](KScriptEngine &engine) {
                    KScriptObjRoutine *constructor = OwnConstructor(FindClass(engine, u"D"));
                    KDiagnostics &messages = *engine.Diagnostics;
                    const int before = messages.Count();
                    try { Assemble(engine, constructor); } catch (const KScriptParseError &) {}
                    // One failure gives two messages: the error at D and a second one pointing at
                    // class C.
                    EXPECT_EQ(messages.Count(), before + 2);
                    messages.Truncate(before);
                    EXPECT_EQ(engine.Codegen->WorksPool.Top(), -1);
                });
}

TEST_F(RoutineAssemblyTest, OneReturnCheckCatchesTheReturnsOfTheBody) {
    WithClasses("class T { public P() { return; return; } ~T() { return; } }", [](KScriptEngine &engine) {
        KScriptClass *t = FindClass(engine, u"T");
        std::string code = Assemble(engine, FindRoutine(t, u"P"), true);
        // Jump distances count from the start of the jump itself. NoExceptionJump skips four
        // instructions of 8 bytes and the one-byte Exception_Drop, 4 * 8 + 1 = 33, and lands on
        // the Return. The false jump of 9 skips itself and the drop, so an exception of another
        // class stays pending.
        const std::string check =
            Code({I(Op::NoExceptionJump, 4, 33), I(Op::Push, 4, 4),
                  I(Op::Exception_Is, 4, RowIndex(engine, engine.ClassExceptionReturn)),
                  I(Op::SLBoolDrf_FalseJump__Remove, 4, 9), I(Op::Exception_Drop)});
        ASSERT_GE(code.size(), check.size() + 2);
        EXPECT_EQ(code.substr(code.size() - check.size() - 2), check + Code({I(Op::Return)}));
        // The first place where the check is found is also the last possible one, so it occurs
        // once although the body has two returns.
        EXPECT_EQ(code.find(check), code.size() - check.size() - 2);

        // A destructor's check leads to the restore of the saved exception.
        code = Assemble(engine, t->GetDestructor(), true);
        // The first NoExceptionJump of the check is left out here, because its distance differs
        // from 33 in a destructor; it is compared by itself at the end of the test.
        const std::string tail = Code({I(Op::Push, 4, 4),
                                       I(Op::Exception_Is, 4, RowIndex(engine, engine.ClassExceptionReturn)),
                                       I(Op::SLBoolDrf_FalseJump__Remove, 4, 9), I(Op::Exception_Drop),
                                       I(Op::NoExceptionJump, 4, 18), I(Op::SL_SafeRefRemove_1),
                                       I(Op::DestructorTail_2), I(Op::Jump, 4, 9), I(Op::Exception_Pop),
                                       I(Op::Return)});
        ASSERT_GE(code.size(), tail.size() + 16);
        EXPECT_EQ(code.substr(code.size() - tail.size()), tail);
        // The 16 characters before the tail are one instruction of 8 bytes. Its distance adds up
        // from 33, which reaches the second NoExceptionJump, and that one's own 18, which reaches
        // Exception_Pop. With nothing pending, the jump goes straight to the restore.
        EXPECT_EQ(code.substr(code.size() - tail.size() - 16, 16), Code({I(Op::NoExceptionJump, 4, 33 + 18)}));
    });
}

TEST_F(RoutineAssemblyTest, MissingOrPrivateParentDefaultConstructorsAreReported) {
    const struct {
        const char *Source;
        const char16_t *Type;
        // Passed on as `withBody`. The error for a written constructor stands at the opening brace
        // of its body, 2:26 in the second case, so that body has to be kept.
        bool Written;
        // The first line is the error at the child, the second points at the parent. For an
        // implicit constructor the error stands at the parent's name in the class header, 2:11.
        // The second line gives the name of class A, 1:7, or that of its private constructor,
        // 1:19.
        const char16_t *Messages;
    } cases[] = {
        {"class A { public A(int x) { } }\nclass B : A { }", u"B", false,
         u"2:11 Нельзя создать конструктор по умолчанию (без параметров) класса 'B', отсутствует конструктор по "
         u"умолчанию (без параметров) родительского класса 'A'\n"
         u"1:7 Отсутствует конструктор по умолчанию класса 'A'\n"},
        {"class A { public A(int x) { } }\nclass B : A { public B() { } }", u"B", true,
         u"2:26 Нельзя создать конструктор класса 'B', отсутствует конструктор по умолчанию (без параметров) "
         u"родительского класса 'A'\n"
         u"1:7 Отсутствует конструктор по умолчанию класса 'A'\n"},
        {"class A { private A() { } }\nclass B : A { }", u"B", false,
         u"2:11 Нельзя создать конструктор по умолчанию (без параметров) класса 'B', недоступен закрытый "
         u"конструктор по умолчанию (без параметров) 'A.A()' родительского класса\n"
         u"1:19 Конструктор 'A.A()' объявлен закрытым\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        WithClasses(c.Source, [&](KScriptEngine &engine) {
            KScriptObjRoutine *constructor = OwnConstructor(FindClass(engine, c.Type));
            EXPECT_EQ(Reported(engine, constructor, c.Written), c.Messages);
        });
    }
}

TEST_F(RoutineAssemblyTest, DestructorsSaveThePendingExceptionAndPutItBack) {
    WithClasses("class T { }", [](KScriptEngine &engine) {
        KScriptObjRoutine *destructor = FindClass(engine, u"T")->GetDestructor();
        // Exception_PushHide puts the pending exception aside on the stack. If none was raised
        // since, the jump of 18 reaches Exception_Pop, which brings the saved one back. Otherwise
        // the saved one is released and Jump, with 9, passes over Exception_Pop, so the new
        // exception stays pending.
        EXPECT_EQ(Assemble(engine, destructor),
                  Code({I(Op::Exception_PushHide), I(Op::NoExceptionJump, 4, 18), I(Op::SL_SafeRefRemove_1),
                        I(Op::DestructorTail_2), I(Op::Jump, 4, 9), I(Op::Exception_Pop), I(Op::Return)}));
        EXPECT_NE(destructor->Flags & KScriptObjRoutine::FlagNoOwnCode, 0);
    });
}

TEST_F(RoutineAssemblyTest, DestructorEpilogueReleasesOwnFieldsThenDestroysTheParentsLastFirst) {
    WithClasses("class Box { }\n"
                "class A { ~A() { } }\n"
                "class B { public int x; ~B() { } }\n"
                "class D : A, B { Box r; }\n"
                "struct S { public Box r; }",
                [](KScriptEngine &engine) {
                    KScriptClass *a = FindClass(engine, u"A");
                    KScriptClass *b = FindClass(engine, u"B");
                    KScriptClass *d = FindClass(engine, u"D");
                    KScriptObjRoutine *destructor = d->GetDestructor();
                    const std::string code = Assemble(engine, destructor);
                    const std::string finalisation =
                        Code({I(Op::Exception_PushHide), I(Op::NoExceptionJump, 4, 18), I(Op::SL_SafeRefRemove_1),
                              I(Op::DestructorTail_2), I(Op::Jump, 4, 9), I(Op::Exception_Pop)});
                    // The field's offset is taken from the start of D, not from a part, so the
                    // release below sets DP to the object itself.
                    const int32_t field = FindField(d, u"r").Offset;
                    const std::string releases =
                        Code({I(Op::BPOffDrf_SetDP, 4, -12), I(Op::DP_Push),
                              I(Op::DPOffSafeDrf_DecRefCatcher_1, 4, field), I(Op::DestructorTail_2), I(Op::Pop_DP)});
                    // Expected code for destroying one parent. The parent's own rows are first
                    // written over D's in that part, then its destructor is called with the
                    // address of the part.
                    auto parent = [&](KScriptClass *p, int record) {
                        const int32_t part = d->Rttis[record].PartOffsetPlus4 - 4;
                        std::string text;
                        // Record 0 of the parent also uses the form with an offset, unlike in
                        // RowsOf, because the part need not start at the object. Each offset adds
                        // the place of the part in D to the place of the record in the parent.
                        for (int j = 0; j < p->Rttis.Count(); ++j)
                            text += Code({KInstruction(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj)
                                              .Set(4, RowIndex(engine, p, j))
                                              .Set(8, -12)
                                              .Set(12, part + p->Rttis[j].PartOffsetPlus4 - 4)});
                        // A row instruction of this form is 16 bytes long, so 32 characters.
                        EXPECT_EQ(text.size(), 2u * 16 * p->Rttis.Count());
                        return text + Code({I(Op::BPOffDrfOff_SetDP, 4, -12, 8, part), I(Op::DP_Push),
                                            I(Op::Call, 4, RoutineIndex(engine, p->GetDestructor())),
                                            I(Op::SL_Remove)});
                    };
                    int recordOfB = 0;
                    while (d->Rttis[recordOfB].Parent != b) ++recordOfB;
                    // Own fields are released while the parents are still whole. B is destroyed
                    // before A, the reverse of the order in the class header. A is D's first
                    // record, hence the 0.
                    EXPECT_EQ(code, finalisation + releases + parent(b, recordOfB) + parent(a, 0) +
                                        Code({I(Op::Return)}));
                    // The release of `r` is own code, so FlagNoOwnCode must be clear here, and the
                    // destructor cannot be replaced by its parent calls.
                    EXPECT_EQ(destructor->Flags & (KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls),
                              KScriptObjRoutine::FlagParentCalls);

                    // A struct's destructor: the releases only.
                    KScriptClass *s = FindClass(engine, u"S");
                    // Nothing is saved or restored around the releases of a struct, and its only
                    // field lies at offset 0.
                    EXPECT_EQ(Assemble(engine, s->GetDestructor()),
                              Code({I(Op::BPOffDrf_SetDP, 4, -12), I(Op::DP_Push),
                                    I(Op::DPOffSafeDrf_DecRefCatcher_1, 4, 0), I(Op::DestructorTail_2), I(Op::Pop_DP),
                                    I(Op::Return)}));
                });
}

TEST_F(RoutineAssemblyTest, ADestructorThatOnlyCallsItsParentsIsReplacedByThoseCalls) {
    WithClasses("class A { ~A() { } } class B { public int x; } class P : B, A { } class D : B, P { }",
                [](KScriptEngine &engine) {
                    KScriptClass *a = FindClass(engine, u"A");
                    KScriptClass *p = FindClass(engine, u"P");
                    KScriptClass *d = FindClass(engine, u"D");
                    KScriptObjRoutine *middle = p->GetDestructor();
                    // Assembled ahead of D's so that the flags of P's destructor can be checked:
                    // parent calls and nothing else.
                    Assemble(engine, middle);
                    EXPECT_EQ(middle->Flags & (KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls),
                              KScriptObjRoutine::FlagNoOwnCode | KScriptObjRoutine::FlagParentCalls);
                    const std::string code = Assemble(engine, d->GetDestructor());
                    int recordOfP = 0, recordOfA = 0;
                    while (d->Rttis[recordOfP].Parent != p) ++recordOfP;
                    while (p->Rttis[recordOfA].Parent != a) ++recordOfA;
                    const int32_t part = d->Rttis[recordOfP].PartOffsetPlus4 - 4 + p->Rttis[recordOfA].PartOffsetPlus4 - 4;
                    std::string rows;
                    // The rows written are those of A, the class whose destructor is called, and
                    // not those of P, which is left out altogether.
                    for (int j = 0; j < a->Rttis.Count(); ++j)
                        rows += Code({KInstruction(Op::AssemblyOffRtti_Init_BPOffDrf_OffObj)
                                          .Set(4, RowIndex(engine, a, j))
                                          .Set(8, -12)
                                          .Set(12, part + a->Rttis[j].PartOffsetPlus4 - 4)});
                    const std::string call = Code({I(Op::BPOffDrfOff_SetDP, 4, -12, 8, part), I(Op::DP_Push),
                                                   I(Op::Call, 4, RoutineIndex(engine, a->GetDestructor())),
                                                   I(Op::SL_Remove)});
                    // In bytes: 16 for each row of A and 22 for the call sequence.
                    EXPECT_EQ(rows.size() + call.size(), 2u * (16 * a->Rttis.Count() + 22));
                    // The sizes are unsigned, so without this check a code that came out too short
                    // would make the subtraction below wrap around.
                    ASSERT_GE(code.size(), rows.size() + call.size() + 2);
                    // Parents go last first, so B's turn comes after P's. The code ends right
                    // behind the call of A's destructor, which shows that B, having only an int,
                    // gets no call.
                    EXPECT_EQ(code.substr(code.size() - rows.size() - call.size() - 2), rows + call + Code({I(Op::Return)}));
                });
}

TEST_F(RoutineAssemblyTest, RaisedClassesEndLikeOthersAndAreFollowedByTheMachinesEntry) {
    WithClasses("partial class ExceptionLibrary : Exception { public ExceptionLibrary() { }\n"
                "  public ExceptionLibrary(string text) { } }",
                [](KScriptEngine &engine) {
                    const KAssembly &assembly = engine.Codegen->Assembly;
                    KScriptObjRoutine *divide = OwnConstructor(engine.ClassExceptionDivideByZero);
                    const std::string code = Assemble(engine, divide);
                    const std::string rows = RowsOf(engine, engine.ClassExceptionDivideByZero);
                    ASSERT_EQ(code.substr(0, rows.size() + 2), rows + Code({I(Op::Return)}));
                    // The entry begins right behind the constructor's Return: half the hex length
                    // gives the bytes of the rows, plus 1 for the Return.
                    EXPECT_EQ(assembly.RaiseEntries[1], divide->CodePosition + int32_t(rows.size() / 2 + 1));
                    EXPECT_EQ(code.substr(rows.size() + 2),
                              Code({I(Op::BPOffDrf_Push, 4, -12), I(Op::Call, 4, RoutineIndex(engine, divide)),
                                    I(Op::SL_Remove), I(Op::ReturnThrow, 4, 4)}));

                    KScriptObjRoutine *text = OwnConstructor(engine.ClassExceptionLibrary, 1);
                    const std::string library = Assemble(engine, text);
                    const int32_t entry = assembly.RaiseEntries[KAssembly::RaiseEntryLibraryString];
                    // `entry` is a position in the whole code; taking off the routine's start and
                    // doubling gives the index into the hex text. This entry passes two slots, so
                    // it removes 8 bytes after the call where the other removes one slot, then
                    // releases the value at -12.
                    EXPECT_EQ(library.substr(2 * size_t(entry - text->CodePosition)),
                              Code({I(Op::BPOffDrf_Push, 4, -16), I(Op::BPOffDrf_Push, 4, -12),
                                    I(Op::Call, 4, RoutineIndex(engine, text)), I(Op::Remove, 4, 8),
                                    I(Op::BPOffDrf_SafeRefRemove_1, 4, -12), I(Op::DestructorTail_2),
                                    I(Op::ReturnThrow, 4, 8)}));
                    // An entry stays -1 until the constructor it belongs to is assembled. After
                    // that it lies above `entry`, since code is only appended.
                    EXPECT_EQ(assembly.RaiseEntries[4], -1);
                    Assemble(engine, OwnConstructor(engine.ClassExceptionLibrary));
                    EXPECT_GT(assembly.RaiseEntries[4], entry);
                });
}

TEST_F(RoutineAssemblyTest, ARaisedClassLeftWithoutAConstructorWithoutParametersIsReported) {
    WithClasses("partial class ExceptionNoObject : Exception {\n  public ExceptionNoObject(int x) { } }",
                [](KScriptEngine &engine) {
                    EXPECT_EQ(Reported(engine, OwnConstructor(engine.ClassExceptionNoObject, 1), false),
                              u"2:10 Отсутствует конструктор по умолчанию класса 'ExceptionNoObject'\n");
                    // No entry may be recorded when the assembly fails.
                    EXPECT_EQ(engine.Codegen->Assembly.RaiseEntries[0], -1);
                });
}

}  // namespace
