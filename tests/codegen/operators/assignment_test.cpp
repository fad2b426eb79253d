// "=" on operand records made by hand: the checks of the left operand, the conversion of the right
// one, the stores into variables and fields, and the calls of write accessors.
#include <gtest/gtest.h>

#include "CodegenTestSupport.h"
#include "base/ScriptEngine.h"
#include "codegen/calls/CallTargets.h"
#include "codegen/code/CodegenState.h"
#include "codegen/expressions/StructFieldCode.h"
#include "codegen/operators/Assignment.h"
#include "core/Localization.h"
#include "expressions/ExpressionTestSupport.h"
#include "support/UText.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Pair and Plain are both 8 bytes wide, but only Pair holds a counted reference, a at offset 0.
// Comparing the two shows which steps of a struct copy exist for the references alone.
const char *const Classes =
    "class Box { public int v; public Set(int value) { } public SetBox(Box value) { } }\n"
    "class Derived : Box { }\n"
    "struct Pair { public Box a; public int k; }\n"
    "struct Plain { public int x; public int y; }\n"
    "struct Other { public int x; }\n";

// Builds the code that a local variable leaves: one 8-byte instruction with the opcode, three zero
// bytes and the offset from BP, which points DP at the variable. LocalCode spells the same bytes
// as hex, so the two must change together.
KInstruction Local(int32_t offset) { return KInstruction(KVMOp::BPOff_SetDP).Set(KVMOp_BPOff_SetDP::BPOff, offset); }
std::string LocalCode(int32_t offset) { return "06000000" + Word(offset); }
KInstruction PushInt(int32_t value) { return KInstruction(KVMOp::PushInt).Set(KVMOp_PushInt::Value, value); }
// Pushes zero bytes where a test needs a value of a certain width but not its contents, such as 8
// for a double or 2 for a byte on the stack.
KInstruction PushNulls(int32_t size) { return KInstruction(KVMOp::PushNulls).Set(KVMOp_PushNulls::Length, size); }

// The message language for the scope of the guard.
class KLanguage {
public:
    // Guards may nest, as the English one inside a Russian scope does below. Each keeps the value
    // it found and puts that back, also when a failed ASSERT leaves the test early. The setting is
    // global, so a change left behind would reach later tests.
    explicit KLanguage(int language) : saved(MessageLanguage) { MessageLanguage = language; }
    ~KLanguage() { MessageLanguage = saved; }

private:
    int saved;
};

// Expected at the end of each store of a counted reference. The operand is 0 until the route is
// resolved, so the same text fits at any position, and the matching route record reads R+0.
const std::string RoutedTail = "21000000 00000000";  // E_DestructorTail_2, its route not yet resolved

struct AssignmentTest : CompiledClassesTest {
    // Applies "=" to the top two records (or the records given) of the hand-made operands.
    static void Assign(KHandOperands &ops, int left = -1, int right = -1) {
        // Static because the operator entry holds only a pointer to it, which must stay valid for
        // as long as the work holds the entry.
        static const KScriptParsedType::KSeqItem equals{EmptyLexeme, 47};
        KBuildParsingWork::KOpStackItem entry;
        entry.Operator = 23;
        entry.Item = &equals;
        ops.work->Operators.Add(entry);
        // The right index is settled first, because the default for the left is the record just
        // beneath it. With three operands the first call joins 1 and 2 and the second joins 0 and
        // 1, so repeated calls work from the right as a chain does. Where a member record lies
        // between, the indices must be given.
        if (right < 0) right = ops.Top();
        if (left < 0) left = right - 1;
        ApplyAssignment(&ops.engine, *ops.work, ops.work->Operators.Count() - 1, left, right);
    }
    static std::u16string AssignError(KHandOperands &ops, int left = -1, int right = -1) {
        return ReportedError(ops.engine, [&] { Assign(ops, left, right); });
    }
    // The left operand stays alone, its address pushed, its code ending where the code ends.
    static void ExpectResult(KHandOperands &ops) {
        ASSERT_EQ(ops.work->Operands.Count(), 1);
        // The address left on the stack is what an outer assignment reads through, so a chain
        // depends on this state.
        EXPECT_EQ(ops.At(0).AddressPushed, 1);
        EXPECT_EQ(ops.At(0).CodePosition, ops.work->Code->End());
    }
    // The code that counts (or releases) the references of a value of `type` at DP, as hex.
    static std::string AddRefs(KScriptEngine &engine, const KScriptClass *type) {
        // The scratch operands have records and code of their own, so the emitter's output stands
        // alone. As the expected text comes from the emitter itself, the tests that use it check
        // where the counting happens, not which bytes do it.
        KHandOperands scratch(engine);
        int32_t end = 0;
        InsertStructFieldAddRefs(&engine, *scratch.work, KInsertCursor(end), type);
        return scratch.Code();
    }
    static std::string Releases(KScriptEngine &engine, const KScriptClass *type) {
        KBytecode code;
        int32_t end = 0;
        EmitStructFieldRelease(&engine, code, end, nullptr, type);
        return Hex(code);
    }
};

// Variables and constants of the built-in classes and of a reference class.
TEST_F(AssignmentTest, StoresIntoALocalByTheRightOperandsKind) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        KScriptClass *pointer = KScriptClass::GetPointerType(box, &engine);
        // Store is the code expected behind the pushed left address. A record in Routes is a byte
        // position and a stack change, with R for a routed one and M for a mark. For i = 5 the
        // local takes 8 bytes, 1B sits at 8, the int's push at 9, 33 at 17 and the removal at 18,
        // which gives 8:+4 and 18:-4.
        const struct {
            const char *Name;
            KScriptClass *Left;
            int Kind;
            KScriptClass *Right;
            bool IsValue;
            std::vector<KInstruction> RightCode;
            std::string Store, Routes;
        } cases[] = {
            {"i = 5", engine.ClassInt, KOperand::OperandConstant, engine.ClassInt, true, {PushInt(5)},
             "3D000000 05000000 33 54000000 04000000", "8:+4 18:-4"},
            {"d = 2.5", engine.ClassDouble, KOperand::OperandConstant, engine.ClassDouble, true, {PushNulls(8)},
             "3B000000 08000000 32000000 F8FFFFFF 54000000 08000000", "8:+4 25:-8"},
            {"b = a byte value", engine.ClassByte, KOperand::OperandValue, engine.ClassByte, true, {PushNulls(2)},
             "3B000000 02000000 32000000 FEFFFFFF 55000000 00000000 02000000", "8:+4 25:M 25:R-2"},
            {"x = y", box, KOperand::OperandVariable, box, false, {Local(4)}, LocalCode(4) + "22" + RoutedTail,
             "8:+4 18:R+0"},
            {"x = this", box, KOperand::OperandDataPointer, box, false, {}, "24" + RoutedTail, "8:+4 10:R+0"},
            {"x = null", box, KOperand::OperandConstant, engine.ClassNull, false, {}, "29" + RoutedTail,
             "8:+4 10:R+0"},
            {"p = null", pointer, KOperand::OperandConstant, engine.ClassNull, false, {}, "2A", "8:+4"},
            {"s = \"abc\"", engine.ClassString, KOperand::OperandConstant, engine.ClassString, false, {PushInt(0)},
             "3D000000 00000000 28 20 52000000 00000000" + RoutedTail, "8:+4 19:M 19:R-4 27:R+0"},
        };
        // The rows differ in how the right side leaves the stack. A constant goes with the plain
        // 54, while a value goes with 55, which has a mark and a routed record at the same
        // position, as in the byte row with 25:M 25:R-2.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, c.Left, {Local(0)});
            ops.Push(c.Kind, c.Right);
            for (const KInstruction &instruction : c.RightCode)
                AppendInstruction(*ops.work->Code, nullptr, instruction);
            // The record was pushed before its code, so its end has to be moved here. The
            // instructions were appended without a route list, which is why the push of the right
            // side is missing from the expected records.
            ops.At(1).CodePosition = ops.work->Code->End();
            ops.At(1).IsValue = c.IsValue;
            Assign(ops);
            // The 1B stands between the operands although the right code was there before Assign
            // ran. It is inserted at the end of the left operand's code, because the right code
            // may point DP elsewhere and the left address would be lost.
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + c.Store));
            EXPECT_EQ(ops.Routes(), c.Routes);
            ExpectResult(ops);
        }
    });
}

// a = b = c: the outer assignment stores through the address the inner one left, then drops it.
TEST_F(AssignmentTest, AChainStoresThroughTheInnerAssignmentsAddress) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        KScriptClass *plain = FindClass(engine, u"Plain");
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandVariable, box, {Local(0)});
        ops.Push(KOperand::OperandVariable, box, {Local(4)});
        ops.Push(KOperand::OperandVariable, box, {Local(8)});
        // The inner assignment runs first, on records 1 and 2. Its result is left at 1 and becomes
        // the right operand of the second call.
        Assign(ops);
        Assign(ops);
        EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(4) + "1B" + LocalCode(8) + "22" + RoutedTail +
                                      "23 20 50000000 00000000"));
        // The outer 1B goes in at 8 and shifts the inner records by one byte, the push from 16 to
        // 17 and the tail from 26 to 27. At 37 the inner address is dropped, so only the outer one
        // stays on the stack.
        EXPECT_EQ(ops.Routes(), "8:+4 17:+4 27:R+0 37:M 37:R-4");
        ExpectResult(ops);

        // Struct values: DP at the inner address while its references are counted, at the outer
        // one while the old references go; without references the copy alone.
        KHandOperands values(engine);
        values.Push(KOperand::OperandVariable, plain, {Local(0)});
        // The flag is set by hand to the state an inner assignment leaves. The expected code
        // therefore copies the 8 bytes through the pushed address with 35 and drops that address
        // with 50, where a plain variable would be copied from DP with 34.
        values.Push(KOperand::OperandVariable, plain, {Local(8)}).AddressPushed = 1;
        Assign(values);
        EXPECT_EQ(values.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(8) + "35000000 08000000 50000000 00000000"));
        ExpectResult(values);
    });
}

// A struct with a reference field: copies count it, the old value's reference is released.
TEST_F(AssignmentTest, AStructCopyCountsAndReleasesItsReferences) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *pair = FindClass(engine, u"Pair");
        const std::string addRefs = AddRefs(engine, pair);
        const std::string releases = Releases(engine, pair);
        // Both texts must hold something. If they were empty, the comparisons below would also
        // pass for a copy that counts nothing.
        ASSERT_FALSE(addRefs.empty());
        ASSERT_FALSE(releases.empty());
        {
            SCOPED_TRACE("from a variable: DP saved while the old references go");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, pair, {Local(0)});
            ops.Push(KOperand::OperandVariable, pair, {Local(8)});
            Assign(ops);
            // The new references are counted before the old ones are released. In the other order,
            // assigning a value that shares its last reference with the old one would destroy the
            // very object about to be stored. The copy itself takes all 8 bytes, a and k.
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(8) + addRefs + "1B 14" + releases +
                                          "48 34000000 08000000 58000000 00000000"));
            ExpectResult(ops);
        }
        {
            SCOPED_TRACE("from a value: the copy jumps over the release of the value's references");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, pair, {Local(0)});
            // The references of a value on the stack are already counted, so they pass to the left
            // side and the expected code has no add-ref.
            ops.Push(KOperand::OperandValue, pair, {PushNulls(8)}).IsValue = 1;
            Assign(ops);
            // The terms are the local with its 1B (9), the push of the value, the 07, the 08, the
            // release of the old references and the 32. For Pair the release is 11 bytes long, so
            // the jump starts at 52.
            const int32_t jump = 9 + 8 + 8 + 8 + int32_t(releases.size() / 2) + 8;
            // The distance counts from the start of the jump: 8 for the jump, 8 for the 07 and 11
            // for the release make 27, which leads from 52 to the 55 at 79. The normal flow must
            // skip this release, since the references now belong to the left side.
            const int32_t over = 8 + 8 + int32_t(releases.size() / 2);
            // F4FFFFFF is -12, the 8 bytes of the value plus the 4 of the left address pushed
            // beneath it. F8FFFFFF is -8, the start of the value itself.
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B 3B000000 08000000 07000000 F4FFFFFF 08000000 00000000" +
                                          releases + "32000000 F8FFFFFF 66000000" + Word(over) +
                                          "07000000 F8FFFFFF" + releases + "55000000 00000000 08000000"));
            EXPECT_EQ(Hex(*ops.work->Code, jump, jump + 1), "66");
            // The release of the value's references lands behind the jump, DP set first.
            const int32_t landing = jump + 8;
            // With the numbers above, landing is 52 + 8 = 60 and remove is 60 + 27 - 8 = 79. The
            // mark stands in front of the skipped release and the routed record at the removal of
            // the 8-byte value.
            const int32_t remove = landing + over - 8;
            EXPECT_EQ(ops.Routes(), "8:+4 25:R+0 " + std::to_string(landing) + ":M " + std::to_string(remove) +
                                        ":R-8");
            ExpectResult(ops);
        }
    });
}

// s = s.b.inner: a struct value inside an object that only the old value of the left side may keep
// alive is copied out, counted, before the old references are released.
TEST_F(AssignmentTest, AValueInsideAnObjectIsCopiedOutBeforeTheOldValueGoes) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *pair = FindClass(engine, u"Pair");
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandVariable, pair, {Local(0)});
        KOperand &inner = ops.Push(KOperand::OperandVariable, pair, {Local(8)});
        // These two fields set the record up as a value lying inside an object. Releasing the old
        // references of the left side could destroy that object, and the bytes to be copied with
        // it.
        inner.ObjectOffset = 4;
        inner.IsValue = 1;
        Assign(ops);
        const std::string code = ops.Code();
        const std::string head = Squeeze(LocalCode(0) + "1B" + LocalCode(8) + "39000000 08000000");
        EXPECT_EQ(code.substr(0, head.size()), head);  // DP_PushMem: the copy on the stack
        EXPECT_EQ(code.find("34000000"), std::string::npos);  // no copy from DP after the release
        // The 24 digits are one 12-byte instruction, the 55 that drops the 8-byte copy. Once
        // copied out, the struct is treated like any other value on the stack.
        EXPECT_EQ(code.substr(code.size() - 24), "550000000000000008000000");
        ExpectResult(ops);

        // Without references in the left class the copy from DP stays.
        KScriptClass *plain = FindClass(engine, u"Plain");
        KHandOperands direct(engine);
        direct.Push(KOperand::OperandVariable, plain, {Local(0)});
        // The source again lies inside an object, but Plain has no references to release, so
        // nothing can destroy that object during the copy and the detour over the stack is not
        // needed.
        direct.Push(KOperand::OperandVariable, plain, {Local(8)}).ObjectOffset = 4;
        Assign(direct);
        EXPECT_EQ(direct.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(8) + "34000000 08000000"));
    });
}

TEST_F(AssignmentTest, ConvertsTheRightOperandImplicitly) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        {
            SCOPED_TRACE("o = x: no code");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, engine.ClassObject, {Local(0)});
            ops.Push(KOperand::OperandVariable, box, {Local(4)});
            Assign(ops);
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(4) + "22" + RoutedTail));
        }
        {
            SCOPED_TRACE("b = d: the reference to the base part");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            ops.Push(KOperand::OperandVariable, FindClass(engine, u"Derived"), {Local(4)});
            Assign(ops);
            // The reference to the base part is a counted temporary on the stack, so the store
            // ends as for a string literal, with 28 20, the routed 52 and the tail. A variable of
            // the same class needs just 22 and the tail.
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(4) + "18 4B000000 00000000 28 20 52000000 00000000" +
                                          RoutedTail));
        }
        {
            SCOPED_TRACE("d = 2: the int-to-double cast routine, its result slot beneath the int");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, engine.ClassDouble, {Local(0)});
            ops.Push(KOperand::OperandConstant, engine.ClassInt, {PushInt(2)}).IsValue = 1;
            Assign(ops);
            const std::string code = ops.Code();
            // The push of the int was there first, yet the 8-byte slot for the double must lie
            // beneath it, so the 3B is inserted in front of the 3D.
            const std::string head = Squeeze(LocalCode(0) + "1B 3B000000 08000000" + "3D000000 02000000");
            EXPECT_EQ(code.substr(0, head.size()), head);
            // The 40 digits are 20 bytes. The double is dropped by 55 and not by the 54 of a
            // constant, because what is stored is the result of the cast routine and no longer the
            // literal. The code between head and tail is not compared.
            EXPECT_EQ(code.substr(code.size() - 40), Squeeze("32000000 F8FFFFFF 55000000 00000000 08000000"));
            ExpectResult(ops);
        }
        // Conversions go one way: an object variable takes a Box, but a Box variable does not take
        // an object. The object pointer takes pointers of one level, as the case after the loop
        // shows, but not of two.
        const struct {
            const char *Name;
            KScriptClass *Left, *Right;
        } refused[] = {
            {"i = a string", engine.ClassInt, engine.ClassString},
            {"x = an object", box, engine.ClassObject},
            {"a two-level pointer to the object pointer", engine.ClassObjectPointer,
             KScriptClass::GetPointerType(KScriptClass::GetPointerType(box, &engine), &engine)},
        };
        for (const auto &c : refused) {
            SCOPED_TRACE(c.Name);
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, c.Left, {Local(0)});
            ops.Push(KOperand::OperandVariable, c.Right, {Local(4)});
            // The message names the right type first and then the left one. Both names are asked
            // from the classes, so the test does not depend on how they are spelled.
            EXPECT_EQ(AssignError(ops), u"Нельзя выполнить неявное приведение типа '" + Text(c.Right->GetText()) +
                                            u"' к типу '" + Text(c.Left->GetText()) + u"'");
        }
        // A one-level pointer goes to the object pointer as it is.
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandVariable, engine.ClassObjectPointer, {Local(0)});
        ops.Push(KOperand::OperandVariable, KScriptClass::GetPointerType(box, &engine), {Local(4)});
        Assign(ops);
        // A pointer is copied as 4 plain bytes. It counts nothing, so the routed tail of a
        // reference store is missing.
        EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "1B" + LocalCode(4) + "34000000 04000000"));
    });
}

TEST_F(AssignmentTest, RefusesWhatCannotBeAssigned) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KScriptClass *box = FindClass(engine, u"Box");
        // The texts below spell null as the Russian word, which holds only while the message
        // language is 0.
        KLanguage russian(0);
        const std::u16string wantsVariable = u"Недопустимое выражение слева от оператора '=', требуется переменная или поле";
        const struct {
            const char *Name;
            int LeftKind;
            KScriptClass *Left;
            int RightKind;
            KScriptClass *Right;
            std::u16string Message;
        } cases[] = {
            {"this = x", KOperand::OperandDataPointer, box, KOperand::OperandVariable, box, wantsVariable},
            {"f() = x", KOperand::OperandValue, box, KOperand::OperandVariable, box, wantsVariable},
            {"5 = x", KOperand::OperandConstant, engine.ClassInt, KOperand::OperandVariable, engine.ClassInt,
             u"Константа недопустима слева от оператора '='"},
            {"f = x", KOperand::OperandMethodName, nullptr, KOperand::OperandVariable, box,
             u"Имя метода недопустимо слева от оператора '='"},
            {"p() = x", KOperand::OperandProcedureCall, nullptr, KOperand::OperandVariable, box,
             u"Вызов процедуры недопустим слева от оператора '='"},
            {"x = p()", KOperand::OperandVariable, box, KOperand::OperandProcedureCall, nullptr,
             u"Нельзя использовать вызов процедуры в качестве операнда справа от оператора '='"},
            {"i = null", KOperand::OperandVariable, engine.ClassInt, KOperand::OperandConstant, engine.ClassNull,
             u"Значение 'пусто' присваивается только переменным ссылочного типа (экземплярам классов)"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Name);
            KHandOperands ops(engine);
            // Both records get the code of a local even when they are a constant or a method name.
            // The refusal depends on the kind and class of the record, and the bytes are not
            // compared.
            ops.Push(c.LeftKind, c.Left, {Local(0)});
            ops.Push(c.RightKind, c.Right, {Local(4)});
            EXPECT_EQ(AssignError(ops), c.Message);
        }
        // The null word follows the message language.
        std::u16string error;
        {
            KLanguage inEnglish(1);
            KHandOperands english(engine);
            english.Push(KOperand::OperandVariable, engine.ClassInt, {Local(0)});
            english.Push(KOperand::OperandConstant, engine.ClassNull);
            error = AssignError(english);
        }
        // The message was built while English was set, and the guard has put Russian back by now.
        // Only the word for null differs from the table above; the rest of the sentence stays
        // Russian.
        EXPECT_EQ(error, u"Значение 'null' присваивается только переменным ссылочного типа (экземплярам классов)");

        // A field whose object lives inside its owner, on either side.
        for (bool left : {true, false}) {
            SCOPED_TRACE(left ? "held on the left" : "held on the right");
            KHandOperands ops(engine);
            // On a variable of a reference class, IsValue says that the object itself is stored
            // there, so there is no reference to replace or to take. Each round marks one side
            // only. The field name in the message is empty because the hand-made record has none.
            ops.Push(KOperand::OperandVariable, box, {Local(0)}).IsValue = left;
            ops.Push(KOperand::OperandVariable, box, {Local(4)}).IsValue = !left;
            EXPECT_EQ(AssignError(ops), std::u16string(left ? u"Недопустимое выражение слева" : u"Недопустимое выражение справа") +
                                            u" от оператора '=', поле '' объединенное с классом");
        }
        // A method name on the right goes to the binding of events, which wants an event on the left.
        KHandOperands event(engine);
        event.Push(KOperand::OperandVariable, box, {Local(0)});
        event.Push(KOperand::OperandMethodName, nullptr);
        EXPECT_EQ(AssignError(event), u"Для присвоения метода необходимо событие слева от оператора '='");
    });
}

// Write accessors of Box, taking an int (Set) or a Box (SetBox), behind hand-made members.
struct SetterAssignmentTest : AssignmentTest {
    struct KMembers {
        explicit KMembers(KScriptEngine &engine) {
            KScriptClass *box = FindClass(engine, u"Box");
            Set = FindRoutine(box, u"Set");
            SetBox = FindRoutine(box, u"SetBox");
            // The declarations hold the address of this object's own Name, so a KMembers must
            // outlive its properties, and a copy of it would still point to the Name of the first
            // one.
            Property.Declaration->Name = &Name;
            Property.Declaration->Type = engine.ClassInt;
            Property.Declaration->Write = Set;
            BoxProperty.Declaration->Name = &Name;
            BoxProperty.Declaration->Type = box;
            BoxProperty.Declaration->Write = SetBox;
            Indexer.ValueType = engine.ClassInt;
            Indexer.Write = Set;
        }
        // The index is asked from the engine's link table, so the expected call does not depend on
        // how many other routines are in it.
        std::string Call(KScriptEngine &engine, KScriptObjRoutine *routine) const {
            return "56000000" + Word(engine.Codegen->LinkTargets.Routines.IndexOf(routine));
        }
        UString Name{u"P"};
        KScriptObjRoutine *Set, *SetBox;
        KScriptClass::KProperty Property, BoxProperty;
        KScriptClass::KIndexer Indexer;
    };
    static KOperand &PushProperty(KHandOperands &ops, KScriptClass::KProperty &property) {
        KOperand &member = ops.Push(KOperand::OperandProperty, nullptr);
        // The record holds just the address of the property, so the property must outlive the
        // operands. This is why the tests create their members before the operands.
        member.Member.Property = &property;
        return member;
    }
    // obj[1, 2] as the indexer item leaves it: the this argument and two int arguments pushed, the
    // arguments' release in a pooled work.
    static KOperand &PushIndexer(KHandOperands &ops, KScriptClass::KIndexer &indexer, KBuildParsingWork *release) {
        // The object has to be the newest record when this is called. Its this argument is pushed
        // before the index arguments, so that it lies beneath them on the stack.
        const int object = ops.Top();
        PushCallTarget(&ops.engine, *ops.work, ops.At(object), 0, 4);
        for (int i = 1; i <= 2; ++i)
            AppendInstruction(*ops.work->Code, ops.work->Routes.get(), PushInt(i), KWindRecord::StackChange(4));
        // The member gets no code of its own, so the pushed arguments are counted to the object's
        // record. With an older end position, code inserted behind the object would land in front
        // of them.
        ops.At(object).CodePosition = ops.work->Code->End();
        KOperand &member = ops.Push(KOperand::OperandIndexer, nullptr);
        member.Member.Indexer = &indexer;
        // Two ints of 4 bytes each. The figure must match what the release work, if one is given,
        // takes off the stack.
        member.ArgumentsSize = 8;
        member.ReleaseWork = release;
        return member;
    }
    static KOperand &PushFive(KHandOperands &ops, KScriptEngine &engine) {
        KOperand &value = ops.Push(KOperand::OperandConstant, engine.ClassInt, {PushInt(5)});
        value.IsValue = 1;
        return value;
    }
};

TEST_F(SetterAssignmentTest, APropertyIsGivenTheValueThroughItsWriteAccessor) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KScriptClass *box = FindClass(engine, u"Box");
        {
            SCOPED_TRACE("obj.P = v: the object made the this argument, v counted, released after the call");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.BoxProperty);
            ops.Push(KOperand::OperandVariable, box, {Local(4)});
            // The left operand is the member at 1, not the object at 0. Both records stay behind
            // as the result, and only the value at 2 is used up.
            Assign(ops, 1, 2);
            EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "16000000 00000000" + LocalCode(4) + "18" +
                                          members.Call(engine, members.SetBox) + "52000000 00000000" + RoutedTail));
            // The this argument is made at 8, the second local starts at 16, v is counted at 24,
            // the call fills 25 to 33, its value is released at 33 and the tail stands at 41.
            EXPECT_EQ(ops.Routes(), "8:R+4 24:+4 33:M 33:R-4 41:R+0");
            ASSERT_EQ(ops.work->Operands.Count(), 2);
            const KOperand &member = ops.At(1);
            EXPECT_EQ(member.Kind, KOperand::OperandProperty);
            EXPECT_EQ(member.AddressPushed, 1);
            // The access position is the end of the call, 25 + 8, where the release of the value
            // begins.
            EXPECT_EQ(member.AccessPosition, 33);
            EXPECT_EQ(member.CodePosition, ops.work->Code->End());
            const KList<int32_t, int> &calls = ops.work->Code->PostLinks[KBytecode::PostLinkRoutine];
            ASSERT_EQ(calls.Count(), 1);
            EXPECT_EQ(calls[0], 25);
        }
        {
            SCOPED_TRACE("a static property: the value alone");
            members.Property.Flags = KScriptClass::PropertyStatic;
            KHandOperands ops(engine);
            PushProperty(ops, members.Property);
            PushFive(ops, engine);
            // A static property has no object record, so the member itself is at 0 and no this
            // argument is made. The push takes 8 bytes and the call 8 more, which puts the release
            // at 16.
            Assign(ops, 0, 1);
            EXPECT_EQ(ops.Code(), Squeeze("3D000000 05000000" + members.Call(engine, members.Set) +
                                          "55000000 00000000 04000000"));
            EXPECT_EQ(ops.Routes(), "16:M 16:R-4");
            ASSERT_EQ(ops.work->Operands.Count(), 1);
            // Put back because a later block uses the same property as an instance member.
            members.Property.Flags = 0;
        }
        {
            SCOPED_TRACE("x = obj.D: a property of a derived class read, then moved to the base part");
            KScriptClass::KProperty derived = members.BoxProperty;
            derived.Declaration = {};  // a property of its own, declared like the box's
            *derived.Declaration = *members.BoxProperty.Declaration;
            derived.Declaration->Type = FindClass(engine, u"Derived");
            derived.Declaration->Read = members.SetBox;  // any routine
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(8)});
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, derived);
            // Record 1 is the object of the property and record 2 the member, so the right side is
            // 2. Reading the property uses up both, and x alone is left.
            Assign(ops, 0, 2);
            ExpectResult(ops);
            const std::string code = ops.Code();
            // The 52 digits are 26 bytes: 8 for the 4B, 1 each for 28 and 20, and 8 each for the
            // 52 and the tail. This is the same ending as for a Derived variable stored into a
            // Box.
            EXPECT_EQ(code.substr(code.size() - 52), Squeeze("4B000000 00000000 28 20 52000000 00000000" + RoutedTail));
        }
        {
            SCOPED_TRACE("y = obj.P = 5: the value given is read back");
            members.Property.Declaration->Read = members.Set;  // any routine: it is not called
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, engine.ClassInt, {Local(8)});
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.Property);
            PushFive(ops, engine);
            // The inner assignment leaves the object at 1 and the member at 2, so the outer one
            // names 2 as its right side.
            Assign(ops, 2, 3);
            Assign(ops, 0, 2);
            ExpectResult(ops);
            // FCFFFFFF is -4, the width of the int. Just this one instruction is looked for; the
            // rest of the code is not compared here.
            EXPECT_NE(ops.Code().find("2D000000FCFFFFFF"), std::string::npos);  // the value moved into the slot
        }
    });
}

TEST_F(SetterAssignmentTest, RefusesMembersThatCannotTakeTheValue) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KScriptClass *box = FindClass(engine, u"Box");
        KLanguage russian(0);
        // Properties and indexers share this text, which speaks of properties where the one for
        // plain operands speaks of variables.
        const std::u16string nullOnlyForReferences =
            u"Значение 'пусто' присваивается только свойствам класса ссылочного типа (экземплярам классов)";
        {
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.Property);
            ops.Push(KOperand::OperandConstant, engine.ClassNull);
            EXPECT_EQ(AssignError(ops, 1, 2), nullOnlyForReferences);
        }
        {
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushIndexer(ops, members.Indexer, nullptr);
            ops.Push(KOperand::OperandConstant, engine.ClassNull);
            EXPECT_EQ(AssignError(ops, 1, 2), nullOnlyForReferences);
        }
        // From here on the property has no write accessor. The next block meets that alone, while
        // the one after adds a value of the wrong class, so its message shows that the conversion
        // is checked before the accessor.
        members.Property.Declaration->Write = nullptr;
        {
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.Property);
            PushFive(ops, engine);
            EXPECT_EQ(AssignError(ops, 1, 2), u"Отсутствует метод записи свойства 'P'");
        }
        {
            SCOPED_TRACE("an incompatible value is reported first");
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.Property);
            ops.Push(KOperand::OperandVariable, engine.ClassString, {Local(4)});
            EXPECT_EQ(AssignError(ops, 1, 2), u"Нельзя выполнить неявное приведение типа '" +
                                                  Text(engine.ClassString->GetText()) + u"' к типу '" +
                                                  Text(engine.ClassInt->GetText()) + u"'");
        }
        {
            KHandOperands ops(engine);
            ops.Push(KOperand::OperandVariable, box, {Local(0)});
            PushProperty(ops, members.Property);
            ops.Push(KOperand::OperandMethodName, nullptr);
            // For a property, a method name on the right gives this general text about the left
            // side and not the message about a wanted event that a variable gets.
            EXPECT_EQ(AssignError(ops, 1, 2), u"Недопустимое выражение слева от оператора '='");
        }
        members.Indexer.Write = nullptr;
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandVariable, box, {Local(0)});
        PushIndexer(ops, members.Indexer, nullptr);
        PushFive(ops, engine);
        // The class named is the value type of the indexer, int here, and not the Box through
        // which the indexer was reached.
        EXPECT_EQ(AssignError(ops, 1, 2),
                  u"Отсутствует метод записи у индексатора класса '" + Text(engine.ClassInt->GetText()) + u"'");
    });
}

// obj[1, 2] = 5: the call, the routed release of the value, then the index arguments' release
// spliced in; that work goes back to the pool while a later one stays in use.
TEST_F(SetterAssignmentTest, AnIndexerCallsItsWriteAccessorAndGivesItsReleaseWorkBack) {
    WithClasses(Classes, [](KScriptEngine &engine) {
        KMembers members(engine);
        KHandOperands ops(engine);
        ops.Push(KOperand::OperandVariable, FindClass(engine, u"Box"), {Local(0)});
        // This work is taken before the later one and given back while that is still in use, so
        // the pool has to cope with a return out of order.
        KBuildParsingWork *release = engine.Codegen->WorksPool.TakeWork();
        AppendInstruction(*release->Code, release->Routes.get(), KInstruction(KVMOp::Remove).Set(4, 8),
                          KWindRecord::StackChange(-8));
        KBuildParsingWork *later = engine.Codegen->WorksPool.TakeWork();
        PushIndexer(ops, members.Indexer, release);
        PushFive(ops, engine);
        Assign(ops, 1, 2);
        // The stack is taken down from its top: first the 4-byte value, then the 8 bytes of index
        // arguments that lie beneath it.
        EXPECT_EQ(ops.Code(), Squeeze(LocalCode(0) + "16000000 00000000 3D000000 01000000 3D000000 02000000" +
                                      "3D000000 05000000" + members.Call(engine, members.Set) +
                                      "55000000 00000000 04000000 54000000 08000000"));
        // The record of the release work stood at 0 in its own list and moves to 60 with its code,
        // behind the 12-byte removal of the value at 48.
        EXPECT_EQ(ops.Routes(), "8:R+4 16:+4 24:+4 48:M 48:R-4 60:-8");
        ASSERT_EQ(ops.work->Operands.Count(), 2);
        const KOperand &member = ops.At(1);
        EXPECT_EQ(member.AddressPushed, 1);
        EXPECT_EQ(member.AccessPosition, 48);
        EXPECT_EQ(member.CodePosition, ops.work->Code->End());
        // The pointer must be cleared, because the work belongs to the pool again and may be
        // handed out for something else.
        EXPECT_EQ(member.ReleaseWork, nullptr);
        EXPECT_EQ(engine.Codegen->WorksPool.Top(), 1);
        // The later work keeps its place, which shows that the right one was given back.
        EXPECT_EQ(engine.Codegen->WorksPool.At(1), later);
    });
}

// Statements compiled from source: the code of the acceptance cases and the messages at their
// places.
class AssignmentSourceTest : public ExpressionTest {
protected:
    // The code of the last statement of K.F in `source` without blanks, or the compile's messages;
    // an internal error follows the code after " | ".
    std::string CodeOf(const std::string &source) { return CompactCodeOf(source); }
    static std::string Utf8(const std::u16string &text) { return Utf8Text(UString(text.c_str())); }
    // Joins the records with single blanks, in the notation of position and stack change used for
    // the hand-made operands.
    std::string Routes() const {
        std::string text;
        for (const KRtStackWindItem &record : walk.Routes) text += (text.empty() ? "" : " ") + RouteRecordText(record);
        return text;
    }
};

const char *const Boxes = "class Box { public int v; }\n";

TEST_F(AssignmentSourceTest, LocalsTakeConstantsValuesAndReferences) {
    // Compiled operands also record the push of the right side: i = 5 has 9:+4, balanced by 18:-4,
    // so just the address remains. The push of 2.5 is 16 bytes long and ends with the double
    // 0x4004000000000000 in little-endian order, which puts the 32 at 25 and the 54 at 33.
    const struct {
        const char *Statements;
        std::string Code, Routes;
    } cases[] = {
        {"int i; i = 5;", LocalCode(0) + "1B 3D000000 05000000 33 54000000 04000000", "8:+4 9:+4 18:-4"},
        {"double d; d = 2.5;",
         LocalCode(0) + "1B 3E000000 00000000 00000000 00000440 32000000 F8FFFFFF 54000000 08000000",
         "8:+4 9:+8 33:-8"},
        {"Box x; Box y; x = y;", LocalCode(0) + "1B" + LocalCode(4) + "22" + RoutedTail, "8:+4 18:R+0"},
        {"Box x; x = null;", LocalCode(0) + "1B 29" + RoutedTail, "8:+4 10:R+0"},
        {"Box* p; p = null;", LocalCode(0) + "1B 2A", "8:+4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Statements);
        EXPECT_EQ(CodeOf(std::string(Boxes) + "class K { F() { " + c.Statements + " } }"), Squeeze(c.Code));
        EXPECT_EQ(Routes(), c.Routes);
        ASSERT_EQ(walk.Operands.size(), 1u);
        EXPECT_EQ(walk.Operands[0].AddressPushed, 1);
    }
    // d = 2: the int goes through the int-to-double cast, its result slot in front of the int's push.
    const std::string converted = CodeOf("class K { F() { double d; d = 2; } }");
    const std::string head = Squeeze(LocalCode(0) + "1B 3B000000 08000000 3D000000 02000000");
    EXPECT_EQ(converted.substr(0, head.size()), head);
    // As with the hand-made operands, the converted double is a routine's result, so it leaves the
    // stack with 55 and not with the 54 of a literal.
    EXPECT_EQ(converted.substr(converted.size() - 40), Squeeze("32000000 F8FFFFFF 55000000 00000000 08000000"));
    // x = Cls.Total: a static property read has no object record; x is the left operand.
    const std::string total = CodeOf("class Cls { static int n; public static int Total { read { return (n); } } }\n"
                                     "class K { F() { int x; x = Cls.Total; } }");
    EXPECT_EQ(total.substr(0, 18), Squeeze(LocalCode(0) + "1B"));
    // The 26 digits are 13 bytes, the store 33 and a 12-byte 55. What the accessor returns is a
    // value, so its 4 bytes need the routed removal.
    EXPECT_EQ(total.substr(total.size() - 26), Squeeze("33 55000000 00000000 04000000"));
    ASSERT_EQ(walk.Operands.size(), 1u);
    // s = "abc": the literal's counted reference moves into s.
    const std::string text = CodeOf("class K { F() { string s; s = \"abc\"; } }");
    // The 36 digits are 18 bytes: 28 and 20 take 1 each, the 52 and the tail 8 each.
    EXPECT_EQ(text.substr(text.size() - 36), Squeeze("28 20 52000000 00000000" + RoutedTail));
}

TEST_F(AssignmentSourceTest, AChainAssignsFromTheRight) {
    const std::string code = CodeOf("class K { F() { int i; int j; int k; i = j = k = 3; } }");
    ASSERT_EQ(walk.Operands.size(), 1u);
    // The addresses of i, j and k are pushed in source order, then 3 is stored into k and removed.
    // The address of k serves to fill j and is dropped, and that of j does the same for i. The
    // address of i stays, which agrees with the single operand left.
    EXPECT_EQ(code, Squeeze(LocalCode(0) + "1B" + LocalCode(4) + "1B" + LocalCode(8) + "1B 3D000000 03000000 33 "
                                                                                         "54000000 04000000"
                                                                                         "35000000 04000000 50000000 00000000"
                                                                                         "35000000 04000000 50000000 00000000"));
}

TEST_F(AssignmentSourceTest, MessagesStandAtTheirOperands) {
    KLanguage russian(0);
    // Places are line and column, counted from 1. Null and failed conversions are reported at the
    // right operand, null at 28 in the first source and s at 38. A missing write accessor is
    // reported at the left member, P at 55. For this = x the place is the equals sign at 27, not
    // the word at 22.
    const struct {
        const char *Source;
        std::u16string Message;
    } cases[] = {
        {"class K { F() { int i; i = null; } }",
         u"(1, 28): Значение 'пусто' присваивается только переменным ссылочного типа (экземплярам классов)"},
        {"class K { F() { int x; 5 = x; } }", u"(1, 24): Константа недопустима слева от оператора '='"},
        {"class K { P() { } F() { int x; x = P(); } }",
         u"(1, 36): Нельзя использовать вызов процедуры в качестве операнда справа от оператора '='"},
        {"class K { F() { K x; this = x; } }",
         u"(1, 27): Недопустимое выражение слева от оператора '=', требуется переменная или поле"},
        {"class K { F() { int i; string s; i = s; } }",
         u"(1, 38): Нельзя выполнить неявное приведение типа 'строка' к типу 'целочисленное'"},
        {"class K { F() { int a; int b; (a = b) + 1; } }",
         u"(1, 32): Поддержка такого синтаксиса будет добавлена в следующих версиях компилятора. Пока используйте "
         u"операцию '=' отдельно."},
        {"class K { int P { read { return (1); } } F() { int x; P = x; } }",
         u"(1, 55): Отсутствует метод записи свойства 'P'"},
        {"class K { int P { read { return (1); } } F() { string x; P = x; } }",
         u"(1, 62): Нельзя выполнить неявное приведение типа 'строка' к типу 'целочисленное'"},
        {"class O { public int P { write { } } }\nclass K { F() { O obj; obj.P = null; } }",
         u"(2, 32): Значение 'пусто' присваивается только свойствам класса ссылочного типа (экземплярам классов)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        EXPECT_EQ(Utf8(Walk(c.Source, u"K", u"F")), Utf8(c.Message));
    }
    // A string literal carries no source range of its own.
    const std::u16string literal = Walk("class K { F() { int i; i = \"abc\"; } }", u"K", u"F");
    EXPECT_NE(literal.find(u"Нельзя выполнить неявное приведение типа 'строка' к типу 'целочисленное'"),
              std::u16string::npos);
    KLanguage english(1);
    // The place and the sentence are those of the Russian case; the language changes the word for
    // null alone.
    EXPECT_EQ(Walk("class K { F() { int i; i = null; } }", u"K", u"F"),
              u"(1, 28): Значение 'null' присваивается только переменным ссылочного типа (экземплярам классов)");
}

// obj.P = v: [obj] [the this argument] [v counted] the call of the write accessor, mark, the routed
// release of v.
TEST_F(AssignmentSourceTest, APropertyIsWrittenThroughItsAccessor) {
    const std::string code = CodeOf(std::string(Boxes) +
                                    "class O { public Box P { write { } } }\n"
                                    "class K { F() { O obj; Box v; obj.P = v; } }");
    // The 32 digits are 16 bytes, 8 to reach the local obj and 8 to make it the this argument.
    EXPECT_EQ(code.substr(0, 32), Squeeze(LocalCode(0) + "16000000 00000000"));
    const std::string tail = code.substr(32);
    EXPECT_EQ(tail.substr(0, 18), Squeeze(LocalCode(4) + "18"));
    EXPECT_EQ(tail.substr(18, 2), "56");
    // The call fills digits 18 to 34. Only its opcode is compared, as its operand depends on the
    // link table. Behind it the counted v is dropped by the 52, and the tail follows.
    EXPECT_EQ(tail.substr(34), Squeeze("52000000 00000000" + RoutedTail));
    // The object and the member both stay, as in the hand-made case, and the value is gone.
    ASSERT_EQ(walk.Operands.size(), 2u);
    EXPECT_EQ(walk.Operands[1].Kind, KOperand::OperandProperty);
    EXPECT_EQ(walk.Operands[1].AddressPushed, 1);
}

}  // namespace
