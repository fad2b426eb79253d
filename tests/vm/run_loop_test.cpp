// The run loop around the instructions: results, invalid opcodes, the trace, unhandled script
// exceptions, a full stack, wild jumps and wild memory accesses.
#include "RunHarness.h"
#include "support/OpcodeNumbers.h"
#include "support/TempDirectory.h"
#include "vm/ImageFormat.h"

namespace {

using Op = KVMOp;

// Checks what a whole run reports: its result, its printed text and, when tracing is on, the log
// file. RunStartProcedure wraps a body in startup code and appends a Return, and the fixed offsets
// in the expected texts rest on that body starting at 22. Tests of the bare loop build an image
// without this frame, so their first instruction is at 0. Machine errors and unhandled script
// exceptions both give -1 but print different texts, and after either the process must be able to
// start another run.
class RunLoop : public RunTest {};

TEST_F(RunLoop, StartProcedureResultBecomesTheRunResult) {
    struct Case {
        const char *Name;
        bool SetsResult;
        int32_t Value;
    };
    for (const Case &t : {Case{"returns 5", true, 5}, Case{"returns -7", true, -7}, Case{"sets none", false, 0}}) {
        SCOPED_TRACE(t.Name);
        const KRunOutcome run = RunStartProcedure([&](KImageBuilder &b) {
            // An empty body leaves just the appended Return, and the run result is then 0, which
            // is the Value of that case.
            if (!t.SetsResult) return;
            b.Op(Op::PushInt).I32(t.Value);
            EmitReturnTop(b);
        });
        EXPECT_EQ(run.Result, t.Value);
        EXPECT_EQ(run.Output, OkLine(t.Value));
    }
}

TEST_F(RunLoop, InvalidOpcodesEndTheRunNamingTheirOffset) {
    {
        KImageBuilder b;
        // A bare image without startup code, so the first byte the loop fetches is the invalid
        // one, at offset 0.
        b.Bytes({0, 0, 0, 0});
        const KRunOutcome run = RunImage(b.Build());
        EXPECT_EQ(run.Result, -1);
        EXPECT_EQ(run.Output, InternalLine("OpOffset=0; Invalid opcode=0"));
    }
    for (const uint8_t opcode : InvalidOpcodeSamples()) {
        uint32_t at = 0;
        const KRunOutcome run = RunStartProcedure([&](KImageBuilder &b) {
            // A valid instruction comes first, so the reported offset must be that of the bad byte
            // and not simply the start of the procedure.
            b.Op(Op::PushInt).I32(1);
            at = b.CodeSize();
            b.Bytes({opcode});
        });
        EXPECT_EQ(run.Result, -1);
        EXPECT_EQ(run.Output,
                  InternalLine("OpOffset=" + std::to_string(at) + "; Invalid opcode=" + std::to_string(opcode)));
    }
}

// ---- Trace ---------------------------------------------------------------------------------

std::string Utf16Lines(std::initializer_list<const char *> lines) {
    std::string bytes;
    for (const char *line : lines) {
        // Each ASCII character becomes its own byte followed by a zero byte, which is UTF-16 in
        // little-endian order.
        for (const char *p = line; *p; ++p) bytes += {*p, '\0'};
        // The length is given because the literal contains zero bytes; without it the string would
        // end after the carriage return.
        bytes += std::string("\r\0\n\0", 4);
    }
    return bytes;
}

class RunTrace : public RunTest {
protected:
    // The run request's file name for a program in the scratch directory.
    std::u16string Program(const std::string &name) const {
        const std::string path = dir_.PathOf(name);
        // Widens the path byte by byte, which gives the right UTF-16 name as long as the path is
        // ASCII.
        return std::u16string(path.begin(), path.end());
    }
    // The test framework creates a new fixture for each test, so no test sees a log written by
    // another.
    KTempDirectory dir_;
};

TEST_F(RunTrace, WritesTheOffsetOfEveryExecutedInstructionAndReplacesAnOlderFile) {
    dir_.Write("prog.run.log", std::string("an older trace that must go"));
    // The body is empty, so offset 22 holds the appended Return. The lines follow execution, not
    // code order: the call at 0 enters the procedure at 22 and comes back to 8.
    const KRunOutcome run = RunStartProcedure([](KImageBuilder &) {}, true, Program("prog.vm"));  // code offset 22
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Output, OkLine(0));
    // Call, Return, E_ExceptionJump, NormalExit.
    EXPECT_EQ(dir_.Read("prog.run.log"), Utf16Lines({"0", "22", "8", "16"}));
}

TEST_F(RunTrace, ATraceFileThatCannotOpenEndsTheRunBeforeAnyInstruction) {
    // The directory does not exist, so the log cannot be created. The message carries no OpOffset
    // because no instruction has run.
    const KRunOutcome run = RunStartProcedure([](KImageBuilder &) {}, true, Program("missing/prog.vm"));
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, InternalLine("File is not open"));
}

TEST_F(RunTrace, IsFlushedWhenTheRunFails) {
    const KRunOutcome run = RunStartProcedure(
        [](KImageBuilder &b) {
            b.Op(Op::PushInt).I32(0);
            b.Op(Op::SLPtr_SetDP);
            b.Op(Op::E_DPDrfNN_SetDP).I32(0);  // reads address 0: a memory fault
        },
        true, Program("fault.vm"));
    EXPECT_EQ(run.Result, -1);
    // The last line, 31, is the faulting instruction itself: its offset is recorded before it
    // executes. PushInt takes 8 bytes from 22 and SLPtr_SetDP one byte at 30.
    EXPECT_EQ(dir_.Read("fault.run.log"), Utf16Lines({"0", "22", "30", "31"}));
}

// ---- Unhandled script exceptions -----------------------------------------------------------

TEST_F(RunLoop, UnhandledExceptionsPrintTheirText) {
    struct Case {
        const char *Name;
        const char16_t *Message;  // null: a string object is thrown; else an Exception
        bool NullMessage;
        std::string Expected;
    };
    const Case cases[] = {
        {"a string object", nullptr, false, "[Unhandled exception] 'x'\n"},
        {"an Exception with a message", u"m", false, "[Unhandled exception] 'm'\n"},
        {"an Exception with a null message", u"", true, "[Unhandled exception] \n"},
        // Controls from the image reach the terminal as text; TAB, LF and CR stay.
        {"controls in the message", u"a\x1B[2J\t\x7F\x9B\x01\nz", false,
         "[Unhandled exception] 'a\\u001B[2J\t\\u007F\\u009B\\u0001\nz'\n"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        KTestProgram p;
        KImageBuilder &b = p.b;
        const KLabel out = b.NewLabel();
        if (t.Message == nullptr) {
            b.Op(Op::PushStringRef).Ref(b.String(u"x"));
        } else {
            const KClassRef failure = p.AddClass(16, p.exception);
            b.Op(Op::AllocateObject_PushRef).U32(16);  // the first local, at BP + 0
            b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(failure)).I32(0);
            if (!t.NullMessage) {
                // DP still holds the new object, so this pushes the address of its first field,
                // the message.
                b.Op(Op::DPOff_Push).I32(kObjFields);
                b.Op(Op::PushStringRef).Ref(b.String(t.Message));
                // Copies the counted string reference into the field. The Remove after it releases
                // nothing, so the count taken by the push now belongs to the field.
                b.Op(Op::SLInt_Copy_PrevDrf);
                b.Op(Op::Remove).U32(8);
            }
        }
        // The route is the very next instruction. The exception is still pending when the start
        // procedure returns, and the startup code's E_ExceptionJump then leads to the printing of
        // it.
        b.Op(Op::E_Throw).To(out);
        b.Bind(out);
        const KRunOutcome run = p.Run();
        EXPECT_EQ(run.Result, -1);
        EXPECT_EQ(run.Output, t.Expected);
    }
}

TEST_F(RunLoop, ThrowOfNullLeavesExceptionNoObjectPendingAtTheSameRoute) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    const KLabel route = b.NewLabel();
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::E_Throw).To(route);
    b.Op(Op::PushInt).I32(99);  // not reached
    EmitReturnTop(b);
    b.Bind(route);
    // The word that receives the answer of Exception_Is, 1 for a match. It is also the value
    // returned as the run result.
    b.Op(Op::PushInt).I32(0);
    b.Op(Op::Exception_Is).Ref(b.ClassPointer(p.Raised(KRaisedException::NoObject)));
    // Without this the start procedure would return with the exception pending, and the run would
    // end as unhandled with -1 instead of 1.
    b.Op(Op::Exception_Drop);
    EmitReturnTop(b);
    const KRunOutcome run = p.Run();
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Output, OkLine(1));
}

TEST_F(RunLoop, PopupWithNothingPendingPrintsAnEmptyText) {
    KImageBuilder b;
    // The image has no startup code and nothing was thrown, so the popup runs first with an empty
    // pending slot. UnhandledExceptionExit then gives the -1.
    b.Op(Op::PopupUnhandledException);
    b.Op(Op::UnhandledExceptionExit);
    const KRunOutcome run = RunImage(b.Build());
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, "[Unhandled exception] \n");
}

// ---- Failures that end the run -------------------------------------------------------------

TEST_F(RunLoop, DeepRecursionExhaustsTheStack) {
    const KRunOutcome run = RunStartProcedure([](KImageBuilder &b) {
        const KLabel self = b.Here();
        // Calls itself before any Return, so each round adds another frame until the stack has no
        // room. This is reported as a runtime error, not as an internal one.
        b.Op(Op::Call).To(self);
    });
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(run.Output, "[Runtime error] Stack is exhausted, it is necessary to increase\n");
}

TEST_F(RunLoop, ControlOutsideTheCodeEndsTheRunAtTheInstructionThatLeft) {
    struct Case {
        const char *Name;
        int32_t Jump;  // from the Jump instruction; 0 jumps by a wild return address instead
        std::string Target;
    };
    // The printed target is the Jump's own offset plus its operand: 22 + 1048576 = 1048598 and 22
    // - 100 = -78. The return case leaves Target empty, so just the text before the number is
    // compared.
    for (const Case &t :
         {Case{"a jump far ahead", 1 << 20, "1048598"}, Case{"a jump back before the code", -100, "-78"},
          Case{"a return to a wild address", 0, ""}}) {
        SCOPED_TRACE(t.Name);
        uint32_t at = 0;
        const KRunOutcome run = RunStartProcedure([&](KImageBuilder &b) {
            if (t.Jump != 0) {
                at = b.CodeSize();
                b.Op(Op::Jump).I32(t.Jump);
                return;
            }
            // The return address lies 8 bytes below BP. Overwriting it does no harm until the
            // Return uses it, so that Return is the instruction the error must name.
            b.Op(Op::BPOff_SetDP).I32(-8);  // the return address ...
            b.Op(Op::DP_Push);
            b.Op(Op::PushInt).I32(0x40000000);  // ... becomes a data address
            b.Op(Op::SLInt_Copy_PrevDrf);
            b.Op(Op::Remove).U32(8);
            at = b.CodeSize();  // the Return appended to the body
        });
        EXPECT_EQ(run.Result, -1);
        const std::string prefix = "[Internal error of virtual machine] OpOffset=" + std::to_string(at) +
                                   "; Instruction pointer outside the code: ";
        EXPECT_EQ(run.Output.substr(0, prefix.size()), prefix);
        if (!t.Target.empty()) {
            EXPECT_EQ(run.Output, prefix + t.Target + "\n");
        }
    }
}

TEST_F(RunLoop, WildMemoryAccessesEndTheRunAndTheProcessGoesOn) {
    enum class Access { Read, Write, Block };
    struct Case {
        const char *Name;
        uint32_t Address;
        Access Kind;
        std::string Text;  // of MessageVmInternalError: a fault names the address
    };
    const std::string fault = "Memory access outside the machine's memory at address ";
    // Single reads and writes are reported by the faulting address alone. A block copy has its
    // range checked first, so its text names the instruction and the length as well; 4294967292 +
    // 4 is exactly the end of the 32-bit space.
    const Case cases[] = {
        {"a read of null", 0, Access::Read, fault + "0"},
        {"a read of the null guard", 0x8000, Access::Read, fault + "32768"},
        {"a read at the top of the 32-bit space", 0xFFFFFFFC, Access::Read, fault + "4294967292"},
        {"a write far above the heap", 0x7FFF0000, Access::Write, fault + "2147418112"},
        {"a block copy from the top of the 32-bit space", 0xFFFFFFFC, Access::Block,
         "OpOffset=31; Memory block outside the machine's memory: address=4294967292, length=4"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.Name);
        const KRunOutcome run = RunStartProcedure([&](KImageBuilder &b) {
            b.Op(Op::PushInt).U32(t.Address);  // 22
            // Leaves the address on the stack as well as in DP. The read and the block copy go
            // through DP, while the write needs the address directly below the value 1.
            b.Op(Op::SLPtr_SetDP);             // 30
            if (t.Kind == Access::Write) {
                b.Op(Op::PushInt).I32(1);
                b.Op(Op::SLInt_Copy_PrevDrf);
            } else if (t.Kind == Access::Read) {
                b.Op(Op::E_DPDrfNN_SetDP).I32(0);
            } else {
                b.Op(Op::DP_PushMem).U32(4);  // 31
            }
        });
        EXPECT_EQ(run.Result, -1);
        EXPECT_EQ(run.Output, InternalLine(t.Text));
    }
    // The machine still runs.
    const KRunOutcome run = RunStartProcedure([](KImageBuilder &b) {
        b.Op(Op::PushInt).I32(3);
        EmitReturnTop(b);
    });
    EXPECT_EQ(run.Result, 3);
}

TEST_F(RunLoop, AnOverwrittenStackGuardIsReportedAfterTheResult) {
    const KRunOutcome run = RunStartProcedure([](KImageBuilder &b) {
        // The stack base plus 16 is SP, so adding the capacity less 16 gives base + capacity, the
        // first address behind the stack. The cast keeps the subtraction signed, as the operand
        // is.
        b.Op(Op::SPOff_PushAddr).I32(static_cast<int32_t>(kStackCapacity) - 16);  // SP is 16 bytes up: the guard's address
        b.Op(Op::PushInt).I32(7);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
        b.Op(Op::PushInt).I32(3);
        EmitReturnTop(b);
    });
    EXPECT_EQ(run.Result, 3);
    // The overwritten guard does not stop the program: the result stays 3 and the normal line
    // comes first, with the complaint added behind it.
    EXPECT_EQ(run.Output, OkLine(3) + "Stack is corrupted\n");
}

}  // namespace
