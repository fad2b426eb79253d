// Member types on classes the compiler makes itself: only parsed types are resolved.
#include "BuiltinsTestSupport.h"

#include "model/ScriptEnum.h"
#include "semantics/MemberTypes.h"

namespace {

// The element indexer of an enum's pointer class holds the enum, which is no parsed type: the slot
// and the accessors' parameters stay as they are.
TEST_F(BuiltinsTest, MemberTypesOfAnEnumsPointerClassKeepTheEnum) {
    Register();
    auto *color = new KScriptEnum(EmptyLexeme, &Root(), engine.ClassObject);
    Root().AddChild(color);
    KScriptClass *pointer = KScriptClass::GetPointerType(color, &engine);
    ASSERT_EQ(pointer->Indexers.Count(), 1);
    ResolveMemberTypes(&engine, pointer);
    CheckDuplicateRoutines(&engine, pointer);
    EXPECT_EQ(pointer->Indexers[0].ValueType, color);
    EXPECT_EQ(messages.Count(), 0);
}

}  // namespace
