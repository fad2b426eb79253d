// An unhandled exception without a message is named by its class: the name comes from the class
// information record that the class's first row leads to, read only inside the image.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunHarness.h"

namespace {

using Op = KVMOp;

// Room in the objects part for a class information record: the head and a short name.
constexpr uint32_t kRecordRoom = 96;

struct KRecordCase {
    const char *Name;
    std::u16string ClassName;
    // What the patch leaves at the record's name offset and name count, when it is not the
    // writer's own: a record whose parts lie outside the image.
    int32_t NameOffset = int32_t(kClassInfoHeadSize);
    std::optional<int32_t> Count;
    bool NoRecord = false;  // the row's link to the record stays 0
    std::string Expected;
};

void WriteI32At(std::vector<uint8_t> &image, uint32_t at, int32_t value) { std::memcpy(&image[at], &value, 4); }

// Throws an Exception-derived object with a null message, its class's first row leading to a
// record placed in the objects part.
KRunOutcome RunWithRecord(const KRecordCase &c) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    const KClassRef failure = p.AddClass(16, p.exception);
    const KImageRef room = b.Object(p.AddClass(kRecordRoom), kRecordRoom);
    const KLabel out = b.NewLabel();
    b.Op(Op::AllocateObject_PushRef).U32(16);
    b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(failure)).I32(0);
    b.Op(Op::E_Throw).To(out);
    b.Bind(out);
    b.Op(Op::Return);
    std::vector<uint8_t> image = p.Build();

    const uint32_t classPointer = b.ImageOffset(b.ClassPointer(failure));
    const uint32_t record = b.ImageOffset(room) + kObjFields;  // past the room object's own header
    if (!c.NoRecord) WriteI32At(image, classPointer + kRttiClassInfoDelta, int32_t(record - classPointer));
    WriteI32At(image, record + kClassInfoNameAt, c.NameOffset);
    const uint32_t name = record + kClassInfoHeadSize;
    WriteI32At(image, name, c.Count.value_or(int32_t(c.ClassName.size())));
    std::memcpy(&image[name + kNameCountSize], c.ClassName.data(), 2 * c.ClassName.size());
    return RunImage(image);
}

TEST_F(RunTest, AnExceptionWithoutMessageIsNamedByItsClassRecord) {
    const KRecordCase cases[] = {
        {"a name", u"Overdraft", int32_t(kClassInfoHeadSize), {}, false, "[Unhandled exception] Overdraft\n"},
        {"an empty name", u"", int32_t(kClassInfoHeadSize), {}, false, "[Unhandled exception] \n"},
        {"controls in the name", u"a\x1B[2J", int32_t(kClassInfoHeadSize), {}, false,
         "[Unhandled exception] a\\u001B[2J\n"},
        {"no record", u"Overdraft", int32_t(kClassInfoHeadSize), {}, true, "[Unhandled exception] \n"},
        {"a name longer than the image", u"Overdraft", int32_t(kClassInfoHeadSize), 0x7FFFFFFF, false,
         "[Unhandled exception] \n"},
        {"a negative count", u"Overdraft", int32_t(kClassInfoHeadSize), -1, false, "[Unhandled exception] \n"},
        {"a name beyond the image", u"Overdraft", 0x7FFFFFF0, {}, false, "[Unhandled exception] \n"},
        {"a name inside the head", u"Overdraft", 4, {}, false, "[Unhandled exception] \n"},
    };
    for (const KRecordCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const KRunOutcome run = RunWithRecord(c);
        EXPECT_EQ(run.Result, -1);
        EXPECT_EQ(run.Output, c.Expected);
    }
}

}  // namespace
