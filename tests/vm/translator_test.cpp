// The translated form of the code: which sequences become superinstructions (a row is entered only
// at its start and may reach over a jump, route or return target, which keeps an entry of its own),
// and that a run of the translated form leaves the same machine state
// as the plain loop, one instruction at a time: registers, stack, heap and static memory, and
// at a failure inside a superinstruction the same message naming the same instruction.
#include <string>
#include <vector>

#include "RunHarness.h"
#include "support/TempDirectory.h"
#include "vm/ImageFormat.h"
#include "vm/Runner.h"
#include "vm/RegisterLayout.h"
#include "vm/Translator.h"

namespace {

using Op = KVMOp;
using Fused = KFusedOp;

// The static words a snippet's state is kept in.
constexpr uint32_t kKeptDP = 20, kKeptDepth = 21, kKeptWords = 22;

// Where the cases that recurse for ever meet the stack's end: the room of the machine's first,
// small stack, whose frame ends the paddings of those cases were chosen for.
constexpr uint32_t kRecursionStack = 10500;

std::vector<uint8_t> CodeOf(const std::vector<uint8_t> &image) {
    const KImageFooter footer = KImageFooter::Read(image.data(), static_cast<uint32_t>(image.size()));
    return std::vector<uint8_t>(image.begin() + footer[kFooterCodeOffset], image.end() - kFooterSize);
}

KTranslatedCode Translate(const std::vector<uint8_t> &image) {
    const std::vector<uint8_t> code = CodeOf(image);
    return KTranslatedCode::Translate(code.data(), static_cast<uint32_t>(code.size()));
}

// The name at the entry of `offset`: a superinstruction's, or the opcode's.
std::string EntryName(const KTranslatedCode &form, uint32_t offset) {
    const uint16_t entry = form.At(offset);
    if (entry >= kVMOpcodeCount) return KTranslatedCode::FusedName(static_cast<KFusedOp>(entry - kVMOpcodeCount));
    return kVMOpTable[entry].Name ? kVMOpTable[entry].Name : "invalid";
}
std::string FusedName(Fused op) { return KTranslatedCode::FusedName(op); }

// Keeps DP, the stack depth above BP and the three words on top of the stack in static words.
void KeepState(KImageBuilder &b) {
    b.Op(Op::DP_Push);
    Keep(b, kKeptDP);
    KeepDepth(b, kKeptDepth);
    for (uint32_t k = 0; k < 3; ++k) {
        b.Op(Op::SPOff_SetDP).I32(-4 * static_cast<int32_t>(k + 1));
        b.Op(Op::DP_PushMem).U32(4);
        Keep(b, kKeptWords + k);
    }
}

// The int local at `off` := value.
void SetLocal(KImageBuilder &b, int32_t off, int32_t value) {
    b.Op(Op::BPOff_SetDP).I32(off);
    b.Op(Op::DP_Push);
    b.Op(Op::PushInt).I32(value);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Op(Op::Remove).U32(8);
}

// Stores `value` into static word `slot`.
void KeepValue(KImageBuilder &b, uint32_t slot, int32_t value) {
    b.Op(Op::PushInt).I32(value);
    Keep(b, slot);
}

// Keeps the machine's state (KeepState), removes the routine's `locals` bytes and returns.
void EndKeepingState(KImageBuilder &b, uint32_t locals) {
    KeepState(b);
    b.Op(Op::Remove).U32(locals);
    b.Op(Op::Return);
}

// Three ways to `end`, each keeping its number in static word 0: 1 where the code before falls
// through, 2 at `second`, 3 at `route` (where an exception arrives; dropped when `dropAtRoute`).
void KeepOneOfThree(KImageBuilder &b, KLabel second, KLabel route, KLabel end, bool dropAtRoute) {
    KeepValue(b, 0, 1);
    b.Op(Op::Jump).To(end);
    b.Bind(second);
    KeepValue(b, 0, 2);
    b.Op(Op::Jump).To(end);
    b.Bind(route);
    KeepValue(b, 0, 3);
    if (dropAtRoute) b.Op(Op::Exception_Drop);
    b.Bind(end);
}

// The three ends of a test routine (KeepOneOfThree, the exception dropped); then, at `end`, the
// state is kept and the routine returns.
void EndThreeWays(KImageBuilder &b, KLabel second, KLabel route, KLabel end, uint32_t locals) {
    KeepOneOfThree(b, second, route, end, true);
    EndKeepingState(b, locals);
}

// One check of a catch of a prebuilt object (`break`'s, `continue`'s) after NoExceptionJump: when the
// pending exception's class is `cls` it is dropped and the code goes on at `on`, else at `otherwise`.
void EmitCatchOf(KImageBuilder &b, KImageRef cls, KLabel otherwise, KLabel on) {
    b.Op(Op::Push).U32(4);
    b.Op(Op::Exception_Is).Ref(cls);
    b.Op(Op::SLBoolDrf_FalseJump__Remove).To(otherwise);
    b.Op(Op::Exception_Drop);
    b.Op(Op::Jump).To(on);
}

// Pushes the int local at `off` (BPOff_SetDP + DP_PushMem 4, as the compiler reads one).
void PushLocal(KImageBuilder &b, int32_t off) {
    b.Op(Op::BPOff_SetDP).I32(off);
    b.Op(Op::DP_PushMem).U32(4);
}

// Local 0 := the address of local 4 less 8, so that the "field" at 8 of the object local 0
// refers to is local 4.
void LocalZeroHoldsAFieldAtLocalFour(KImageBuilder &b) {
    b.Op(Op::BPOff_SetDP).I32(0);
    b.Op(Op::DP_Push);
    b.Op(Op::BPOff_SetDP).I32(-4);
    b.Op(Op::DP_Push);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Op(Op::Remove).U32(8);
}

// Where a superinstruction must start, and which where that is the point.
struct KNote {
    uint32_t Offset;
    std::optional<Fused> Row;
};
using KNotes = std::vector<KNote>;

// Notes that a superinstruction must start here: the sequence runs as one; or that the row `op`
// must.
void Expect(KImageBuilder &b, KNotes &fused) { fused.push_back({b.CodeSize(), std::nullopt}); }
void ExpectRow(KImageBuilder &b, KNotes &fused, Fused op) { fused.push_back({b.CodeSize(), op}); }

void CheckNotes(const KTranslatedCode &form, const KNotes &fused) {
    for (const KNote &note : fused) {
        if (note.Row) {
            EXPECT_EQ(EntryName(form, note.Offset), FusedName(*note.Row)) << "at " << note.Offset;
        } else {
            EXPECT_GE(form.At(note.Offset), kVMOpcodeCount) << "a superinstruction at " << note.Offset;
        }
    }
}

// Builds the program, checks that the translator placed the noted rows and runs it both ways.
KRunOutcome PlacedAndRunBothWays(KTestProgram &p, const KNotes &fused) {
    const std::vector<uint8_t> image = p.Build();
    const KTranslatedCode form = Translate(image);
    EXPECT_FALSE(form.Empty());
    CheckNotes(form, fused);
    return RunBothWays(image);
}

// A snippet of a start procedure with two int locals at BP + 0 and BP + 4: `Emit` writes it and
// notes where each superinstruction under test must start; the run ends as `Output` says (the
// start of the text when it has no final line end).
struct KFusedCase {
    const char *Name;
    std::function<void(KTestProgram &, KNotes &)> Emit;
    std::string Output;
};

// Returns what each run printed.
std::vector<std::string> RunFusedCases(const std::vector<KFusedCase> &cases) {
    std::vector<std::string> outputs;
    for (const KFusedCase &t : cases) {
        SCOPED_TRACE(t.Name);
        KTestProgram p;
        KNotes fused;
        p.b.Op(Op::PushNulls).U32(8);
        t.Emit(p, fused);
        KeepState(p.b);
        p.b.Op(Op::Remove).U32(8);
        p.b.Op(Op::Return);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        EXPECT_FALSE(form.Empty());
        if (form.Empty()) continue;
        CheckNotes(form, fused);
        const KRunOutcome run = RunBothWays(image);
        if (!t.Output.empty() && t.Output.back() == '\n') {
            EXPECT_EQ(run.Output, t.Output);
        } else {
            EXPECT_EQ(run.Output.substr(0, t.Output.size()), t.Output);
        }
        outputs.push_back(run.Output);
    }
    return outputs;
}

std::string At(uint32_t offset) { return "OpOffset=" + std::to_string(offset) + "; "; }

class Translator : public RunTest {
protected:
    void TearDown() override { SetTranslatedRuns(true); }
};


// The return check a routine ends with after `return` threw the return object (a pending
// object of the program's exception class is dropped), and the routine's Return.
void EmitReturnCheckAndReturn(KTestProgram &p) {
    EmitDropPendingOf(p.b, p.b.ClassPointer(p.exception));
    p.b.Op(Op::Return);
}

TEST_F(Translator, SuperinstructionsGiveTheStateOfTheirInstructionsOneByOne) {
    const auto localPlusConstant = [](int32_t local, int32_t constant) {
        return [=](KTestProgram &p, KNotes &fused) {
            KImageBuilder &b = p.b;
            SetLocal(b, 0, local);
            b.Op(Op::PushNulls).U32(4);
            Expect(b, fused);
            PushLocal(b, 0);
            b.Op(Op::PushInt).I32(constant);
            b.Op(Op::SLPInt_Add_SLInt_SLPP);
            b.Op(Op::Remove).U32(8);
        };
    };
    // `local < 5` (or `constant < 5`) and its false jump.
    const auto condition = [](int32_t value, bool local) {
        return [=](KTestProgram &p, KNotes &fused) {
            KImageBuilder &b = p.b;
            const KLabel route = b.NewLabel(), otherwise = b.NewLabel(), end = b.NewLabel();
            SetLocal(b, 4, value);
            if (local) {
                Expect(b, fused);
                b.Op(Op::PushNulls).U32(4);
                PushLocal(b, 4);
            } else {
                b.Op(Op::PushNulls).U32(4);
                b.Op(Op::PushInt).I32(value);
                Expect(b, fused);
            }
            b.Op(Op::PushInt).I32(5);
            b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
            b.Op(Op::Remove).U32(8);
            b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(otherwise);
            KeepOneOfThree(b, otherwise, route, end, false);
        };
    };
    RunFusedCases({
        {"a local plus a constant", localPlusConstant(41, 1), OkLine(0)},
        {"wrapping", localPlusConstant(INT32_MAX, 1), OkLine(0)},
        {"local condition true", condition(3, true), OkLine(0)},
        {"local condition false", condition(7, true), OkLine(0)},
        {"constant condition true", condition(3, false), OkLine(0)},
        {"constant condition false", condition(7, false), OkLine(0)},
        {"operators on locals and constants, stored into a local",
         [](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             SetLocal(b, 0, 6);
             // local 4 = local 0 * 7
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(4);
             b.Op(Op::DP_Push);
             b.Op(Op::PushNulls).U32(4);
             Expect(b, fused);
             PushLocal(b, 0);
             b.Op(Op::PushInt).I32(7);
             b.Op(Op::SLPInt_Multiply_SLInt_SLPP);
             b.Op(Op::Remove).U32(8);
             Expect(b, fused);
             b.Op(Op::SLInt_Copy_PrevDrf);
             b.Op(Op::Remove).U32(8);
             // local 0 = local 4 - (a copy of local 4 read through SP)
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::PushNulls).U32(4);
             Expect(b, fused);
             PushLocal(b, 4);
             b.Op(Op::SPOff_SetDP).I32(-4);
             b.Op(Op::DP_PushMem).U32(4);
             Expect(b, fused);
             b.Op(Op::SLPInt_Subtract_SLInt_SLPP);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::SLInt_Copy_PrevDrf);
             b.Op(Op::Remove).U32(8);
             // local 4 + local 0, kept
             Expect(b, fused);
             b.Op(Op::PushNulls).U32(4);
             PushLocal(b, 4);
             Expect(b, fused);
             PushLocal(b, 0);
             b.Op(Op::SLPInt_Add_SLInt_SLPP);
             b.Op(Op::Remove).U32(4);
             Keep(b, 1);
         },
         OkLine(0)},
        {"the int of a division",
         [](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel();
             SetLocal(b, 0, -17);
             SetLocal(b, 4, 5);
             Expect(b, fused);
             b.Op(Op::PushNulls).U32(4);
             Expect(b, fused);
             b.Op(Op::PushNulls).U32(8);
             PushLocal(b, 0);
             Expect(b, fused);
             PushLocal(b, 4);
             Expect(b, fused);
             b.Op(Op::E_SLPInt_Divide_SLInt_SLPP).To(route);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::SLDouble_CastInt_SLP);
             b.Op(Op::Remove).U32(8);
             b.Bind(route);
         },
         OkLine(0)},
        {"a field read, and the counted loop",
         [](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel(), head = b.NewLabel(), done = b.NewLabel();
             LocalZeroHoldsAFieldAtLocalFour(b);
             b.Bind(head);
             Expect(b, fused);
             b.Op(Op::PushNulls).U32(4);
             PushLocal(b, 4);
             b.Op(Op::PushInt).I32(3);
             b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(4);
             b.Op(Op::DPDrf_IntInc);
             b.Op(Op::Jump).To(head);
             b.Bind(route);
             KeepValue(b, 0, -1);
             b.Bind(done);
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(8);
             b.Op(Op::DP_PushMem).U32(4);
             Keep(b, 1);
         },
         OkLine(0)},
    });
}

TEST_F(Translator, ReturnCheckAndThrownReturnObject) {
    // A routine that returns by throwing an object of the class the check tests (the check drops
    // it), of another class (it stays pending and the caller's route takes it) or not at all.
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KClassRef other = p.AddClass(16);
        const KImageRef returned = b.Object(p.exception, 16), foreign = b.Object(other, 16);
        const KLabel routine = b.NewLabel(), route = b.NewLabel(), end = b.NewLabel();
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::Call).To(routine);
        b.Op(Op::E_Remove).To(route).U32(4);
        KeepValue(b, 0, 1);
        b.Op(Op::Jump).To(end);
        b.Bind(route);
        KeepValue(b, 0, 2);
        b.Op(Op::Exception_Drop);
        b.Bind(end);
        KeepState(b);
        b.Op(Op::Return);

        b.Bind(routine);
        const KLabel check = b.NewLabel();
        uint32_t throwAt = 0, checkAt = 0;
        if (kind != 2) {
            throwAt = b.CodeSize();
            b.Op(Op::AssemblyOff_Push).Ref(kind == 0 ? returned : foreign);
            b.Op(Op::E_Throw).To(check);
        }
        b.Bind(check);
        checkAt = b.CodeSize();
        EmitReturnCheckAndReturn(p);

        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        // The throw's route is the check right behind it: `return` runs as one row, which stops at
        // the check's jump when the object is not the one the check drops; the check keeps its own
        // entry for a route that reaches it otherwise.
        if (kind != 2) {
            EXPECT_EQ(EntryName(form, throwAt), FusedName(Fused::ReturnAtOnceWithoutLocals));
        }
        EXPECT_EQ(EntryName(form, checkAt), FusedName(Fused::ReturnCheckAndReturn));
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), kind == 1 ? 2 : 1);
    }
}

// `break` and `continue` as one row: the prebuilt object thrown, with code between the throw and
// the loop's checks its route leads to (the row follows the route and the second check's jump).
// A break, a continue, or an object neither check drops (it stays pending for the route behind
// them), in a loop with both checks and one with the first alone; and `return` thrown from the
// middle of a routine to its check at the end.
TEST_F(Translator, ThrownObjectsRunAsOneRowAcrossTheirRoutes) {
    enum class KThrown { Break, Continue, Foreign, Return };
    for (const KThrown thrown : {KThrown::Break, KThrown::Continue, KThrown::Foreign, KThrown::Return}) {
        for (const bool bothChecks : {true, false}) {
            if (thrown == KThrown::Return && !bothChecks) continue;
            SCOPED_TRACE(static_cast<int>(thrown) * 2 + bothChecks);
            KTestProgram p;
            KImageBuilder &b = p.b;
            const KClassRef breakClass = p.AddClass(16), continueClass = p.AddClass(16), other = p.AddClass(16);
            const KImageRef objects[] = {b.Object(breakClass, 16), b.Object(continueClass, 16), b.Object(other, 16),
                                         b.Object(p.exception, 16)};
            const KLabel check = b.NewLabel(), notFirst = b.NewLabel(), neither = b.NewLabel(), onFirst = b.NewLabel(),
                         onSecond = b.NewLabel(), route = b.NewLabel(), end = b.NewLabel();
            b.Op(Op::PushNulls).U32(8);
            const uint32_t throwAt = b.CodeSize();
            b.Op(Op::AssemblyOff_Push).Ref(objects[static_cast<int>(thrown)]);
            b.Op(Op::E_Throw).To(check);
            b.Op(Op::PushInt).I32(99);  // code the route passes over
            Keep(b, 0);
            b.Bind(check);
            if (thrown == KThrown::Return) {
                EmitDropPendingOf(b, b.ClassPointer(p.exception));
                b.Op(Op::Remove).U32(8);
                b.Op(Op::Return);
            } else {
                b.Op(Op::NoExceptionJump).To(end);
                EmitCatchOf(b, b.ClassPointer(breakClass), bothChecks ? notFirst : neither, onFirst);
                if (bothChecks) {
                    b.Bind(notFirst);
                    EmitCatchOf(b, b.ClassPointer(continueClass), neither, onSecond);
                }
                b.Bind(neither);
                b.Op(Op::Jump).To(route);
                b.Bind(onFirst);
                EndThreeWays(b, onSecond, route, end, 8);
            }

            const std::vector<uint8_t> image = p.Build();
            const Fused expected = thrown == KThrown::Return ? Fused::ReturnAtOnce
                                   : bothChecks              ? Fused::ContinueAtOnce
                                                             : Fused::BreakAtOnce;
            EXPECT_EQ(EntryName(Translate(image), throwAt), FusedName(expected));
            const KRunOutcome run = RunBothWays(image);
            EXPECT_EQ(run.Output, OkLine(0));
            const int32_t kept[] = {1, bothChecks ? 2 : 3, 3, 0};
            EXPECT_EQ(run.Static(0), kept[static_cast<int>(thrown)]);
        }
    }
}

TEST_F(Translator, FailuresInsideASuperinstructionNameTheInstructionThatFailed) {
    uint32_t second = 0, third = 0;
    const std::vector<std::string> outputs = RunFusedCases({
        {"stack underflow in the second instruction",
         [&](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::DP_Push);
             b.Op(Op::PushInt).I32(5);
             Expect(b, fused);
             b.Op(Op::SLInt_Copy_PrevDrf);
             second = b.CodeSize();
             b.Op(Op::Remove).U32(1000000);
         },
         ""},
        {"a block outside the machine's memory in the third instruction",
         [&](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel();
             SetLocal(b, 0, static_cast<int32_t>(0x90000000u));
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(0);
             third = b.CodeSize();
             b.Op(Op::DP_PushMem).U32(4);
             b.Bind(route);
         },
         ""},
    });
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], InternalLine(At(second) + "Stack underflow: removing 1000000 bytes more than the stack holds"));
    EXPECT_EQ(outputs[1],
              InternalLine(At(third) + "Memory block outside the machine's memory: address=2415919104, length=4"));
}

TEST_F(Translator, MachineExceptionsInsideASuperinstructionTakeTheInstructionsRoute) {
    RunFusedCases({
        {"division by zero in the second instruction",
         [](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel(), end = b.NewLabel();
             SetLocal(b, 0, 10);
             b.Op(Op::PushNulls).U32(4);
             b.Op(Op::PushNulls).U32(8);
             PushLocal(b, 0);
             b.Op(Op::Remove).U32(0);  // keeps the local read and the constant apart
             Expect(b, fused);
             b.Op(Op::PushInt).I32(0);
             b.Op(Op::E_SLPInt_Divide_SLInt_SLPP).To(route);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::SLDouble_CastInt_SLP);
             b.Op(Op::Remove).U32(8);
             b.Op(Op::Jump).To(end);
             b.Bind(route);
             p.KeepRaisedAndDrop(KRaisedException::DivideByZero, 0);
             b.Op(Op::Remove).U32(20);
             b.Bind(end);
         },
         OkLine(0)},
        {"no object in the second instruction",
         [](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel(), end = b.NewLabel();
             Expect(b, fused);
             b.Op(Op::BPOff_SetDP).I32(0);
             b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(8);
             b.Op(Op::DP_PushMem).U32(4);
             b.Op(Op::Remove).U32(4);
             b.Op(Op::Jump).To(end);
             b.Bind(route);
             p.KeepRaisedAndDrop(KRaisedException::NoObject, 0);
             b.Bind(end);
         },
         OkLine(0)},
    });
}

// The rows of calls, objects and strings, with the fields of `this` taken from local 0 (it holds
// the address of local 4 less 8, so "this.field at 8" is local 4): the longest row that starts at
// a place wins, and each ends as its instructions would, at a machine exception or a failure in
// its second, third or fourth instruction.
TEST_F(Translator, CallAndObjectRowsGiveTheStateOfTheirInstructions) {
    // `this.field = this.field + 5` (local 4 = 7 + 5), or its read failing in the second
    // instruction when `this` lies outside the machine's memory.
    const auto fieldPlusConstant = [](bool outside) {
        return [=](KTestProgram &p, KNotes &fused) {
            KImageBuilder &b = p.b;
            const KLabel route = b.NewLabel();
            if (outside) {
                SetLocal(b, 0, static_cast<int32_t>(0x90000000u));
            } else {
                LocalZeroHoldsAFieldAtLocalFour(b);
                SetLocal(b, 4, 7);
            }
            // ThisFieldAddressAndSlot and ThisFieldConstantOperate, joined into one row.
            Expect(b, fused);
            b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(8);
            b.Op(Op::DP_Push);
            b.Op(Op::PushNulls).U32(4);
            b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(8);
            b.Op(Op::DP_PushMem).U32(4);
            b.Op(Op::PushInt).I32(5);
            b.Op(Op::SLPInt_Add_SLInt_SLPP);
            b.Op(Op::Remove).U32(4);
            b.Op(Op::E_Remove).To(route).U32(4);
            b.Op(Op::SLInt_Copy_PrevDrf);
            b.Op(Op::Remove).U32(8);
            PushLocal(b, 4);
            Keep(b, 0);
            b.Bind(route);  // never taken
        };
    };
    // `local.field == null` for a null field, or a null local raising in the third instruction.
    const auto fieldIsNull = [](bool nullLocal) {
        return [=](KTestProgram &p, KNotes &fused) {
            KImageBuilder &b = p.b;
            const KLabel route = b.NewLabel(), end = b.NewLabel();
            if (!nullLocal) LocalZeroHoldsAFieldAtLocalFour(b);
            Expect(b, fused);
            b.Op(Op::PushNulls).U32(4);
            b.Op(Op::BPOff_SetDP).I32(0);
            b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(8);
            b.Op(Op::DPDrf_SafePushRef);
            b.Op(Op::SL_CompareENull_SLP);
            b.Op(Op::E_SL_SafeRefRemove_1).To(route);
            b.Op(Op::E_DestructorTail_2).To(route);
            Keep(b, 0);
            b.Op(Op::Jump).To(end);
            b.Bind(route);
            p.KeepRaisedAndDrop(KRaisedException::NoObject, 1);
            b.Op(Op::Remove).U32(4);
            b.Bind(end);
        };
    };
    // `local.Method()` through a virtual entry of a null local: the third instruction raises
    // and the route takes the exception with the result slot still there.
    const auto virtualCallOnNull = [](KTestProgram &p, KNotes &fused) {
        KImageBuilder &b = p.b;
        const KLabel route = b.NewLabel(), end = b.NewLabel();
        Expect(b, fused);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(4);
        b.Op(Op::E_DPDrfNN_PushRef).To(route);
        b.Op(Op::CallVirtual).I32(-12).U32(1);
        b.Op(Op::Remove).U32(8);
        b.Op(Op::Jump).To(end);
        b.Bind(route);
        p.KeepRaisedAndDrop(KRaisedException::NoObject, 0);
        b.Op(Op::Remove).U32(4);
        b.Bind(end);
    };
    // `return (this.field)` in a routine: the field copied into the result slot, then the return
    // object thrown to the return check; or the copy failing in the fourth instruction.
    const auto returnField = [](bool outside) {
        return [=](KTestProgram &p, KNotes &fused) {
            KImageBuilder &b = p.b;
            const KLabel routine = b.NewLabel(), check = b.NewLabel(), done = b.NewLabel();
            const KImageRef returned = b.Object(p.exception, 16);
            LocalZeroHoldsAFieldAtLocalFour(b);
            SetLocal(b, 4, 42);
            b.Op(Op::PushNulls).U32(4);  // the result
            b.Op(Op::BPOff_SetDP).I32(0);
            b.Op(Op::DP_PushMem).U32(4);  // this
            b.Op(Op::Call).To(routine);
            b.Op(Op::Remove).U32(4);
            Keep(b, 1);
            b.Op(Op::Jump).To(done);
            b.Bind(routine);
            Expect(b, fused);
            b.Op(Op::BPOff_SetDP).I32(-16);  // the result slot below this and the frame pair
            b.Op(Op::DP_Push);
            b.Op(Op::BPOffDrfOff_SetDP).I32(-12).I32(8);
            b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(outside ? 0x80000000u : 4);
            b.Op(Op::E_SL_Remove).To(check);
            b.Op(Op::AssemblyOff_Push).Ref(returned);
            b.Op(Op::E_Throw).To(check);
            b.Bind(check);
            Expect(b, fused);
            EmitReturnCheckAndReturn(p);
            b.Bind(done);
        };
    };
    uint32_t second = 0;
    const std::vector<std::string> outputs = RunFusedCases({
        {"this.field + constant stored", fieldPlusConstant(false), OkLine(0)},
        {"a null field tested", fieldIsNull(false), OkLine(0)},
        {"the field of a null local", fieldIsNull(true), OkLine(0)},
        {"a virtual call on a null local", virtualCallOnNull, OkLine(0)},
        {"this.field returned", returnField(false), OkLine(0)},
        {"this outside the machine's memory, in the fifth instruction",
         [&](KTestProgram &p, KNotes &fused) {
             fieldPlusConstant(true)(p, fused);
             second = fused.back().Offset + 2 * KVMOp_BPOffDrfOff_SetDP::OpLength + KVMOp_DP_Push::OpLength +
                      KVMOp_PushNulls::OpLength;
         },
         ""},
        {"the copy of a returned field outside the memory, in the fourth instruction", returnField(true), ""},
    });
    ASSERT_EQ(outputs.size(), 7u);
    EXPECT_EQ(outputs[5],
              InternalLine(At(second) + "Memory block outside the machine's memory: address=2415919112, length=4"));
    EXPECT_NE(outputs[6].find("Memory block outside the machine's memory"), std::string::npos) << outputs[6];
}

// The instructions the entry at `offset` runs, up to where it ends when nothing stops it: one for
// an instruction's own handler; a row's, with the second halves of the releases it takes.
size_t Reach(const KTranslatedCode &form, uint32_t offset) {
    const uint16_t entry = form.At(offset);
    if (entry < kVMOpcodeCount) return 1;
    const auto op = static_cast<KFusedOp>(entry - kVMOpcodeCount);
    size_t count = 0;
    for (size_t k = 0; k < KTranslatedCode::FusedOps(op).size(); ++k) count += KTranslatedCode::FusedHasTail(op, k) ? 2 : 1;
    return count;
}
// The first instruction the entry at `offset` runs.
KVMOp FirstOf(const KTranslatedCode &form, uint32_t offset) {
    const uint16_t entry = form.At(offset);
    if (entry < kVMOpcodeCount) return static_cast<KVMOp>(entry);
    return KTranslatedCode::FusedOps(static_cast<KFusedOp>(entry - kVMOpcodeCount)).front();
}

// A row reaches over a place that control also comes to otherwise, here by a route into
// `return (this.field)`: entered at its start, it runs the instructions one after another; control
// that arrives at the place runs that place's own entry, which starts there.
TEST_F(Translator, ARowReachesOverAPlaceARouteLandsOn) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the route taken" : "the route not taken");
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KImageRef returned = b.Object(p.exception, 16), pending = b.Object(p.exception, 16);
        const KLabel middle = b.NewLabel(), check = b.NewLabel();
        b.Op(Op::PushNulls).U32(12);
        SetLocal(b, 4, 42);
        LocalZeroHoldsAFieldAtLocalFour(b);
        b.Op(Op::PushInt).I32(5);  // the word the place's removal takes when the route is taken
        if (taken) EmitPendingException(b, pending);
        b.Op(Op::E_ExceptionJump).To(middle);
        // `local 8 = this.field` (local 0 holds `this`, whose field at 8 is local 4), as
        // `return (this.field)` stores into its result.
        const uint32_t start = b.CodeSize();
        b.Op(Op::BPOff_SetDP).I32(8);
        b.Op(Op::DP_Push);
        b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(8);
        b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(4);
        b.Bind(middle);
        const uint32_t target = b.CodeSize();
        b.Op(Op::E_SL_Remove).To(check);
        b.Op(Op::AssemblyOff_Push).Ref(returned);
        b.Op(Op::E_Throw).To(check);
        b.Bind(check);
        b.Op(Op::Exception_PushHide);
        Keep(b, 1);
        PushLocal(b, 8);
        Keep(b, 2);
        KeepState(b);
        b.Op(Op::Return);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        EXPECT_GT(Reach(form, start), 5u);
        EXPECT_EQ(FirstOf(form, target), Op::E_SL_Remove);
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(2), taken ? 0 : 42);
    }
}

// A jump (or a route) that lands in the middle of a row, on DP_PushMem with DP at the other local:
// the row reaches over it, and control that comes by the jump runs from there.
TEST_F(Translator, AJumpIntoARowRunsFromWhereItLands) {
    for (const bool byRoute : {false, true}) {
        SCOPED_TRACE(byRoute ? "route" : "jump");
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel middle = b.NewLabel(), sequence = b.NewLabel();
        b.Op(Op::PushNulls).U32(8);
        SetLocal(b, 0, 10);
        SetLocal(b, 4, 20);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(4);
        if (byRoute) {
            // A route that is never taken: control falls through to the row's start.
            b.Op(Op::E_ExceptionJump).To(middle);
        } else {
            b.Op(Op::Jump).To(middle);
        }
        b.Bind(sequence);
        const uint32_t start = b.CodeSize();
        b.Op(Op::BPOff_SetDP).I32(0);
        if (byRoute) b.Op(Op::BPOff_SetDP).I32(4);
        b.Bind(middle);
        const uint32_t target = b.CodeSize();
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        b.Op(Op::Remove).U32(8);
        Keep(b, 0);
        EndKeepingState(b, 8);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        EXPECT_GT(Reach(form, byRoute ? start + 8 : start), 1u);
        EXPECT_EQ(FirstOf(form, target), Op::DP_PushMem);
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), 21);
    }
}

// The compiler's pieces of a statement: an E_Remove 4 whose route is the next instruction; the
// removal of an operator's operands (Remove 4 + E_Remove 4, the route skipping to `skip`); the
// end of an assignment; the address of the local assigned and the slot of its value.
void RemoveToNext(KImageBuilder &b) {
    const KLabel next = b.NewLabel();
    b.Op(Op::E_Remove).To(next).U32(4);
    b.Bind(next);
}
void RemoveOperands(KImageBuilder &b, KLabel skip) {
    b.Op(Op::Remove).U32(4);
    b.Op(Op::E_Remove).To(skip).U32(4);
}
void StoreEnd(KImageBuilder &b, KLabel route) {
    RemoveToNext(b);
    b.Op(Op::E_SL_Remove).To(route);
}
void AssignTarget(KImageBuilder &b, int32_t off) {
    b.Op(Op::BPOff_SetDP).I32(off);
    b.Op(Op::DP_Push);
    b.Op(Op::PushNulls).U32(4);
}

// `target = left + right * 7` in the compiler's shape, up to the end of its store; `afterAdd` is
// where the route that skips the addition lands.
void EmitSumOfProduct(KImageBuilder &b, int32_t target, int32_t left, int32_t right, KLabel afterAdd) {
    const KLabel afterStore = b.NewLabel();
    AssignTarget(b, target);
    PushLocal(b, left);
    b.Op(Op::PushNulls).U32(4);
    PushLocal(b, right);
    b.Op(Op::PushInt).I32(7);
    b.Op(Op::SLPInt_Multiply_SLInt_SLPP);
    RemoveOperands(b, afterAdd);
    b.Op(Op::SLPInt_Add_SLInt_SLPP);
    b.Bind(afterAdd);
    RemoveOperands(b, afterStore);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Bind(afterStore);
}

// The remainder `a - (int) (a / b) * b` in the compiler's shape after the slot of its difference:
// `a`, the slots of the product, the conversion and the quotient, `a` again, `b`, the division and
// its conversion, `b` again, the product and the difference (whose operands are still to go). Each
// removal's route skips the next operator or lands on the very next instruction.
void EmitRemainder(KImageBuilder &b, const std::function<void()> &dividend, const std::function<void()> &divisor) {
    const KLabel afterCast = b.NewLabel(), afterMultiply = b.NewLabel(), afterSubtract = b.NewLabel(),
                 next = b.NewLabel();
    dividend();
    b.Op(Op::PushNulls).U32(4);
    b.Op(Op::PushNulls).U32(4);
    b.Op(Op::PushNulls).U32(8);
    dividend();
    divisor();
    b.Op(Op::E_SLPInt_Divide_SLInt_SLPP).To(next);
    b.Bind(next);
    RemoveOperands(b, afterCast);
    b.Op(Op::SLDouble_CastInt_SLP);
    b.Bind(afterCast);
    b.Op(Op::E_Remove).To(afterMultiply).U32(8);
    divisor();
    b.Op(Op::SLPInt_Multiply_SLInt_SLPP);
    b.Op(Op::Remove).U32(4);
    b.Bind(afterMultiply);
    b.Op(Op::E_Remove).To(afterSubtract).U32(4);
    b.Op(Op::SLPInt_Subtract_SLInt_SLPP);
    b.Bind(afterSubtract);
}

// The difference's operands removed and the difference stored into the target below, the store's
// end routing to `route`.
void EmitRemainderStore(KImageBuilder &b, KLabel route) {
    const KLabel afterStore = b.NewLabel();
    RemoveOperands(b, afterStore);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Bind(afterStore);
    StoreEnd(b, route);
}

// `target = local - (int) (local / divisor) * divisor;` in the compiler's shape, one row: the
// routes of its operators' removals lead to its own later instructions.
void EmitRemainderStatement(KImageBuilder &b, KNotes &fused, int32_t target, int32_t local, int32_t divisor,
                            KLabel route) {
    ExpectRow(b, fused, Fused::AssignIntRemainderStatement);
    AssignTarget(b, target);
    EmitRemainder(b, [&] { PushLocal(b, local); }, [&] { b.Op(Op::PushInt).I32(divisor); });
    EmitRemainderStore(b, route);
}

// The compiled loop `for (i = 0; i < n; i = i + 1) { a = s + i * 7; s = a - (int) (a / d) * d; }`
// in the compiler's shape: each operator's operands go with Remove 4 + E_Remove 4, whose route
// skips the next operator or lands on the very next instruction. Each statement is one row,
// reaching over the places its own routes lead to. With d = 0 the division raises inside a row,
// the route to the next instruction is taken there and the routes lead out of the loop.
TEST_F(Translator, TheCompiledLoopShapeRunsAsWholeRows) {
    for (const int32_t divisor : {1000003, 7, 0}) {
        SCOPED_TRACE(divisor);
        KTestProgram p;
        KImageBuilder &b = p.b;
        KNotes fused;
        const KLabel head = b.NewLabel(), done = b.NewLabel(), route = b.NewLabel(), blockEnd = b.NewLabel();
        constexpr int32_t s = 0, i = 4, a = 8, n = 50;
        b.Op(Op::PushNulls).U32(12);
        SetLocal(b, s, 0);
        SetLocal(b, i, 0);
        b.Bind(head);
        Expect(b, fused);
        b.Op(Op::PushNulls).U32(4);
        PushLocal(b, i);
        b.Op(Op::PushInt).I32(n);
        b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
        b.Op(Op::Remove).U32(4);
        RemoveToNext(b);
        b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
        // a = s + i * 7
        ExpectRow(b, fused, Fused::AssignLocalOperationsStatement_SLPInt_Multiply_SLInt_SLPP_SLPInt_Add_SLInt_SLPP);
        EmitSumOfProduct(b, a, s, i, b.NewLabel());
        // s = a - (int) (a / d) * d
        Expect(b, fused);
        StoreEnd(b, blockEnd);
        EmitRemainderStatement(b, fused, s, a, divisor, blockEnd);
        // i = i + 1, after the block's end
        b.Bind(blockEnd);
        const KLabel afterStore3 = b.NewLabel();
        Expect(b, fused);
        b.Op(Op::E_ExceptionJump).To(route);
        AssignTarget(b, i);
        PushLocal(b, i);
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        RemoveOperands(b, afterStore3);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Bind(afterStore3);
        Expect(b, fused);
        StoreEnd(b, route);
        b.Op(Op::Jump).To(head);
        // The division's exception, kept with the stack as the routes leave it.
        b.Bind(route);
        p.KeepRaisedAndDrop(KRaisedException::DivideByZero, 2);
        b.Bind(done);
        for (const int32_t local : {s, i}) {
            PushLocal(b, local);
            Keep(b, local / 4);
        }
        EndKeepingState(b, 12);

        const KRunOutcome run = PlacedAndRunBothWays(p, fused);
        EXPECT_EQ(run.Output, OkLine(0));
        int32_t sum = 0;
        for (int32_t k = 0; divisor != 0 && k < n; ++k) sum = (sum + k * 7) % divisor;
        EXPECT_EQ(run.Static(0), sum);
        EXPECT_EQ(run.Static(1), divisor == 0 ? 0 : n);
        EXPECT_EQ(run.Static(2), divisor == 0 ? 1 : 0);
    }
}

// A loop that holds a `break` checks at its block's end that none is pending before its step: the
// check and the step run as one row, and the break as one row from its throw to the jump behind
// the loop. A `return` from inside a loop's block runs as one row from its throw across the block's
// end to Return. Locals: i at 0, s at 4; s and i are kept each round, the break or return comes at
// i == stop (never for 100).
TEST_F(Translator, ALoopsCheckAndStepAndAThrowFromItsBlockRunAsOneRowEach) {
    for (const bool returns : {false, true}) {
        for (const int32_t stop : {3, 100}) {
            SCOPED_TRACE(stop + (returns ? 1000 : 0));
            KTestProgram p;
            KImageBuilder &b = p.b;
            KNotes fused;
            const KClassRef breakClass = p.AddClass(16);
            const KImageRef thrown = returns ? b.Object(p.exception, 16) : b.Object(breakClass, 16);
            const KLabel head = b.NewLabel(), body = b.NewLabel(), check = b.NewLabel(), notBreak = b.NewLabel(),
                         step = b.NewLabel(), route = b.NewLabel(), done = b.NewLabel();
            constexpr int32_t i = 0, s = 4, n = 10;
            b.Op(Op::PushNulls).U32(8);
            SetLocal(b, i, 0);
            SetLocal(b, s, 0);
            b.Bind(head);
            b.Op(Op::PushNulls).U32(4);
            PushLocal(b, i);
            b.Op(Op::PushInt).I32(n);
            b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
            b.Op(Op::Remove).U32(4);
            RemoveToNext(b);
            b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
            b.Op(Op::PushNulls).U32(4);
            PushLocal(b, i);
            b.Op(Op::PushInt).I32(stop);
            b.Op(Op::SLPInt_CompareE_SLInt_SLPP);
            b.Op(Op::Remove).U32(4);
            RemoveToNext(b);
            b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(check).To(body);
            ExpectRow(b, fused, returns ? Fused::ReturnFromBlockAtOnce : Fused::BreakAtOnce);
            b.Op(Op::AssemblyOff_Push).Ref(thrown);
            b.Op(Op::E_Throw).To(check);
            b.Op(Op::Jump).To(body);
            b.Bind(body);
            b.Op(Op::BPOff_SetDP).I32(s);
            b.Op(Op::DPDrf_IntInc);
            PushLocal(b, s);
            Keep(b, 0);
            PushLocal(b, i);
            Keep(b, 1);
            b.Bind(check);
            if (returns) {
                // The block's end passes a pending object on to the routine's return check; else
                // the step, the jump back and the next round's test run as one row.
                ExpectRow(b, fused, Fused::FormBlockEndIncrementJumpAndBranch_IntComparison_IntConstant);
                b.Op(Op::E_ExceptionJump).To(done);
                b.Op(Op::BPOff_SetDP).I32(i);
                b.Op(Op::DPDrf_IntInc);
                b.Op(Op::Jump).To(head);
            } else {
                ExpectRow(b, fused, Fused::FormBlockCheckIncrementAndJump);
                b.Op(Op::NoExceptionJump).To(step);
                EmitCatchOf(b, b.ClassPointer(breakClass), notBreak, done);
                b.Bind(notBreak);
                b.Op(Op::Jump).To(route);
                b.Bind(step);
                b.Op(Op::BPOff_SetDP).I32(i);
                b.Op(Op::DPDrf_IntInc);
                b.Op(Op::Jump).To(head);
            }
            b.Bind(route);
            KeepValue(b, 2, -1);
            b.Op(Op::Exception_Drop);
            b.Bind(done);
            EmitDropPendingOf(b, b.ClassPointer(p.exception));
            b.Op(Op::Remove).U32(8);
            b.Op(Op::Return);

            const KRunOutcome run = PlacedAndRunBothWays(p, fused);
            EXPECT_EQ(run.Output, OkLine(0));
            const int32_t rounds = std::min(stop, n);
            EXPECT_EQ(run.Static(0), rounds);
            EXPECT_EQ(run.Static(1), stop < n ? stop - 1 : n - 1);
            EXPECT_EQ(run.Static(2), 0);
        }
    }
}

// `a || b || c` over values that are no comparisons, in the compiler's shape: after each right
// operand, the operator, its removal and the jump that may skip the next one run as one row, and
// the last with the condition's false jump; every combination takes the branch it should.
TEST_F(Translator, OrChainsRunTheirOperatorsWithTheJumpsAfterThem) {
    for (int32_t bits = 0; bits < 8; ++bits) {
        SCOPED_TRACE(bits);
        KTestProgram p;
        KImageBuilder &b = p.b;
        KNotes fused;
        const KLabel skipFirst = b.NewLabel(), skipSecond = b.NewLabel(), otherwise = b.NewLabel(), route = b.NewLabel(),
                     end = b.NewLabel();
        constexpr int32_t locals[] = {0, 4, 8};
        b.Op(Op::PushNulls).U32(12);
        for (int k = 0; k < 3; ++k) SetLocal(b, locals[k], (bits >> k) & 1);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::PushNulls).U32(4);
        PushLocal(b, locals[0]);
        b.Op(Op::LazyLogicalOr).To(skipFirst);
        PushLocal(b, locals[1]);
        ExpectRow(b, fused, Fused::FormLogicLazyOr);
        b.Op(Op::SLPBool_LogicalOr_SLBool_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Bind(skipFirst);
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::LazyLogicalOr).To(skipSecond);
        PushLocal(b, locals[2]);
        ExpectRow(b, fused, Fused::FormLogicBranch);
        b.Op(Op::SLPBool_LogicalOr_SLBool_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Bind(skipSecond);
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(otherwise);
        EndThreeWays(b, otherwise, route, end, 12);

        const KRunOutcome run = PlacedAndRunBothWays(p, fused);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), bits != 0 ? 1 : 2);
    }
}

// A loop's condition `i < n` and its statement `s = s + i` (or `s = s + n`) with n a local or a
// field of `this` run whole as one row each (0 rounds when n is 0). Locals: the "object" at 0 whose field at 8 is local 4
// (n), i at 8, s at 12.
TEST_F(Translator, AConditionOfALocalAndALocalOrFieldIsOneRow) {
    for (const bool field : {false, true}) {
        for (const int32_t n : {0, 5}) {
            SCOPED_TRACE(n + (field ? 100 : 0));
            KTestProgram p;
            KImageBuilder &b = p.b;
            KNotes fused;
            const KLabel head = b.NewLabel(), done = b.NewLabel(), route = b.NewLabel();
            // The right operand: the field of `this` (n), or the local at `local`.
            const auto pushRight = [&](int32_t local) {
                if (field) {
                    b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(8);
                    b.Op(Op::DP_PushMem).U32(4);
                } else {
                    PushLocal(b, local);
                }
            };
            b.Op(Op::PushNulls).U32(16);
            LocalZeroHoldsAFieldAtLocalFour(b);
            SetLocal(b, 4, n);
            SetLocal(b, 8, 0);
            SetLocal(b, 12, 0);
            b.Bind(head);
            ExpectRow(b, fused,
                      field ? Fused::FormLocalBranch_IntComparison_IntThisField : Fused::FormLocalBranch_IntComparison_IntLocal);
            b.Op(Op::PushNulls).U32(4);
            PushLocal(b, 8);
            pushRight(4);
            b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
            b.Op(Op::Remove).U32(4);
            RemoveToNext(b);
            b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
            // s = s + i, or s = s + this.field: the whole statement as one row.
            ExpectRow(b, fused,
                      field ? Fused::FormLocalAssign_IntArithmetic_IntThisField : Fused::FormLocalAssign_IntArithmetic_IntLocal);
            const KLabel stored = b.NewLabel();
            AssignTarget(b, 12);
            PushLocal(b, 12);
            pushRight(8);
            b.Op(Op::SLPInt_Add_SLInt_SLPP);
            RemoveOperands(b, stored);
            b.Op(Op::SLInt_Copy_PrevDrf);
            b.Bind(stored);
            StoreEnd(b, route);
            b.Op(Op::BPOff_SetDP).I32(8);
            b.Op(Op::DPDrf_IntInc);
            b.Op(Op::Jump).To(head);
            b.Bind(route);
            KeepValue(b, 2, -1);
            b.Op(Op::Exception_Drop);
            b.Bind(done);
            PushLocal(b, 12);
            Keep(b, 0);
            EndKeepingState(b, 16);

            const KRunOutcome run = PlacedAndRunBothWays(p, fused);
            EXPECT_EQ(run.Output, OkLine(0));
            EXPECT_EQ(run.Static(0), field ? n * n : n * (n - 1) / 2);
            EXPECT_EQ(run.Static(2), 0);
        }
    }
}

// The shapes of text walked unit by unit and of elements of a pointer field of `this`, as the
// compiler writes them: each statement runs as the row named for it, and the units and elements
// land where the instructions put them. Locals: p at 0 (a `byte*`, later an `int*`), i at 4, c at 8,
// `this` at 12 (an object whose field at 0 is local p), j at 16, the data from 20.
TEST_F(Translator, UnitsAndFieldElementsRunAsTheRowsOfTheirShapes) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    KNotes fused;
    const KLabel route = b.NewLabel(), skip = b.NewLabel();
    constexpr int32_t pointer = 0, i = 4, c = 8, self = 12, j = 16, data = 20;
    b.Op(Op::PushNulls).U32(36);
    for (const auto &[off, at] : {std::pair{pointer, data}, std::pair{self, pointer}}) {
        b.Op(Op::BPOff_SetDP).I32(off);
        b.Op(Op::DP_Push);
        b.Op(Op::BPOff_SetDP).I32(at);
        b.Op(Op::DP_Push);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    for (const auto &[off, value] : {std::pair{data, 0x00420041}, {data + 4, 0x00440043}, {data + 8, 7}, {data + 12, 9},
                                    {i, 1}, {j, 2}})
        SetLocal(b, off, value);
    const auto elementAt = [&](Op pointerOp, int32_t index, int32_t multiplier) {
        if (pointerOp == Op::BPOffDrfOff_SetDP) {
            b.Op(pointerOp).I32(self).I32(0);
        } else {
            b.Op(pointerOp).I32(pointer);
        }
        b.Op(Op::E_DPDrfNN_Push).To(route);
        PushLocal(b, index);
        b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(multiplier);
        b.Op(Op::SL_Remove);
        b.Op(Op::E_SL_Remove).To(route);
    };
    // c = (int) p[i]
    ExpectRow(b, fused, Fused::FormLocalStore_IntUnitElement);
    AssignTarget(b, c);
    elementAt(Op::BPOff_SetDP, i, 2);
    b.Op(Op::DP_PushMem).U32(2);
    b.Op(Op::SLChar_CastInt_SLP);
    b.Op(Op::E_Remove).To(route).U32(2);
    b.Op(Op::SLInt_Copy_PrevDrf);
    StoreEnd(b, route);
    // p[i] = (byte) 0x61
    ExpectRow(b, fused, Fused::FormStoreUnit_Element_IntConstant);
    elementAt(Op::BPOff_SetDP, i, 2);
    b.Op(Op::DP_Push);
    b.Op(Op::PushNulls).U32(2);
    b.Op(Op::PushInt).I32(0x61);
    b.Op(Op::SLInt_CastChar_SLP);
    b.Op(Op::E_Remove).To(route).U32(4);
    b.Op(Op::SPOff_MemCopy_PrevDrf).I32(-2);
    b.Op(Op::E_Remove).To(route).U32(2);
    b.Op(Op::E_SL_Remove).To(route);
    // p = p + 2: two units on, where the ints start
    b.Op(Op::BPOff_SetDP).I32(pointer);
    b.Op(Op::DP_Push);
    PushLocal(b, pointer);
    ExpectRow(b, fused, Fused::FormOffsetStore_IntConstant);
    b.Op(Op::PushInt).I32(2);
    b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(2);
    b.Op(Op::E_Remove).To(route).U32(4);
    b.Op(Op::SLInt_Copy_PrevDrf);
    StoreEnd(b, route);
    // keys[i] = keys[j], keys the field at 0 of `this`
    ExpectRow(b, fused, Fused::FormCopy4_FieldElement_FieldElement);
    elementAt(Op::BPOffDrfOff_SetDP, i, 4);
    b.Op(Op::DP_Push);
    elementAt(Op::BPOffDrfOff_SetDP, j, 4);
    b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(4);
    b.Op(Op::E_SL_Remove).To(route);
    // if (keys[i]) j = 100
    ExpectRow(b, fused, Fused::FormBranch_BoolFieldElement);
    elementAt(Op::BPOffDrfOff_SetDP, i, 4);
    b.Op(Op::DP_PushMem).U32(4);
    b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(skip);
    SetLocal(b, j, 100);
    b.Bind(skip);
    b.Bind(route);
    for (const int32_t local : {c, j, data, data + 4, data + 8, data + 12}) {
        PushLocal(b, local);
        Keep(b, local / 4);
    }
    b.Op(Op::Remove).U32(36);
    b.Op(Op::Return);

    const KRunOutcome run = PlacedAndRunBothWays(p, fused);
    EXPECT_EQ(run.Output, OkLine(0));
    EXPECT_EQ(run.Static(c / 4), 0x42);
    EXPECT_EQ(run.Static(j / 4), 100);
    EXPECT_EQ(run.Static(data / 4), 0x00610041);
    EXPECT_EQ(run.Static(data / 4 + 1), 0x00440043);
    EXPECT_EQ(run.Static(data / 4 + 2), 9);
    EXPECT_EQ(run.Static(data / 4 + 3), 9);
}

// The rows that fix a Length are placed only where the code holds that length; a jump into the
// middle of one leaves the run to the instructions from there; a failure in a row's second or
// third instruction names that instruction, and the stack runs out at the same depth.
TEST_F(Translator, StatementRowsKeepTheirInstructionsLengthsTargetsAndFailures) {
    for (const bool other : {false, true}) {
        SCOPED_TRACE(other ? "another length" : "the compiler's length");
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel route = b.NewLabel(), done = b.NewLabel();
        b.Op(Op::PushNulls).U32(8);
        SetLocal(b, 4, 3);
        const uint32_t start = b.CodeSize();
        b.Op(Op::PushNulls).U32(other ? 8 : 4);
        PushLocal(b, 4);
        b.Op(Op::PushInt).I32(5);
        b.Op(Op::SLPInt_CompareL_SLInt_SLPP);
        RemoveOperands(b, route);
        b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
        b.Bind(route);
        b.Bind(done);
        EndKeepingState(b, other ? 16 : 12);
        const std::vector<uint8_t> image = p.Build();
        // The whole condition is one row where the slot has the compiler's length; elsewhere the
        // row at the start takes the slot only with a length it does not fix to another.
        const KTranslatedCode form = Translate(image);
        if (!other) {
            EXPECT_EQ(Reach(form, start), 8u);
        }
        if (other && form.At(start) >= kVMOpcodeCount) {
            const uint32_t length = KTranslatedCode::FusedLength(static_cast<KFusedOp>(form.At(start) - kVMOpcodeCount), 0);
            EXPECT_TRUE(length == 0 || length == 8) << length;
        }
        EXPECT_EQ(RunBothWays(image).Output, OkLine(0));
    }
    {
        SCOPED_TRACE("a jump into the middle");
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel middle = b.NewLabel(), done = b.NewLabel();
        b.Op(Op::PushNulls).U32(8);
        SetLocal(b, 0, 9);
        // `local 4 = local 0 + 1` from its read of local 0 on: the address and the slot first.
        b.Op(Op::BPOff_SetDP).I32(4);
        b.Op(Op::DP_Push);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(0);
        b.Op(Op::Jump).To(middle);
        const uint32_t start = b.CodeSize();
        b.Op(Op::BPOff_SetDP).I32(8);
        b.Op(Op::DP_Push);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(4);
        b.Bind(middle);
        const uint32_t target = b.CodeSize();
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Op(Op::E_Remove).To(done).U32(4);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Bind(done);
        b.Op(Op::Remove).U32(4);
        PushLocal(b, 4);
        Keep(b, 0);
        EndKeepingState(b, 12);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        EXPECT_GT(Reach(form, start), 4u);
        EXPECT_EQ(FirstOf(form, target), Op::DP_PushMem);
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), 10);
    }
    uint32_t third = 0;
    const std::vector<std::string> outputs = RunFusedCases({
        {"a block outside the machine's memory in the third instruction",
         [&](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel(), done = b.NewLabel();
             Expect(b, fused);
             b.Op(Op::PushNulls).U32(4);
             b.Op(Op::BPOff_SetDP).I32(static_cast<int32_t>(0x80000000u));
             third = b.CodeSize();
             b.Op(Op::DP_PushMem).U32(4);
             b.Op(Op::PushInt).I32(5);
             b.Op(Op::SLPInt_CompareGE_SLInt_SLPP);
             RemoveOperands(b, route);
             b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(done);
             b.Bind(route);
             b.Bind(done);
         },
         ""},
    });
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NE(outputs[0].find(At(third) + "Memory block outside the machine's memory"), std::string::npos)
        << outputs[0];
    {
        SCOPED_TRACE("the stack runs out inside a row");
        // A routine that calls itself with `n + 1` for ever; each call keeps its stack top first,
        // so the deepest one's is in the static words both runs must leave alike.
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel routine = b.NewLabel(), route = b.NewLabel();
        ShortenStackTo(b, kRecursionStack);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::Call).To(routine);
        b.Op(Op::Remove).U32(8);
        b.Op(Op::Return);
        b.Bind(routine);
        b.Op(Op::SPOff_PushAddr).I32(0);
        Keep(b, 0);
        const uint32_t start = b.CodeSize();
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(-12);
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        RemoveOperands(b, route);
        b.Op(Op::Call).To(routine);
        b.Bind(route);
        b.Op(Op::Return);
        const std::vector<uint8_t> image = p.Build();
        EXPECT_EQ(EntryName(Translate(image), start), FusedName(Fused::NextCallLocalConstant_SLPInt_Add_SLInt_SLPP));
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, "[Runtime error] Stack is exhausted, it is necessary to increase\n");
    }
}

// The remainder row at the edges of the int range and of the signs: its int quotient is the
// conversion of the division's double, the double is written as the division writes it, and a
// zero divisor raises inside the row and leaves by the routes.
TEST_F(Translator, TheRemainderRowGivesTheStateOfItsInstructions) {
    const struct {
        int32_t Value, Divisor;
    } pairs[] = {{INT32_MIN, -1}, {INT32_MIN, 7}, {INT32_MAX, -1000003}, {-7, 2}, {7, -2}, {-1, INT32_MIN}, {5, 0}};
    std::vector<KFusedCase> cases;
    for (const auto &pair : pairs) {
        cases.push_back({"a remainder", [pair](KTestProgram &p, KNotes &fused) {
                             KImageBuilder &b = p.b;
                             const KLabel route = b.NewLabel();
                             SetLocal(b, 4, pair.Value);
                             EmitRemainderStatement(b, fused, 0, 4, pair.Divisor, route);
                             b.Bind(route);
                             p.KeepRaisedAndDrop(KRaisedException::DivideByZero, 2);
                             PushLocal(b, 0);
                             Keep(b, 0);
                         },
                         OkLine(0)});
    }
    RunFusedCases(cases);
}

// A remainder's operand in the compiler's shape: a constant, the int local at `local`, or the field
// of `this` there (local 0 holds `this`, LocalZeroHoldsAFieldAtLocalFour: its field at `local` + 4
// is that local).
enum class KRemainderOperand : uint8_t { Constant, Local, ThisField };
void PushRemainderOperand(KImageBuilder &b, KRemainderOperand operand, int32_t local, int32_t constant) {
    switch (operand) {
    case KRemainderOperand::Constant:
        b.Op(Op::PushInt).I32(constant);
        return;
    case KRemainderOperand::Local:
        PushLocal(b, local);
        return;
    case KRemainderOperand::ThisField:
        b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(local + 4);
        b.Op(Op::DP_PushMem).U32(4);
        return;
    }
}

// `this.c = a - (int) (a / b) * b;` (c the field over local 12) in the compiler's shape: the target
// with the difference's slot, then one row from the dividend (local 4, or the field over it) to the
// store; the divisor is `divisor`, or local 8, or the field over it.
void EmitFieldRemainder(KImageBuilder &b, KNotes &fused, KRemainderOperand dividend, KRemainderOperand divisorForm,
                        int32_t divisor, Fused row, KLabel route) {
    b.Op(Op::BPOffDrfOff_SetDP).I32(0).I32(16);
    b.Op(Op::DP_Push);
    b.Op(Op::PushNulls).U32(4);
    ExpectRow(b, fused, row);
    EmitRemainder(b, [&] { PushRemainderOperand(b, dividend, 4, 0); },
                  [&] { PushRemainderOperand(b, divisorForm, 8, divisor); });
    EmitRemainderStore(b, route);
}

// The remainder rows of a local's or a field's int by a constant, a local or a field (a generator's
// `x = x - (int) (x / m) * m`) at the edges of the int range and of the signs, and with a zero
// divisor, which raises inside the row and leaves by the routes.
TEST_F(Translator, RemaindersOfLocalsAndFieldsGiveTheStateOfTheirInstructions) {
    using enum KRemainderOperand;
    const struct {
        KRemainderOperand Dividend, Divisor;
        Fused Row;
    } forms[] = {{Local, Constant, Fused::FormRemainderStore_IntLocal_IntConstant},
                 {Local, Local, Fused::FormRemainderStore_IntLocal_IntLocal},
                 {Local, ThisField, Fused::FormRemainderStore_IntLocal_IntThisField},
                 {ThisField, Constant, Fused::FormRemainderStore_IntThisField_IntConstant},
                 {ThisField, Local, Fused::FormRemainderStore_IntThisField_IntLocal},
                 {ThisField, ThisField, Fused::FormRemainderStore_IntThisField_IntThisField}};
    const struct {
        int32_t Value, Divisor;
    } pairs[] = {{INT32_MIN, -1}, {INT32_MAX, -1000003}, {-7, 2}, {7, -2}, {-1, INT32_MIN}, {5, 0}};
    std::vector<KFusedCase> cases;
    for (const auto &form : forms) {
        for (const auto &pair : pairs) {
            cases.push_back({KTranslatedCode::FusedName(form.Row), [form, pair](KTestProgram &p, KNotes &fused) {
                                 KImageBuilder &b = p.b;
                                 const KLabel route = b.NewLabel();
                                 b.Op(Op::PushNulls).U32(8);  // locals 8 and 12
                                 LocalZeroHoldsAFieldAtLocalFour(b);
                                 SetLocal(b, 4, pair.Value);
                                 SetLocal(b, 8, pair.Divisor);
                                 EmitFieldRemainder(b, fused, form.Dividend, form.Divisor, pair.Divisor, form.Row, route);
                                 b.Bind(route);
                                 p.KeepRaisedAndDrop(KRaisedException::DivideByZero, 2);
                                 PushLocal(b, 12);
                                 Keep(b, 0);
                                 b.Op(Op::Remove).U32(8);
                             },
                             OkLine(0)});
        }
    }
    RunFusedCases(cases);
}

// A row apart from the run loop weighs more than one the loop holds: `if (i - (int) (i / 3) * 3 ==
// 0) throw (...)` runs as the loop's rows of its slots and quotient, its product, its difference,
// its comparison and the object's construction, not as the slots, the remainder's row and a
// comparison row apart, which make one dispatch fewer but two calls out of the loop.
TEST_F(Translator, ARowApartWeighsMoreThanARowInTheLoop) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    KNotes fused;
    const KLabel afterCompare = b.NewLabel(), otherwise = b.NewLabel(), constructor = b.NewLabel();
    b.Op(Op::PushNulls).U32(8);
    SetLocal(b, 4, 10);
    ExpectRow(b, fused, Fused::SlotsLocalSlotsAndQuotient);
    b.Op(Op::PushNulls).U32(4);  // the comparison's slot and the difference's
    b.Op(Op::PushNulls).U32(4);
    EmitRemainder(b, [&] { PushLocal(b, 4); }, [&] { b.Op(Op::PushInt).I32(3); });
    RemoveOperands(b, afterCompare);
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::SLPInt_CompareE_SLInt_SLPP);
    b.Op(Op::Remove).U32(4);
    b.Bind(afterCompare);
    ExpectRow(b, fused, Fused::ConditionAndConstruct);
    b.Op(Op::E_Remove).To(otherwise).U32(4);
    b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(otherwise).To(otherwise);
    b.Op(Op::AllocateObject_PushRef).U32(16);  // not reached: 10 leaves 1
    b.Op(Op::Call).To(constructor);
    b.Op(Op::Remove).U32(4);
    KeepValue(b, 0, 1);
    b.Bind(otherwise);
    EndKeepingState(b, 8);
    b.Bind(constructor);
    b.Op(Op::Return);
    PlacedAndRunBothWays(p, fused);
}

// The statement rows run whole in registers only where nothing can go otherwise; elsewhere as
// their instructions. Either way they leave what their instructions leave one by one: here with
// the locals read and the variable written inside the statement's own stack bytes (a push
// changes a local before its read), in the frame, and with an exception pending at the start.
TEST_F(Translator, StatementRowsInRegistersLeaveTheStateOfTheirInstructions) {
    // RunFusedCases's frame holds 8 bytes of locals; the statement's stack bytes follow them.
    std::vector<KFusedCase> cases;
    for (const int32_t local : {4, 8, 12, 16, 24, 28, 32, 40}) {
        for (const int32_t target : {0, 8, 20}) {
            cases.push_back({"a remainder", [=](KTestProgram &p, KNotes &fused) {
                                 KImageBuilder &b = p.b;
                                 const KLabel route = b.NewLabel();
                                 SetLocal(b, 4, 1234567);
                                 EmitRemainderStatement(b, fused, target, local, 1000, route);
                                 b.Bind(route);
                                 PushLocal(b, 0);
                                 Keep(b, 0);
                             },
                             OkLine(0)});
            cases.push_back({"a sum of a product", [=](KTestProgram &p, KNotes &fused) {
                                 KImageBuilder &b = p.b;
                                 const KLabel end = b.NewLabel();
                                 SetLocal(b, 4, 1234567);
                                 ExpectRow(b, fused,
                                           Fused::AssignLocalOperationsStatement_SLPInt_Multiply_SLInt_SLPP_SLPInt_Add_SLInt_SLPP);
                                 EmitSumOfProduct(b, target, local, 4, b.NewLabel());
                                 StoreEnd(b, end);
                                 b.Bind(end);
                                 PushLocal(b, 0);
                                 Keep(b, 0);
                             },
                             OkLine(0)});
        }
    }
    cases.push_back({"an exception pending at the start", [](KTestProgram &p, KNotes &fused) {
                         KImageBuilder &b = p.b;
                         const KLabel route = b.NewLabel(), raised = b.NewLabel();
                         SetLocal(b, 4, 7);
                         // A division by zero whose route is the statement: it starts with the
                         // exception pending, and its first operator's removal takes the route.
                         b.Op(Op::PushNulls).U32(8);
                         b.Op(Op::PushInt).I32(1);
                         b.Op(Op::PushInt).I32(0);
                         b.Op(Op::E_SLPInt_Divide_SLInt_SLPP).To(raised);
                         b.Bind(raised);
                         EmitRemainderStatement(b, fused, 0, 4, 3, route);
                         b.Bind(route);
                         p.KeepRaisedAndDrop(KRaisedException::DivideByZero, 4);
                         b.Op(Op::Remove).U32(12);  // the division's slot and operands
                         PushLocal(b, 0);
                         Keep(b, 0);
                     },
                     OkLine(0)});
    RunFusedCases(cases);
}

// A statement row reaches over a place that a route from before it leads to as over those its
// own routes lead to; a fault inside the row names the instruction that failed, and the stack
// runs out where it does one by one.
TEST_F(Translator, AStatementRowReachesOverARouteFromOutside) {
    for (const bool fromOutside : {false, true}) {
        SCOPED_TRACE(fromOutside ? "a route from before the row" : "its own routes only");
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel afterAdd = b.NewLabel(), end = b.NewLabel();
        b.Op(Op::PushNulls).U32(12);
        SetLocal(b, 0, 5);
        SetLocal(b, 4, 6);
        if (fromOutside) b.Op(Op::E_ExceptionJump).To(afterAdd);  // never taken
        const uint32_t start = b.CodeSize();
        KNotes fused;
        EmitSumOfProduct(b, 8, 0, 4, afterAdd);
        StoreEnd(b, end);
        b.Bind(end);
        PushLocal(b, 8);
        Keep(b, 0);
        EndKeepingState(b, 12);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        CheckNotes(form, fused);
        EXPECT_EQ(EntryName(form, start),
                  FusedName(Fused::AssignLocalOperationsStatement_SLPInt_Multiply_SLInt_SLPP_SLPInt_Add_SLInt_SLPP));
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, OkLine(0));
        EXPECT_EQ(run.Static(0), 5 + 6 * 7);
    }
    // The fifth instruction reads a local far outside the cage.
    uint32_t fifth = 0;
    const std::vector<std::string> outputs = RunFusedCases({
        {"a block outside the machine's memory in the fifth instruction",
         [&](KTestProgram &p, KNotes &fused) {
             KImageBuilder &b = p.b;
             const KLabel route = b.NewLabel();
             fifth = b.CodeSize() + 2 * kVMOpSize[VMOpByte(Op::BPOff_SetDP)] + kVMOpSize[VMOpByte(Op::DP_Push)] +
                     kVMOpSize[VMOpByte(Op::PushNulls)];
             EmitRemainderStatement(b, fused, 0, static_cast<int32_t>(0x80000000u), 7, route);
             b.Bind(route);
         },
         ""},
    });
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_NE(outputs[0].find(At(fifth) + "Memory block outside the machine's memory"), std::string::npos) << outputs[0];
    // The room for a row's run of pushes is checked once; the stack still runs out at the push
    // that finds none, wherever the frames leave the stack's end.
    for (const uint32_t padding : {0u, 4u, 8u, 12u, 16u, 20u, 24u, 28u}) {
        SCOPED_TRACE("the stack runs out inside a statement row, frames padded by " + std::to_string(padding));
        // A routine that runs the statement and calls itself for ever; each call keeps its stack
        // top first, so the deepest one's is in the static words both runs must leave alike.
        KTestProgram p;
        KImageBuilder &b = p.b;
        KNotes fused;
        const KLabel routine = b.NewLabel(), route = b.NewLabel();
        ShortenStackTo(b, kRecursionStack);
        b.Op(Op::Call).To(routine);
        b.Op(Op::Return);
        b.Bind(routine);
        b.Op(Op::SPOff_PushAddr).I32(0);
        Keep(b, 0);
        b.Op(Op::PushNulls).U32(12 + padding);
        EmitRemainderStatement(b, fused, 0, 4, 7, route);
        b.Op(Op::Call).To(routine);
        b.Bind(route);
        b.Op(Op::Return);
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        CheckNotes(form, fused);
        const KRunOutcome run = RunBothWays(image);
        EXPECT_EQ(run.Output, "[Runtime error] Stack is exhausted, it is necessary to increase\n");
    }
}

// A row leaves unchecked only the removals of what its own earlier steps pushed; the others are
// checked as their instructions check them, so on a stack that holds too little the row fails at
// the same instruction as one by one: its first removal, its second, or neither.
TEST_F(Translator, ARowChecksTheRemovalsItsOwnPushesDoNotCover) {
    std::vector<std::string> failures;
    for (uint32_t removed = 0; removed <= 64; removed += 4) {
        SCOPED_TRACE(removed);
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel route = b.NewLabel();
        b.Op(Op::Remove).U32(removed);  // from the stack the run starts with; may fail itself
        const uint32_t start = b.CodeSize();
        StoreEnd(b, route);
        b.Bind(route);
        b.Op(Op::NormalExit);
        const std::vector<uint8_t> image = p.Build();
        EXPECT_EQ(EntryName(Translate(image), start), FusedName(Fused::StoreEnd));
        const std::string output = RunBothWays(image).Output;
        for (const uint32_t at : {start, start + kVMOpSize[VMOpByte(Op::E_Remove)]}) {
            if (output.find(At(at) + "Stack underflow: removing 4 bytes") != std::string::npos)
                failures.push_back(At(at));
        }
    }
    // Some start makes the first removal fail, and the next one the second.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0], failures[1]);
}

TEST_F(Translator, TheFormCoversTheCodeAndTheZerosAfterIt) {
    // Bytes the walk does not meet as instruction starts keep their opcode; the entries after the
    // code are the invalid opcode 0, as the cage's bytes there are.
    const std::vector<uint8_t> code = {VMOpByte(Op::BPOff_SetDP), 0, 0, 0, 0, 0, 0, 0,
                                       VMOpByte(Op::DP_PushMem), 0, 0, 0, 4, 0, 0, 0,
                                       200,
                                       VMOpByte(Op::BPOff_SetDP), 0, 0, 0, 0, 0, 0, 0,
                                       VMOpByte(Op::DP_PushMem), 0, 0, 0, 4, 0, 0, 0};
    const KTranslatedCode form = KTranslatedCode::Translate(code.data(), static_cast<uint32_t>(code.size()));
    ASSERT_FALSE(form.Empty());
    EXPECT_EQ(Reach(form, 0), 2u);
    EXPECT_EQ(form.At(8), VMOpByte(Op::DP_PushMem));
    EXPECT_EQ(form.At(12), 4);
    EXPECT_EQ(form.At(16), 200);
    EXPECT_EQ(Reach(form, 17), 2u);
    for (uint32_t i = 0; i < kFooterSize; ++i) EXPECT_EQ(form.At(static_cast<uint32_t>(code.size()) + i), 0);
}

TEST_F(Translator, ACodeTooLargeForTheFormIsLeftToThePlainLoop) {
    // The size is judged before a byte is read.
    const uint8_t code[1] = {VMOpByte(Op::NormalExit)};
    EXPECT_TRUE(KTranslatedCode::Translate(code, kMaxTranslatedCode + 1).Empty());
    EXPECT_FALSE(KTranslatedCode::Translate(code, 1).Empty());
}

TEST_F(Translator, ATracedRunListsEveryInstructionOfASequence) {
    // Tracing runs the plain loop: a line for each of the three instructions that are one
    // superinstruction in an untraced run.
    KTempDirectory dir;
    const std::string path = dir.PathOf("sequence.vm");
    const KRunOutcome run = RunStartProcedure(
        [](KImageBuilder &b) {
            b.Op(Op::PushNulls).U32(4);   // 22
            b.Op(Op::BPOff_SetDP).I32(-16);  // 30
            b.Op(Op::DP_PushMem).U32(4);  // 38
            b.Op(Op::Remove).U32(4);      // 46
        },
        true, std::u16string(path.begin(), path.end()));
    EXPECT_EQ(run.Output, OkLine(0));
    std::string expected;
    for (const char *line : {"0", "22", "30", "38", "46", "54", "8", "16"}) {
        for (const char *p = line; *p; ++p) expected += {*p, '\0'};
        expected += std::string("\r\0\n\0", 4);
    }
    EXPECT_EQ(dir.Read("sequence.run.log"), expected);
}

// The local whose value a row reads as an int (an operand, an element's index), and the one its
// other steps address (an object, a pointer, a variable assigned).
constexpr int32_t kValueLocal = 8, kAddressLocal = 4;

// The instructions of row `op`, with operands of each kind that keep them going (a local's offset
// kValueLocal where the next instruction reads the local's value, else offsets 4, other numbers
// 3, jumps to `after`, routes to `route`), and after a release's first half that the row takes
// with its second half, that second half. A family's step is its instruction number `choice`
// (modulo the family's size). Returns the row's first instruction's offset.
uint32_t EmitRowInstructions(KTestProgram &p, KFusedOp op, KLabel after, KLabel route, size_t choice) {
    KImageBuilder &b = p.b;
    const KImageRef object = b.Object(p.exception, 16), text = b.String(u"x");
    const uint32_t start = b.CodeSize();
    const std::vector<KVMOp> instructions = KTranslatedCode::FusedOps(op);
    struct KEmitted {
        KVMOp Instruction;
        uint32_t Length;
        bool Taken = false;  // its jump or route leads to the next instruction (the row follows it)
    };
    std::vector<KEmitted> emitted;
    for (size_t step = 0; step < instructions.size(); ++step) {
        // A Length the row fixes, or one that no row fixes.
        const uint32_t length = KTranslatedCode::FusedLength(op, step) != 0 ? KTranslatedCode::FusedLength(op, step) : 12;
        KVMOp instruction = instructions[step];
        if (const KOperatorFamily family = KTranslatedCode::FusedFamily(op, step); family != KOperatorFamily::None) {
            std::vector<KVMOp> members;
            for (int opcode = 0; opcode < kVMOpcodeCount; ++opcode) {
                if (kOperatorFamilyOf[opcode] == family) members.push_back(static_cast<KVMOp>(opcode));
            }
            instruction = members[(choice + step) % members.size()];
        }
        emitted.push_back({instruction, length, KTranslatedCode::FusedTaken(op, step)});
        if (KTranslatedCode::FusedHasTail(op, step)) emitted.push_back({KTranslatedCode::FusedTail(op, step), 8});
    }
    for (size_t k = 0; k < emitted.size(); ++k) {
        const auto &[instruction, length, taken] = emitted[k];
        const bool readsValue =
            instruction == Op::BPOff_SetDP && k + 1 < emitted.size() && emitted[k + 1].Instruction == Op::DP_PushMem;
        const KLabel followed = b.NewLabel();
        b.Op(instruction);
        const KVMOpInfo &info = VMOpInfo(instruction);
        for (int i = 0; i < info.OperandCount; ++i) {
            const KVMOperandInfo &operand = info.Operands[i];
            const std::string_view name = operand.Name;
            if (taken && operand.Offset == TargetOperandOffset(instruction)) {
                b.To(followed);
            } else if (operand.Kind == KVMOperandKind::Route) {
                b.To(route);
            } else if (operand.Kind == KVMOperandKind::Code) {
                b.To(after);
            } else if (operand.Kind == KVMOperandKind::Image) {
                const bool isClass = instruction == Op::Exception_Is || instruction == Op::E_DPDrfObj_Cast ||
                                     std::string_view(info.Name).find("Rtti") != std::string_view::npos;
                b.Ref(isClass ? b.ClassPointer(p.exception) : instruction == Op::PushStringRef ? text : object);
            } else if (operand.Type == KVMOperandType::I16 || operand.Type == KVMOperandType::U16) {
                b.I16(1);
            } else if (operand.Type == KVMOperandType::F64) {
                b.F64(1.5);
            } else if (name == "Length") {
                b.I32(static_cast<int32_t>(length));
            } else if (name.find("Off") != std::string_view::npos) {
                b.I32(readsValue ? kValueLocal : kAddressLocal);
            } else {
                b.I32(3);
            }
        }
        b.Bind(followed);
    }
    return start;
}

// The end of a row's run: the state after it, or after the machine exception its route takes.
void EmitRowEnds(KTestProgram &p, KLabel after, KLabel route) {
    KImageBuilder &b = p.b;
    b.Bind(after);
    KeepState(b);
    b.Op(Op::NormalExit);
    b.Bind(route);
    p.KeepRaisedAndDrop(KRaisedException::NoObject, 0);
    KeepState(b);
    b.Op(Op::NormalExit);
}

// Every superinstruction, with operands of each kind that keep its instructions going (a frame
// of locals whose first holds the address of the third, and addresses of locals on the stack as
// operands), gives the state of its instructions one by one, wherever it ends: past its last
// instruction, at a route, a jump or a failure.
TEST_F(Translator, EverySuperinstructionGivesTheStateOfItsInstructionsOneByOne) {
    for (uint16_t row = 0; row < kFusedOpCount; ++row) {
        const auto op = static_cast<KFusedOp>(row);
        SCOPED_TRACE(KTranslatedCode::FusedName(op));
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel after = b.NewLabel(), route = b.NewLabel();
        b.Op(Op::PushNulls).U32(32);
        b.Op(Op::BPOff_SetDP).I32(0);  // local 0 := the address of local 8
        b.Op(Op::DP_Push);
        b.Op(Op::BPOff_SetDP).I32(8);
        b.Op(Op::DP_Push);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
        for (int32_t k = 0; k < 6; ++k) {  // addresses of locals as operands
            b.Op(Op::BPOff_SetDP).I32(4 * k);
            b.Op(Op::DP_Push);
        }
        const uint32_t start = EmitRowInstructions(p, op, after, route, row);
        EmitRowEnds(p, after, route);
        const std::vector<uint8_t> image = p.Build();
        // A quiet destructor's row is placed only at a destructor's shape (its own test); here
        // its instructions are HideException's. The add after a conversion's removal is placed as
        // the loop's row that takes the same instructions at any length (a row apart weighs more).
        KFusedOp placed = op;
        if (op == Fused::QuietDestructor) placed = Fused::HideException;
        if (op == Fused::RemovedAndConstantOperate_SLPInt_Add_SLInt_SLPP)
            placed = Fused::RemoveAndConstantOperate_SLPInt_Add_SLInt_SLPP;
        EXPECT_EQ(EntryName(Translate(image), start), KTranslatedCode::FusedName(placed));
        RunBothWays(image);
    }
}

// Every row that runs in registers leaves the state of its instructions one by one in each
// machine the rows meet: objects and pointers that lead to the frame (its stores land there too,
// and an element at the index kValueLocal holds is read and written there), null ones (the first
// instruction that loads through one raises, the route takes it), ones outside the machine's
// memory (a read fails, named with its instruction, or faults), an exception pending at its start
// (its removals take their routes), and a stack with room for one word (a push fails where it
// does one by one).
TEST_F(Translator, EveryRowInRegistersStopsWhereItsInstructionsWould) {
    enum class KMachine { LeadToTheFrame, Null, Outside, ExceptionPending, OneWordOfRoom };
    constexpr struct {
        KMachine Machine;
        const char *Name;
    } kMachines[] = {{KMachine::LeadToTheFrame, "objects in the frame"},
                     {KMachine::Null, "null objects"},
                     {KMachine::Outside, "objects outside the memory"},
                     {KMachine::ExceptionPending, "an exception pending"},
                     {KMachine::OneWordOfRoom, "room for one word"}};
    constexpr uint32_t kLocals = 32, kOperands = 24, kEntered = 16;  // bytes on the stack at the row
    size_t rows = 0;
    for (uint16_t row = 0; row < kFusedOpCount; ++row) {
        const auto op = static_cast<KFusedOp>(row);
        std::vector<KFusedStep> steps;
        for (size_t k = 0; k < KTranslatedCode::FusedOps(op).size(); ++k) {
            KFusedStep step(KTranslatedCode::FusedOps(op)[k], KTranslatedCode::FusedLength(op, k));
            if (KTranslatedCode::FusedHasTail(op, k)) step = KFusedStep::Released(step.Op, KTranslatedCode::FusedTail(op, k));
            step.Family = KTranslatedCode::FusedFamily(op, k);
            step.Taken = KTranslatedCode::FusedTaken(op, k);
            steps.push_back(step);
        }
        if (!StepsRunInRegisters(steps)) continue;
        ++rows;
        for (size_t m = 0; m < std::size(kMachines); ++m) {
            SCOPED_TRACE(std::string(KTranslatedCode::FusedName(op)) + ", " + kMachines[m].Name);
            const KMachine machine = kMachines[m].Machine;
            KTestProgram p;
            KImageBuilder &b = p.b;
            const KImageRef pending = b.Object(p.exception, 16);
            const KLabel after = b.NewLabel(), route = b.NewLabel();
            b.Op(Op::PushNulls).U32(kLocals);
            for (int32_t k = 0; k < 8 && machine != KMachine::Null; ++k) {
                b.Op(Op::BPOff_SetDP).I32(4 * k);
                b.Op(Op::DP_Push);
                if (4 * k == kValueLocal) {  // an element's index: the pointer's next element
                    b.Op(Op::PushInt).I32(1);
                } else if (machine == KMachine::Outside) {
                    b.Op(Op::PushInt).I32(0x7FFFFFF0);
                } else {  // the address of local 16
                    b.Op(Op::BPOff_SetDP).I32(16);
                    b.Op(Op::DP_Push);
                }
                b.Op(Op::SLInt_Copy_PrevDrf);
                b.Op(Op::Remove).U32(8);
            }
            if (machine == KMachine::ExceptionPending) EmitPendingException(b, pending);
            if (machine == KMachine::OneWordOfRoom) b.Op(Op::Push).U32(kStackCapacity - kEntered - kLocals - kOperands - 4);
            for (int32_t k = 0; k < 6; ++k) {  // addresses of locals as operands
                b.Op(Op::BPOff_SetDP).I32(4 * k);
                b.Op(Op::DP_Push);
            }
            EmitRowInstructions(p, op, after, route, row + m);
            EmitRowEnds(p, after, route);
            RunBothWays(p.Build());
        }
    }
    EXPECT_GT(rows, 100u);
}

// ---- Quiet destructors -----------------------------------------------------------------------

// The destructor the compiler gives a class without reference fields: the pending exception
// hidden, a jump that always lands on its restoration, and the return; the bytes the jump passes
// over are those of the field releases a pending exception would run.
void EmitQuietDestructor(KImageBuilder &b, KLabel destructor) {
    const KLabel pop = b.NewLabel();
    b.Bind(destructor);
    b.Op(Op::Exception_PushHide);
    b.Op(Op::NoExceptionJump).To(pop);
    b.Op(Op::SL_SafeRefRemove_1);
    b.Op(Op::DestructorTail_2);
    b.Bind(pop);
    b.Op(Op::Exception_Pop);
    b.Op(Op::Return);
}

TEST_F(Translator, AQuietDestructorIsMarkedOnlyWhereItsJumpLandsOnThePopAndReturn) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    const KLabel quiet = b.NewLabel(), other = b.NewLabel(), popOnly = b.NewLabel(), elsewhere = b.NewLabel();
    b.Op(Op::Return);
    const uint32_t quietAt = b.CodeSize();
    EmitQuietDestructor(b, quiet);
    const uint32_t otherAt = b.CodeSize();
    b.Bind(other);  // the jump lands on a pop that a Remove follows
    b.Op(Op::Exception_PushHide);
    b.Op(Op::NoExceptionJump).To(popOnly);
    b.Bind(popOnly);
    b.Op(Op::Exception_Pop);
    b.Op(Op::Remove).U32(4);
    b.Op(Op::Return);
    const uint32_t elsewhereAt = b.CodeSize();
    b.Bind(elsewhere);  // the jump lands on a return
    b.Op(Op::Exception_PushHide);
    b.Op(Op::NoExceptionJump).To(quiet);
    b.Op(Op::Return);
    const KTranslatedCode form = Translate(p.Build());
    ASSERT_FALSE(form.Empty());
    EXPECT_EQ(EntryName(form, quietAt), FusedName(Fused::QuietDestructor));
    EXPECT_EQ(EntryName(form, otherAt), FusedName(Fused::HideException));
    EXPECT_EQ(EntryName(form, elsewhereAt), FusedName(Fused::HideException));
}

// The release forms a quiet destructor runs through.
struct KReleaseForm {
    KVMOp First;
    bool OnTop;  // the released object is the stack top (else a local)
};
const KReleaseForm kReleaseForms[] = {
    {Op::SL_SafeRefRemove_1, true},
    {Op::E_SL_SafeRefRemove_1, true},
    {Op::E_SLSafeDrfOff_DecObjCatcher__SL_Remove_1, true},
    {Op::BPOffDrf_SafeRefRemove_1, false},
    {Op::Null_Assign2Ref_SLDrf_1, false},
};

// A program that releases local 0, a new object of a class with a quiet destructor, at a count of
// `count`, with an exception pending or not; the release's second half follows it, or, in a
// damaged image, a PushInt that the destructor returns to. Then it keeps the words the call wrote
// above the stack top, the pending exception (static word 14) and the state.
std::vector<uint8_t> ReleaseThroughAQuietDestructor(const KReleaseForm &form, bool pending, int count,
                                                    bool secondHalf, uint32_t &releaseAt, uint32_t &destructorAt) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    const KLabel destructor = b.NewLabel(), route = b.NewLabel(), end = b.NewLabel();
    const KClassRef cls = p.AddClass(16, {}, &destructor);
    const KImageRef pendingObject = b.Object(p.exception, 16);
    b.Op(Op::PushNulls).U32(8);
    b.Op(Op::AllocateObject_PushRef).U32(16);  // local 0 (the slot below the locals)
    b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(8);
    if (count == 2) {
        b.Op(Op::BPOff_SetDP).I32(8);
        b.Op(Op::DPOffSafeDrf_IncRefCatcher).I32(0);
    }
    if (pending) {
        b.Op(Op::AssemblyOff_Push).Ref(pendingObject);
        b.Op(Op::E_Throw).To(route);  // to the next instruction: now pending
    }
    b.Bind(route);
    if (form.OnTop) {
        b.Op(Op::BPOffDrf_Push).I32(8);
    } else if (form.First == Op::Null_Assign2Ref_SLDrf_1) {
        b.Op(Op::BPOff_SetDP).I32(8);
        b.Op(Op::DP_Push);
    }
    releaseAt = b.CodeSize();
    b.Op(form.First);
    const KVMOpInfo &info = VMOpInfo(form.First);
    for (int i = 0; i < info.OperandCount; ++i) {
        if (info.Operands[i].Kind == KVMOperandKind::Route) {
            b.To(end);
        } else {
            b.I32(form.First == Op::BPOffDrf_SafeRefRemove_1 ? 8 : 0);
        }
    }
    const KVMOp second = ReleaseSecondHalf(form.First);
    if (secondHalf) {
        b.Op(second);
        if (second == Op::E_DestructorTail_2) b.To(end);
    } else {
        KeepValue(b, 15, 5);
    }
    b.Bind(end);
    // The words the call wrote above the stack top, then the pending exception.
    for (int32_t k = 0; k < 4; ++k) {
        b.Op(Op::SPOff_SetDP).I32(4 * k);
        b.Op(Op::DP_PushMem).U32(4);
        Keep(b, 10 + static_cast<uint32_t>(k));
    }
    b.Op(Op::Exception_PushHide);
    Keep(b, 14);
    KeepState(b);
    b.Op(Op::NormalExit);
    destructorAt = b.CodeSize();
    EmitQuietDestructor(b, destructor);
    return p.Build();
}

// Each release form whose object's destructor is quiet runs it inline in the translated form:
// the same registers, stack (the words the call wrote above the stack top included), heap and
// route as the plain loop's call, with and without a pending exception and at a count of 1 and 2.
TEST_F(Translator, AReleaseThroughAQuietDestructorLeavesTheStateOfTheCall) {
    for (const KReleaseForm &form : kReleaseForms) {
        for (const bool pending : {false, true}) {
            for (const int count : {1, 2}) {
                SCOPED_TRACE(std::string(VMOpInfo(form.First).Name) + (pending ? " with an exception pending" : "") +
                             " at count " + std::to_string(count));
                uint32_t releaseAt = 0, destructorAt = 0;
                const std::vector<uint8_t> image =
                    ReleaseThroughAQuietDestructor(form, pending, count, true, releaseAt, destructorAt);
                const KTranslatedCode translated = Translate(image);
                EXPECT_EQ(EntryName(translated, destructorAt), FusedName(Fused::QuietDestructor));
                EXPECT_EQ(translated.At(releaseAt), VMOpByte(form.First));  // its own handler, which runs it inline
                const KRunOutcome run = RunBothWays(image);
                EXPECT_EQ(run.Static(14) != 0, pending);  // hidden and restored by the destructor
            }
        }
    }
}

// A damaged image whose release is not followed by its second half: the destructor is called and
// returns to the byte after the release in both loops, not run inline with a second half the code
// does not hold.
TEST_F(Translator, AReleaseWithoutItsSecondHalfCallsItsQuietDestructor) {
    for (const KReleaseForm &form : kReleaseForms) {
        for (const bool pending : {false, true}) {
            SCOPED_TRACE(std::string(VMOpInfo(form.First).Name) + (pending ? " with an exception pending" : ""));
            uint32_t releaseAt = 0, destructorAt = 0;
            const std::vector<uint8_t> image =
                ReleaseThroughAQuietDestructor(form, pending, 1, false, releaseAt, destructorAt);
            const KTranslatedCode translated = Translate(image);
            EXPECT_EQ(EntryName(translated, destructorAt), FusedName(Fused::QuietDestructor));
            EXPECT_EQ(translated.At(releaseAt), kReleaseCallingDispatch);
            const KRunOutcome run = RunBothWays(image);
            EXPECT_EQ(run.Static(15), 5);  // the destructor returned to the PushInt
            EXPECT_EQ(run.LiveBlocks, 1u);  // no second half freed the object
        }
    }
}

// Where the stack cannot hold the destructor's frame and the word it pushes, the call runs as it
// does in the plain loop and fails there: a routine that releases an object through a quiet
// destructor at each depth and then calls itself, with every alignment of the limit.
TEST_F(Translator, AQuietDestructorWithoutRoomFailsAsTheCallDoes) {
    for (uint32_t padding = 0; padding < 16; padding += 4) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel routine = b.NewLabel(), destructor = b.NewLabel();
        const KClassRef cls = p.AddClass(16, {}, &destructor);
        ShortenStackTo(b, kRecursionStack);
        b.Op(Op::Call).To(routine);
        b.Op(Op::Return);
        b.Bind(routine);
        b.Op(Op::SPOff_PushAddr).I32(0);
        Keep(b, 0);
        if (padding != 0) b.Op(Op::PushNulls).U32(padding);
        b.Op(Op::AllocateObject_PushRef).U32(16);
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(static_cast<int32_t>(padding));
        b.Op(Op::SL_SafeRefRemove_1);
        b.Op(Op::DestructorTail_2);
        b.Op(Op::Call).To(routine);
        b.Op(Op::Return);
        EmitQuietDestructor(b, destructor);
        const KRunOutcome run = RunBothWays(p.Build());
        EXPECT_EQ(run.Output, "[Runtime error] Stack is exhausted, it is necessary to increase\n");
    }
}

// ---- Rows through releases -------------------------------------------------------------------

// `local 0 = 77` with the release of a temporary object between the value and the store, the
// release's halves taken into one row (ReleaseAndStore): the row goes on after the release
// where it skipped its second half (a count above 1, a quiet destructor run inline), ends where
// a destructor is called (it returns to the second half's own entry) or the route is taken, and a
// fault in the store after it is the plain loop's. A route from before the row to the store does not
// keep the row from reaching over it.
TEST_F(Translator, ARowGoesOnPastAReleaseThatSkipsItsSecondHalf) {
    enum class KDestructor { Quiet, Counting };
    struct KCase {
        const char *Name;
        int Count;  // the object's references before the release
        KDestructor Destructor;
        bool Pending;       // an exception pending at the release
        bool BadAddress;    // the store's address lies outside the machine's memory
        bool RouteToStore;  // a route from before the row lands on the store
    };
    const KCase cases[] = {
        {"a count of 2: no destructor", 2, KDestructor::Counting, false, false, false},
        {"the last reference: a destructor called", 1, KDestructor::Counting, false, false, false},
        {"the last reference: a quiet destructor run inline", 1, KDestructor::Quiet, false, false, false},
        {"an exception pending: the route", 2, KDestructor::Counting, true, false, false},
        {"an exception pending and a quiet destructor", 1, KDestructor::Quiet, true, false, false},
        {"a fault in the store after the release", 2, KDestructor::Counting, false, true, false},
        {"a route from before the row to the store", 2, KDestructor::Counting, false, false, true},
        {"a route from before the row, the last reference", 1, KDestructor::Counting, false, false, true},
    };
    for (const KCase &t : cases) {
        SCOPED_TRACE(t.Name);
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel destructor = b.NewLabel(), route = b.NewLabel(), store = b.NewLabel(), end = b.NewLabel();
        const KClassRef cls = p.AddClass(16, {}, &destructor);
        const KImageRef pendingObject = b.Object(p.exception, 16);
        b.Op(Op::PushNulls).U32(8);  // locals 0 and 4
        if (t.RouteToStore) b.Op(Op::E_ExceptionJump).To(store);  // never taken
        if (t.BadAddress) {
            b.Op(Op::PushInt).I32(static_cast<int32_t>(0x80000000u));
        } else {
            b.Op(Op::BPOff_SetDP).I32(0);
            b.Op(Op::DP_Push);
        }
        b.Op(Op::PushInt).I32(77);
        b.Op(Op::AllocateObject_PushRef).U32(16);  // at BP + 16
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(16);
        if (t.Count == 2) {
            b.Op(Op::BPOff_SetDP).I32(16);
            b.Op(Op::DPOffSafeDrf_IncRefCatcher).I32(0);
        }
        if (t.Pending) {
            b.Op(Op::AssemblyOff_Push).Ref(pendingObject);
            b.Op(Op::E_Throw).To(route);  // to the next instruction: now pending
        }
        b.Bind(route);
        const uint32_t release = b.CodeSize();
        b.Op(Op::E_SL_SafeRefRemove_1).To(end);
        b.Op(Op::E_DestructorTail_2).To(end);
        b.Bind(store);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
        b.Bind(end);
        b.Op(Op::Exception_PushHide);
        Keep(b, 14);
        KeepState(b);
        b.Op(Op::NormalExit);
        const uint32_t destructorAt = b.CodeSize();
        if (t.Destructor == KDestructor::Quiet) {
            EmitQuietDestructor(b, destructor);
        } else {
            b.Bind(destructor);
            KeepValue(b, 13, 5);
            b.Op(Op::Return);
        }
        const std::vector<uint8_t> image = p.Build();
        const KTranslatedCode form = Translate(image);
        EXPECT_EQ(EntryName(form, release), FusedName(Fused::ReleaseAndStore));
        if (t.Destructor == KDestructor::Quiet) {
            EXPECT_EQ(EntryName(form, destructorAt), FusedName(Fused::QuietDestructor));
        }
        const KRunOutcome run = RunBothWays(image);
        if (t.BadAddress) {
            // The store ran after the release in the row (the plain loop's output is the same).
            EXPECT_NE(run.Output.find("Memory access outside the machine's memory at address 2147483648"), std::string::npos)
                << run.Output;
            continue;
        }
        EXPECT_EQ(run.Static(14) != 0, t.Pending);
        EXPECT_EQ(run.Static(13), t.Count == 1 && t.Destructor == KDestructor::Counting ? 5 : 0);
    }
}

}  // namespace
