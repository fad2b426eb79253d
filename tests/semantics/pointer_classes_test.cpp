// Pointer classes: one per pointee, named and filed in Internal, with eight comparisons and one
// element indexer whose accessors are named in the message language of the moment.
#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"

namespace {

using Signatures = std::vector<std::u16string>;

// Registration has already made the pointer class of byte, so asking for it again must return the
// same object, while byte** is made here on first request.
TEST_F(BuiltinsTest, PointerClassIsMadeOncePerPointee) {
    Register();
    KScriptClass *bytePointer = engine.ClassByte->PointerClass;
    ASSERT_NE(bytePointer, nullptr);
    EXPECT_EQ(KScriptClass::GetPointerType(engine.ClassByte, &engine), bytePointer);
    // Still two members: the lookup above filed nothing new.
    EXPECT_EQ(Internal().Members.Count(), 2);

    // The first call makes the class and the second must find it again; the count of three further
    // down confirms that only one was added.
    KScriptClass *level2 = KScriptClass::GetPointerType(bytePointer, &engine);
    EXPECT_EQ(KScriptClass::GetPointerType(bytePointer, &engine), level2);
    EXPECT_EQ(Text(level2->Name), u"байт**");
    EXPECT_EQ(Text(level2->GetText()), u"байт**");
    // Each level points to the one directly below it, so the pointee of byte** is byte* and not
    // byte.
    EXPECT_EQ(level2->Pointee, bytePointer);
    EXPECT_EQ(level2->Serial, 20);
    EXPECT_EQ(level2->Flags, KScriptClass::FlagValueType | KScriptClass::FlagSealed | KScriptClass::FlagNullType);
    EXPECT_EQ(level2->ValueSize, 4);
    EXPECT_EQ(level2->Rttis[0].Parent, engine.ClassObject);
    EXPECT_EQ(Internal().Members.Count(), 3);
    // A new pointer class is filed after the existing members, here at index 2.
    EXPECT_EQ(Internal().Members[2], level2);
}

// The order of the signatures matters, because the intrinsics below are matched to the routines by
// index. The first six compare two pointers, the last two compare a pointer with null.
TEST_F(BuiltinsTest, PointerClassComparesAsInts) {
    Register();
    const KScriptClass &pointer = *engine.ClassObjectPointer;
    EXPECT_EQ(StaticSignatures(pointer),
              (Signatures{u"==(объект*,объект*):логическое", u"!=(объект*,объект*):логическое",
                          u"<=(объект*,объект*):логическое", u">=(объект*,объект*):логическое",
                          u"<(объект*,объект*):логическое", u">(объект*,объект*):логическое",
                          u"==(объект*,пусто):логическое", u"!=(объект*,пусто):логическое"}));
    // Entry i belongs to StaticRoutines[i]: index 2, for instance, is "<=" above and CompareLE
    // here. The two lists have to be changed together.
    const KIntrinsicId intrinsics[] = {
        KIntrinsicId::SLPInt_CompareE_SLInt_SLPP,  KIntrinsicId::SLPInt_CompareNE_SLInt_SLPP,
        KIntrinsicId::SLPInt_CompareLE_SLInt_SLPP, KIntrinsicId::SLPInt_CompareGE_SLInt_SLPP,
        KIntrinsicId::SLPInt_CompareL_SLInt_SLPP,  KIntrinsicId::SLPInt_CompareG_SLInt_SLPP,
        KIntrinsicId::SL_CompareENull_SLP,         KIntrinsicId::SL_CompareNENull_SLP};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pointer.StaticRoutines[i].Routine->Intrinsic, intrinsics[i]);
}

TEST_F(BuiltinsTest, ElementIndexerAccessorsNamedInTheMessageLanguage) {
    const struct {
        int Language;
        const char16_t *Read;
        const char16_t *Write;
        const char16_t *This;
    } cases[] = {{1, u"read", u"write", u"this"}, {0, u"чтение", u"запись", u"контекст"}};
    // Accessor names are fixed when the builtin classes are registered, so each language needs an
    // engine of its own, and MessageLanguage must be set before RegisterBuiltinClasses. The root
    // namespace is created earlier because registration takes it as an argument.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Language);
        KScriptEngine fresh;
        KCompletionState completion;
        fresh.Completion = &completion;
        fresh.Diagnostics = &messages;
        CreateRootNamespaces(fresh);
        MakeOperatorTable(fresh);
        MessageLanguage = c.Language;
        RegisterBuiltinClasses(&fresh, fresh.RootNamespace.get());
        const KScriptClass &pointer = *fresh.ClassByte->PointerClass;
        ASSERT_EQ(pointer.Indexers.Count(), 1);
        const KScriptClass::KIndexer &indexer = pointer.Indexers[0];
        EXPECT_EQ(indexer.ValueType, fresh.ClassByte);
        EXPECT_EQ(indexer.DeclaringClass, &pointer);
        EXPECT_EQ(indexer.Access, KScriptClass::AccessPublic);
        EXPECT_EQ(indexer.Flags, 1);
        EXPECT_EQ(indexer.PartOffset, 0);
        EXPECT_EQ(indexer.Position->Begin.Source, -1);
        EXPECT_EQ(Text(indexer.Read->Name), c.Read);
        EXPECT_EQ(Text(indexer.Write->Name), c.Write);
        // Read returns the element and so has a result after the colon; write shows none.
        EXPECT_EQ(Signature(*indexer.Read), std::u16string(c.Read) + u"(байт*,целочисленное):байт");
        EXPECT_EQ(Signature(*indexer.Write), std::u16string(c.Write) + u"(байт*,целочисленное)");
        for (const KScriptObjRoutine *accessor : {indexer.Read, indexer.Write}) {
            // Counting from the end suits both accessors, whose lists can differ in front because
            // only read has a result. The last entry is the int of the signatures above, so
            // "value" names the index here, and the pointer itself comes just before it.
            const int value = accessor->Count() - 1;
            EXPECT_EQ(Text(*accessor->At(value).Name), u"value");
            EXPECT_EQ(Text(*accessor->At(value - 1).Name), c.This);
            // A native accessor carries the marker in place of a script body, hence the null Body
            // below.
            EXPECT_EQ(accessor->NativeMarker, KScriptObjRoutine::NativeBody);
            EXPECT_EQ(accessor->Body, nullptr);
            EXPECT_EQ(accessor->Flags, 0);
        }
    }
}

}  // namespace
