// Which record is the left operand of a binary operator: the one beneath the right operand, or the
// one beneath the object record of a member operand.
#include <gtest/gtest.h>

#include "codegen/operators/OperatorPrecedence.h"
#include "core/Kexceptions.h"

namespace {

using KOperand = KBuildParsingWork::KEmulatorItem;

// Each case builds a list of three records, with the right operand in slot 2. If that operand is a
// member reached through an object, the object's own record takes slot 1 and the left operand is
// in slot 0. Otherwise the left operand is slot 1 itself.
TEST(OperatorPrecedence, TheLeftOperandLiesBeneathAMembersObject) {
    KScriptClass::KProperty instance{}, shared{};
    shared.Flags = KScriptClass::PropertyStatic;
    struct Case {
        const char *name;
        int32_t kind;
        KScriptClass::KProperty *property;
        // For methods this flag decides, not the lookup kind: a static method named through an
        // object still has that object's record beneath it, so the answer is 0, while a static
        // property has none and gives 1.
        uint8_t throughObject;
        int32_t lookupKind;
        int left;
    };
    const Case cases[] = {
        {"value", KOperand::OperandValue, nullptr, 0, 0, 1},
        {"instance property", KOperand::OperandProperty, &instance, 0, 0, 0},
        {"static property", KOperand::OperandProperty, &shared, 0, 0, 1},
        {"indexer", KOperand::OperandIndexer, nullptr, 0, 0, 0},
        {"method through an object", KOperand::OperandMethodName, nullptr, 1, KindMethod, 0},
        {"static method through an object", KOperand::OperandMethodName, nullptr, 1, KindStaticMethod, 0},
        {"bare method", KOperand::OperandMethodName, nullptr, 0, KindMethod, 1},
        {"bare static method", KOperand::OperandMethodName, nullptr, 0, KindStaticMethod, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KBuildParsingWork work;
        work.Operands.Add(KOperand{});
        work.Operands.Add(KOperand{});
        KOperand right;
        right.Kind = c.kind;
        right.Member.Property = c.property;
        right.ThroughObject = c.throughObject;
        right.MethodLookup.Kind = c.lookupKind;
        work.Operands.Add(right);
        EXPECT_EQ(LeftOperandSlot(work, 2), c.left);
    }
}

// With the right operand in slot 0 the left one would be slot -1, which must surface as the list's
// own exception rather than as a returned index.
TEST(OperatorPrecedence, AMissingLeftOperandIsAListError) {
    KBuildParsingWork work;
    work.Operands.Add(KOperand{});
    EXPECT_THROW(LeftOperandSlot(work, 0), EKListError);
}

}  // namespace
