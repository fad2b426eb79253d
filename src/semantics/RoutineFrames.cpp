/*
 * Gives the parameters and locals of routines their offsets from a frame base at 0. Parameters lie
 * below the base, under the linkage area, and locals run upward from 0. A value type takes its own
 * size, while references and by-reference parameters take 4 bytes, so value types are completed
 * before any size is read. LocalsAreaSize reads stored offsets and therefore needs
 * LayoutRoutineFrame to have run first.
 */
#include "semantics/RoutineFrames.h"

#include <cstdint>

#include "base/Diagnostics.h"
#include "base/ScriptEngine.h"
#include "model/EntityTexts.h"
#include "model/Routine.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"
#include "semantics/ClassCompletion.h"
#include "semantics/SemanticErrorTexts.h"

namespace {

using KLocalVar = KScriptLocalVars::KLocalVar;

constexpr int64_t LinkageSize = 8;  // the return position and the caller's frame base
// Offsets are summed in 64 bits, so that a frame beyond the int range is noticed before the sum is
// narrowed to int.
constexpr int64_t LargestOffset = INT32_MAX;

// The class a resolved type slot holds (an internal error while it is still a parsed name).
const KScriptClass &ClassOf(const KScriptObj *type) {
    const auto *found = dynamic_cast<const KScriptClass *>(type);
    if (found == nullptr) throw EKUnexpectedExecutionPoint();
    return *found;
}

bool IsValueType(const KScriptClass &type) noexcept { return (type.Flags & KScriptClass::FlagValueType) != 0; }

// ModifierThis counts too: such an entry takes 4 bytes even if its type is a value type of 12.
bool IsReferenceModifier(int modifier) noexcept {
    return modifier == KScriptLocalVars::ModifierRef || modifier == KScriptLocalVars::ModifierOut ||
           modifier == KScriptLocalVars::ModifierThis;
}

// Adding 3 and clearing the two low bits turns 5 into 8 and leaves 0 and 8 as they are.
int64_t RoundUpTo4(int64_t size) noexcept { return (size + 3) & ~int64_t(3); }

// A value type whose completion has not run yet gets its final size first.
void CompleteValueType(KScriptEngine *engine, const KScriptObj *type) {
    auto &found = const_cast<KScriptClass &>(ClassOf(type));
    // Reference types are left alone, since their slot is 4 bytes whether or not they are
    // completed.
    if (IsValueType(found) && (found.Flags & KScriptClass::FlagPass1Done) == 0) CompleteClass(engine, &found);
}

[[noreturn]] void ReportFrameTooLarge(KScriptEngine *engine, const KScriptObjRoutine &routine) {
    engine->Diagnostics->ReportErrorAt(FillText(FrameTooLarge, RoutineSignatureText(routine, true)), routine.Range());
}

// Parameters from the last to the first, each just below the one after it.
void LayoutParameters(KScriptEngine *engine, KScriptObjRoutine &routine) {
    for (int i = 0; i < routine.Count(); ++i) CompleteValueType(engine, routine.At(i).Type);
    int64_t offset = -LinkageSize;
    for (int i = routine.Count() - 1; i >= 0; --i) {
        KLocalVar &entry = routine.At(i);
        // The slot size comes off first because an offset names the low end of its slot. With
        // by-value parameters of 4 and then 12 bytes, the last gets -8 - 12 = -20 and the first
        // -24.
        offset -= ParameterSlotSize(entry);
        if (offset < INT32_MIN) ReportFrameTooLarge(engine, routine);
        entry.FrameOffset = static_cast<int>(offset);
    }
}

// Locals from 0 upward; after each comes the gap up to a multiple of 4 of its own size, unless the
// next local is a byte, so that runs of bytes are packed.
void LayoutLocals(KScriptEngine *engine, KScriptObjRoutine &routine) {
    KScriptLocalVars &locals = routine.Locals;
    for (int i = 0; i < locals.Count(); ++i) CompleteValueType(engine, locals.At(i).Type);
    int64_t sum = 0;
    for (int i = 0; i < locals.Count(); ++i) {
        KLocalVar &entry = locals.At(i);
        const int64_t size = LocalSlotSize(entry.Type);
        // Tests the end of the local, not just its start, so that the offset plus size computed in
        // LocalsAreaSize also fits in an int.
        if (sum + size > LargestOffset) ReportFrameTooLarge(engine, routine);
        entry.FrameOffset = static_cast<int>(sum);
        sum += size;
        // The gap depends on the local's own size, not on the offset reached: two 1-byte bytes
        // followed by an int get 0, 1 and 5. The index test comes first so that the last local
        // does not read past the list.
        const bool byteFollows = i + 1 < locals.Count() && locals.At(i + 1).Type == engine->ClassByte;
        if (!byteFollows) sum += RoundUpTo4(size) - size;
    }
}

void LayoutAccessors(KScriptEngine *engine, KScriptObjRoutine *read, KScriptObjRoutine *write) {
    // Either accessor may be absent.
    if (read != nullptr) LayoutRoutineFrame(engine, read);
    if (write != nullptr) LayoutRoutineFrame(engine, write);
}

// The routine a NextRoutine cursor stands on.
KScriptObjRoutine *CursorRoutine(const KScriptLookup &cursor) {
    // The kind decides which envelop type Found points to, so it must be read before the cast.
    if (cursor.Kind == KindVirtualMethod)
        return static_cast<KScriptClass::KRtti::KVirtualRoutineEnvelop *>(cursor.Found)->Routine;
    return static_cast<KScriptClass::KRoutineEnvelop *>(cursor.Found)->Routine;
}

}  // namespace

int ParameterSlotSize(const KLocalVar &entry) {
    if (IsReferenceModifier(entry.Modifier)) return 4;
    return LocalSlotSize(entry.Type);
}

int LocalSlotSize(const KScriptObj *type) {
    const KScriptClass &found = ClassOf(type);
    return IsValueType(found) ? found.ValueSize : 4;
}

// After a successful layout the lowest parameter offset is -8 minus this sum, which is why
// narrowing it to int loses nothing.
int ParameterAreaSize(const KScriptObjRoutine &routine) {
    int64_t size = 0;
    for (int i = 0; i < routine.Count(); ++i) size += ParameterSlotSize(routine.At(i));
    return static_cast<int>(size);
}

int LocalsAreaSize(const KScriptObjRoutine &routine) {
    const KScriptLocalVars &locals = routine.Locals;
    if (locals.Count() == 0) return 0;
    // The area ends with the last local and leaves out the gap after it: an int and then a 1-byte
    // local give 4 + 1 = 5.
    const KLocalVar &last = locals.At(locals.Count() - 1);
    return last.FrameOffset + LocalSlotSize(last.Type);
}

void LayoutRoutineFrame(KScriptEngine *engine, KScriptObjRoutine *routine) {
    LayoutParameters(engine, *routine);
    LayoutLocals(engine, *routine);
}

void LayoutClassFrames(KScriptEngine *engine, KScriptClass *type) {
    // Runs from the end and stops at the first property declared by another class, which relies on
    // the class's own entries standing last. The indexers follow the same rule.
    for (int i = type->Properties.Count() - 1; i >= 0 && type->Properties[i].DeclaringClass() == type; --i)
        LayoutAccessors(engine, type->Properties[i].Declaration->Read, type->Properties[i].Declaration->Write);
    for (int i = type->Indexers.Count() - 1; i >= 0 && type->Indexers[i].DeclaringClass == type; --i)
        LayoutAccessors(engine, type->Indexers[i].Read, type->Indexers[i].Write);
    KScriptLookup cursor;
    cursor.Kind = KindMethod;
    cursor.Class = type;
    // Starts one past the last plain routine; NextRoutine moves the cursor before anything is read
    // from it. Entries without a routine are skipped.
    cursor.Index = type->Routines.Count();
    while (NextRoutine(cursor))
        if (KScriptObjRoutine *routine = CursorRoutine(cursor)) LayoutRoutineFrame(engine, routine);
}
