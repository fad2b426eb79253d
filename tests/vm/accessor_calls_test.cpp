// Calls of accessors run in place of the call (vm/AccessorCalls.h): where the translator places
// them, and that a run of the translated form leaves the machine as the plain loop does, one
// instruction at a time, at every way such a call can go: registers, the stack bytes below and
// above the stack top (the callee's frame included), the frame's locals, the counts, the heap and
// static memory, and a failure inside the accessor named with the accessor's own instruction.
#include <set>
#include <string>
#include <vector>

#include "RunHarness.h"
#include "vm/AccessorCalls.h"
#include "vm/ImageFormat.h"
#include "vm/Runner.h"
#include "vm/Translator.h"

namespace {

using Op = KVMOp;

// ---- The calls, as the compiler writes them -------------------------------------------------

// A test is a property read as the right operand of a comparison with a local int, and the
// comparison's false jump: one that holds (no jump) and one that does not (the jump taken). A sum
// is an index read as the right operand of an addition to a local int, stored into that local. A
// text length or unit is a call of a static helper that reads a string's block through its
// parameter's slot (`Length(s)`, `At(s, i)`), on the object of local 0 taken as the string. An add
// is a collection's `Add(item)`: the item stored at the count of the pointer field unless the count
// has reached the capacity (then the capacity grows first), and the count counted on.
enum class KKind { PropertyRead, IndexRead, IndexWrite, PropertyWrite, TestHolds, TestJumps, Sum, TextLength, TextUnit, Add };
// Where the object is: a local, a field of `this`, a field of a local's object, an element of a
// local pointer or of a pointer field (each of them reaches the object of local 0, the last three
// through local 32).
enum class KObjectForm { Local, Field, ObjectField, Element, FieldElement };
// How an index or a value is pushed: a local, a constant, an expression of a local (`i + 1`),
// or a form no row holds (the call site then runs as two rows around it).
enum class KOperandForm { Local, Constant, Near, Other };

struct KShape {
    KKind Kind;
    uint32_t Width;  // of the value read or written: 4 or 8
    KObjectForm Object;
    KOperandForm Index;  // indexers
    KOperandForm Value;  // writes
    uint32_t Locals = 0;  // an add's bytes of local slots of its own
};

bool IsTest(KKind kind) { return kind == KKind::TestHolds || kind == KKind::TestJumps; }
bool IsText(KKind kind) { return kind == KKind::TextLength || kind == KKind::TextUnit; }
bool IsRead(KKind kind) {
    return kind == KKind::PropertyRead || kind == KKind::IndexRead || IsTest(kind) || kind == KKind::Sum ||
           IsText(kind);
}
bool IsIndexer(KKind kind) { return kind == KKind::IndexRead || kind == KKind::IndexWrite || kind == KKind::Sum; }

std::string NameOf(const KShape &s) {
    static const char *const kKinds[] = {"property read",   "index read",      "index write", "property write",
                                         "test that holds", "test that jumps", "sum",         "text length",
                                         "text unit",     "add"};
    static const char *const kForms[] = {"local", "constant", "near", "other"};
    static const char *const kObjects[] = {"local", "field", "object field", "element", "field element"};
    std::string name = std::string(kKinds[static_cast<int>(s.Kind)]) + " " + std::to_string(s.Width) + ", " +
                       kObjects[static_cast<int>(s.Object)] + " object";
    if (IsIndexer(s.Kind))
        name += std::string(", index ") + kForms[static_cast<int>(s.Index)];
    if (s.Kind == KKind::IndexWrite || s.Kind == KKind::PropertyWrite || s.Kind == KKind::Add)
        name += std::string(", value ") + kForms[static_cast<int>(s.Value)];
    if (s.Locals != 0) name += ", locals " + std::to_string(s.Locals);
    return name;
}

// The start procedure's locals: the object (counted), the address of that local (so that the
// object is also the "field" at 0 of what local 4 holds), the index, an int value and a double
// value, a copy of the object's pointer field, and the address 4 bytes below local 0 (so that the
// object is also the field at 4 of what local 32 holds, and its element at the index).
constexpr int32_t kObjectLocal = 0, kObjectHolderLocal = 4, kIndexLocal = 8, kIntLocal = 12, kDoubleLocal = 16,
                  kItemsLocal = 24, kBelowObjectLocal = 32;
constexpr uint32_t kLocals = 48;
constexpr uint32_t kDirtyWords = 32;
constexpr int32_t kIndex = 1;
// The object: its pointer field (to a block of ints or doubles), an int field, a double field, and
// an add's count and capacity (kCount, and 8 or in a full block kCount).
constexpr int32_t kItemsField = 8, kIntField = 12, kDoubleField = 16, kCountField = 24, kCapacityField = 28;
constexpr int32_t kCount = 2;
constexpr uint32_t kObjectSize = 4 + 32, kItemsSize = 64;
constexpr int32_t FieldOf(uint32_t width) { return width == 4 ? kIntField : kDoubleField; }

// The static words the state is kept in: the bytes above the stack top, the locals, DP, the
// depth, the three words on top, the object's count, whether a NoObject was raised, the block's
// first word, the add's count and capacity and the block's bytes an add stores into.
constexpr uint32_t kKeptAbove = 0, kAboveBytes = 48, kKeptLocals = 12, kKeptDP = 24, kKeptDepth = 25, kKeptTop = 26,
                   kKeptCount = 29, kKeptRaised = 30, kKeptItems = 31, kKeptAddFields = 32, kKeptAdded = 34,
                   kKeptWords = 38;

// Copies `length` bytes from DP into the static pool from word `slot` on, through the stack (the
// bytes are pushed as they are, then copied; DP changes).
void KeepBytes(KImageBuilder &b, uint32_t slot, uint32_t length) {
    b.Op(Op::DP_PushMem).U32(length);
    b.Op(Op::AssemblyOff_Push).Ref(b.Static(4 * slot));
    b.Op(Op::SPOff_PushAddr).I32(-static_cast<int32_t>(length + 4));
    b.Op(Op::SLDrf_MemCopy_SLPDrf).U32(length);
    b.Op(Op::Remove).U32(length + 8);
}

// The bodies. Each accessor's frame: the result slot (a read), `this`, the index (an indexer),
// the value (a write), the frame pair.
struct KBody {
    KLabel Start;
    uint32_t Copy = 0;  // code offset of its DPDrf_MemCopy_SLDrfDrf
};
// A text helper's body: three local slots, `string* slot = &s; int* w = (int*) slot;`, the
// block's address plus the bytes before the length (4) or the units (6), and the value there; its
// `return` drops the locals after the return check.
KBody EmitTextBody(KTestProgram &p, const KShape &s, KImageRef returned) {
    KImageBuilder &b = p.b;
    const bool unit = s.Kind == KKind::TextUnit;
    const int32_t text = unit ? -16 : -12, index = -12, result = text - 4;
    constexpr int32_t kSlot = 0, kWord = 4, kBytes = 8;
    KBody body{b.Here()};
    const KLabel check = b.NewLabel();
    // DP at the element of `width` bytes that the pointer local points to, at the int local `at`
    // (or at 0).
    const auto elementAt = [&](int32_t pointer, uint32_t width, const int32_t *at) {
        b.Op(Op::BPOff_SetDP).I32(pointer);
        b.Op(Op::E_DPDrfNN_Push).To(check);
        if (at != nullptr) {
            b.Op(Op::BPOff_SetDP).I32(*at);
            b.Op(Op::DP_PushMem).U32(4);
        } else {
            b.Op(Op::PushInt).I32(0);
        }
        b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(static_cast<int32_t>(width));
        b.Op(Op::SL_Remove);
        b.Op(Op::E_SL_Remove).To(check);
    };
    b.Op(Op::PushNulls).U32(12);
    b.Op(Op::BPOff_SetDP).I32(kSlot);
    b.Op(Op::DP_Push);
    b.Op(Op::BPOff_SetDP).I32(text);
    b.Op(Op::DP_Push);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Op(Op::E_Remove).To(check).U32(4);
    b.Op(Op::E_SL_Remove).To(check);
    b.Op(Op::BPOff_SetDP).I32(kWord);
    b.Op(Op::DP_Push);
    b.Op(Op::BPOff_SetDP).I32(kSlot);
    b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(4);
    b.Op(Op::E_SL_Remove).To(check);
    b.Op(Op::BPOff_SetDP).I32(kBytes);
    b.Op(Op::DP_Push);
    elementAt(kWord, 4, nullptr);
    b.Op(Op::DP_PushMem).U32(4);
    b.Op(Op::PushInt).I32(unit ? 6 : 4);
    b.Op(Op::SLP_SLIntMultiplyOff_SLP).I32(2);
    b.Op(Op::E_Remove).To(check).U32(4);
    b.Op(Op::SLInt_Copy_PrevDrf);
    b.Op(Op::E_Remove).To(check).U32(4);
    b.Op(Op::E_SL_Remove).To(check);
    b.Op(Op::BPOff_SetDP).I32(result);
    b.Op(Op::DP_Push);
    if (unit) {
        b.Op(Op::PushNulls).U32(4);
        elementAt(kBytes, 2, &index);
        body.Copy = b.CodeSize();
        b.Op(Op::DP_PushMem).U32(2);
        b.Op(Op::SLChar_CastInt_SLP);
        b.Op(Op::E_Remove).To(check).U32(2);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::E_Remove).To(check).U32(4);
    } else {
        elementAt(kBytes, 4, nullptr);
        body.Copy = b.CodeSize();
        b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(4);
    }
    b.Op(Op::E_SL_Remove).To(check);
    b.Op(Op::AssemblyOff_Push).Ref(returned);
    b.Op(Op::E_Throw).To(check);
    b.Bind(check);
    EmitDropPendingOf(b, b.ClassPointer(p.exception));
    b.Op(Op::Remove).U32(12);
    b.Op(Op::Return);
    return body;
}

// An add's body, as the compiler writes `if (count == capacity) capacity += 8; items[count] = item;
// count++;`, with the body's local slots made at its start and removed before its Return.
KBody EmitAddBody(KTestProgram &p, const KShape &s) {
    KImageBuilder &b = p.b;
    const int32_t w = static_cast<int32_t>(s.Width);
    const int32_t self = -(12 + w), value = -(8 + w);
    KBody body{b.Here()};
    const KLabel end = b.NewLabel(), tested = b.NewLabel(), store = b.NewLabel();
    if (s.Locals != 0) b.Op(Op::PushNulls).U32(s.Locals);
    b.Op(Op::PushNulls).U32(4);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kCountField);
    b.Op(Op::DP_PushMem).U32(4);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kCapacityField);
    b.Op(Op::DP_PushMem).U32(4);
    b.Op(Op::SLPInt_CompareE_SLInt_SLPP);
    b.Op(Op::Remove).U32(4);
    b.Op(Op::E_Remove).To(tested).U32(4);
    b.Bind(tested);
    b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(end).To(store);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kCapacityField);
    b.Op(Op::DPDrf_IntAddValue).I32(8);
    b.Op(Op::Jump).To(store);
    b.Bind(store);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kItemsField);
    b.Op(Op::E_DPDrfNN_Push).To(end);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kCountField);
    b.Op(Op::DP_PushMem).U32(4);
    b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(w);
    b.Op(Op::SL_Remove);
    b.Op(Op::E_SL_Remove).To(end);
    b.Op(Op::DP_Push);
    b.Op(Op::BPOff_SetDP).I32(value);
    body.Copy = b.CodeSize();
    b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(s.Width);
    b.Op(Op::E_SL_Remove).To(end);
    b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kCountField);
    b.Op(Op::DPDrf_IntInc);
    b.Bind(end);
    if (s.Locals != 0) b.Op(Op::Remove).U32(s.Locals);
    b.Op(Op::Return);
    return body;
}

KBody EmitBody(KTestProgram &p, const KShape &s, KImageRef returned) {
    if (IsText(s.Kind)) return EmitTextBody(p, s, returned);
    if (s.Kind == KKind::Add) return EmitAddBody(p, s);
    KImageBuilder &b = p.b;
    const uint32_t w = s.Width;
    const int32_t args = (IsIndexer(s.Kind) ? 4 : 0) + (IsRead(s.Kind) ? 0 : static_cast<int32_t>(w));
    const int32_t self = -(12 + args), index = self + 4, value = -(8 + static_cast<int32_t>(w));
    KBody body{b.Here()};
    const KLabel end = b.NewLabel(), check = b.NewLabel();
    const auto element = [&] {  // DP at element [index] of the pointer field
        b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(kItemsField);
        b.Op(Op::E_DPDrfNN_Push).To(end);
        b.Op(Op::BPOff_SetDP).I32(index);
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(static_cast<int32_t>(w));
        b.Op(Op::SL_Remove);
        b.Op(Op::E_SL_Remove).To(end);
    };
    const auto copy = [&] {
        body.Copy = b.CodeSize();
        b.Op(Op::DPDrf_MemCopy_SLDrfDrf).U32(w);
    };
    if (IsRead(s.Kind)) {
        b.Op(Op::BPOff_SetDP).I32(self - static_cast<int32_t>(w));  // the result slot
        b.Op(Op::DP_Push);
        if (IsIndexer(s.Kind)) {
            element();
        } else {
            b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(FieldOf(w));
        }
        copy();
        b.Bind(end);
        b.Op(Op::E_SL_Remove).To(check);
        b.Op(Op::AssemblyOff_Push).Ref(returned);
        b.Op(Op::E_Throw).To(check);
        b.Bind(check);
        EmitDropPendingOf(b, b.ClassPointer(p.exception));
    } else {
        if (s.Kind == KKind::IndexWrite) {
            element();
        } else {
            b.Op(Op::BPOffDrfOff_SetDP).I32(self).I32(FieldOf(w));
        }
        b.Op(Op::DP_Push);
        b.Op(Op::BPOff_SetDP).I32(value);
        copy();
        b.Op(Op::E_SL_Remove).To(end);
        b.Bind(end);
    }
    b.Op(Op::Return);
    return body;
}

// An int index or a value of `width` bytes pushed in `form`; routes go to `route`.
void PushOperand(KImageBuilder &b, KOperandForm form, uint32_t width, int32_t local, KLabel route) {
    switch (form) {
    case KOperandForm::Constant:
        if (width == 8) {
            b.Op(Op::PushDouble).F64(2.5);
        } else {
            b.Op(Op::PushInt).I32(kIndex);
        }
        return;
    case KOperandForm::Near:
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(local);
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::PushInt).I32(1);
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Op(Op::E_Remove).To(route).U32(4);
        return;
    case KOperandForm::Local:
    case KOperandForm::Other:
        b.Op(Op::BPOff_SetDP).I32(local);
        b.Op(Op::DP_PushMem).U32(width);
        if (form == KOperandForm::Other) b.Op(Op::SL_Inc).I32(0);  // an instruction no row holds
        return;
    }
}
// The value of an index pushed in `form` (local kIndexLocal holds kIndex).
int32_t IndexValue(KOperandForm form) { return form == KOperandForm::Near ? kIndex + 1 : kIndex; }

// The bytes the call site pushes before its Call.
uint32_t PushedBeforeCall(const KShape &s) {
    return 4 + (IsIndexer(s.Kind) || s.Kind == KKind::TextUnit ? 4 : 0) + (IsRead(s.Kind) ? 0 : s.Width) +
           (IsTest(s.Kind) ? 8 : 0) + (s.Kind == KKind::Sum ? 12 : 0);
}

// The call site: the result slot, the object, the index, the value, the call, the removals and
// the release of the object's count; `call` is bound at the Call. A test's comparison (of local
// kIntLocal, 77, with the int field, 31) goes around it, its false jump to `jumped`; a sum's
// addition and store into kIntLocal too. Returns its first instruction's offset (the object's for
// a write).
uint32_t EmitCallSite(KImageBuilder &b, const KShape &s, const KBody &body, KLabel route, KLabel call,
                      KLabel jumped) {
    const uint32_t start = b.CodeSize();
    if (s.Kind == KKind::Sum) {
        b.Op(Op::BPOff_SetDP).I32(kIntLocal);
        b.Op(Op::DP_Push);
    }
    if (IsTest(s.Kind) || s.Kind == KKind::Sum) {
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::BPOff_SetDP).I32(kIntLocal);
        b.Op(Op::DP_PushMem).U32(4);
    }
    if (IsRead(s.Kind)) b.Op(Op::PushNulls).U32(s.Width);
    const auto elementOf = [&] {  // DP at the element [index] of the pointer at DP
        b.Op(Op::E_DPDrfNN_Push).To(route);
        b.Op(Op::BPOff_SetDP).I32(kIndexLocal);
        b.Op(Op::DP_PushMem).U32(4);
        b.Op(Op::SLP_SLIntMultiplyOff_SetDP).I32(4);
        b.Op(Op::SL_Remove);
        b.Op(Op::E_SL_Remove).To(route);
    };
    switch (s.Object) {
    case KObjectForm::Local:
        b.Op(Op::BPOff_SetDP).I32(kObjectLocal);
        break;
    case KObjectForm::Field:
        b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectHolderLocal).I32(0);
        break;
    case KObjectForm::ObjectField:
        b.Op(Op::BPOff_SetDP).I32(kBelowObjectLocal);
        b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(4);
        break;
    case KObjectForm::Element:
        b.Op(Op::BPOff_SetDP).I32(kBelowObjectLocal);
        elementOf();
        break;
    case KObjectForm::FieldElement:  // `this` at local 0's address, its pointer field local 32
        b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectHolderLocal).I32(kBelowObjectLocal);
        elementOf();
        break;
    }
    if (IsText(s.Kind)) {
        b.Op(Op::DPDrf_SafePushRef);  // a string argument, null or counted
    } else {
        b.Op(Op::E_DPDrfNN_PushRef).To(route);
    }
    if (IsIndexer(s.Kind) || s.Kind == KKind::TextUnit) PushOperand(b, s.Index, 4, kIndexLocal, route);
    if (!IsRead(s.Kind)) PushOperand(b, s.Value, s.Width, s.Width == 4 ? kIntLocal : kDoubleLocal, route);
    b.Bind(call);
    b.Op(Op::Call).To(body.Start);
    if (s.Kind == KKind::Add) {
        b.Op(Op::Remove).U32(s.Width);
    } else if (!IsRead(s.Kind)) {
        b.Op(Op::E_Remove).To(route).U32(s.Width);
    }
    if (IsIndexer(s.Kind) || s.Kind == KKind::TextUnit) b.Op(Op::Remove).U32(4);
    b.Op(Op::E_SL_SafeRefRemove_1).To(route);
    b.Op(Op::E_DestructorTail_2).To(route);
    if (IsTest(s.Kind)) {
        b.Op(s.Kind == KKind::TestHolds ? Op::SLPInt_CompareG_SLInt_SLPP : Op::SLPInt_CompareL_SLInt_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(jumped);
    }
    if (s.Kind == KKind::Sum) {
        b.Op(Op::SLPInt_Add_SLInt_SLPP);
        b.Op(Op::Remove).U32(4);
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::E_Remove).To(route).U32(4);
        b.Op(Op::E_SL_Remove).To(route);
    }
    return start;
}

// ---- The machines the calls meet --------------------------------------------------------------

enum class KMachine {
    Plain,                     // an object whose pointer field holds a block
    NullObject,                // the local holds null: pushing it as `this` raises
    NullItems,                 // the pointer field is null: the element's accessor raises
    ItemsOutside,              // the element lies outside the machine's memory: the copy fails
    ExceptionPending,          // an exception is pending at the call: its routes are taken
    OneWordOfRoom,             // the stack has room for one word: a push fails
    LastCount,                 // the local's reference is not counted: the release runs the destructor
    ReturnOfAnotherClass,      // the read throws an object the return check does not drop
    ReturnAddressOverwritten,  // the write's element is its own frame's return address
    CallRetargeted,            // the program writes its Call's target: the code's last instruction
    Full,                      // an add's count has reached the capacity: the capacity grows first
};
constexpr KMachine kMachines[] = {KMachine::Plain,
                                  KMachine::NullObject,
                                  KMachine::NullItems,
                                  KMachine::ItemsOutside,
                                  KMachine::ExceptionPending,
                                  KMachine::OneWordOfRoom,
                                  KMachine::LastCount,
                                  KMachine::ReturnOfAnotherClass,
                                  KMachine::ReturnAddressOverwritten,
                                  KMachine::CallRetargeted,
                                  KMachine::Full};
const char *NameOf(KMachine m) {
    static const char *const kNames[] = {"plain",       "null object",     "null pointer field", "element outside",
                                         "exception pending", "one word of room", "the last count", "another class returned",
                                         "return address overwritten", "call retargeted", "full"};
    return kNames[static_cast<int>(m)];
}

// local := the word on top (removed).
void StoreTopInto(KImageBuilder &b, int32_t local) {
    b.Op(Op::BPOff_SetDP).I32(local);
    b.Op(Op::DP_Push);
    b.Op(Op::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);
    b.Op(Op::Remove).U32(8);
}
// local := value.
void SetLocal(KImageBuilder &b, int32_t local, int32_t value) {
    b.Op(Op::PushInt).I32(value);
    StoreTopInto(b, local);
}
// The field at `off` of the object local 0 holds := the word on top (removed).
void StoreTopIntoField(KImageBuilder &b, int32_t off) {
    b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectLocal).I32(off);
    b.Op(Op::DP_Push);
    b.Op(Op::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);
    b.Op(Op::Remove).U32(8);
}

// The start procedure's locals and the object, as machine `m` has them.
void EmitMachine(KTestProgram &p, KClassRef cls, KMachine m) {
    KImageBuilder &b = p.b;
    b.Op(Op::PushNulls).U32(kLocals);
    b.Op(Op::BPOff_SetDP).I32(kObjectLocal);
    b.Op(Op::DP_Push);
    StoreTopInto(b, kObjectHolderLocal);
    b.Op(Op::BPOff_SetDP).I32(kObjectLocal - 4);
    b.Op(Op::DP_Push);
    StoreTopInto(b, kBelowObjectLocal);
    SetLocal(b, kIndexLocal, kIndex);
    SetLocal(b, kIntLocal, 77);
    b.Op(Op::BPOff_SetDP).I32(kDoubleLocal);
    b.Op(Op::DP_Push);
    b.Op(Op::PushDouble).F64(2.5);
    b.Op(Op::SPOff_MemCopy_PrevDrf).I32(-8);
    b.Op(Op::Remove).U32(12);
    if (m == KMachine::NullObject) return;
    b.Op(Op::AllocateObject_PushRef).U32(kObjectSize);
    StoreTopInto(b, kObjectLocal);
    b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(kObjectLocal);
    b.Op(Op::PushInt).I32(31);
    StoreTopIntoField(b, kIntField);
    b.Op(Op::PushInt).I32(kCount);
    StoreTopIntoField(b, kCountField);
    b.Op(Op::PushInt).I32(m == KMachine::Full ? kCount : 8);
    StoreTopIntoField(b, kCapacityField);
    if (m == KMachine::LastCount) {  // the count word := 0
        b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectLocal).I32(-4);
        b.Op(Op::DP_Push);
        b.Op(Op::PushInt).I32(0);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    if (m == KMachine::NullItems) return;
    if (m == KMachine::ItemsOutside) {
        b.Op(Op::PushInt).I32(static_cast<int32_t>(0x90000000u));
    } else {  // a block of ints 100, 101, ...
        b.Op(Op::PushInt).I32(0);
        b.Op(Op::PushInt).I32(0);
        b.Op(Op::PushInt).I32(kItemsSize);
        b.Op(Op::ReallocateMem_SLPP);
        b.Op(Op::Remove).U32(8);
        b.Op(Op::Pop_DP);
        for (uint32_t k = 0; k < kItemsSize / 4; ++k) {
            b.Op(Op::DP_Push);
            b.Op(Op::PushInt).I32(100 + static_cast<int32_t>(k));
            b.Op(Op::SLInt_Copy_PrevDrf);
            b.Op(Op::Remove).U32(8);
            b.Op(Op::DPOff_SetDP).I32(4);
        }
        b.Op(Op::DPOff_SetDP).I32(-static_cast<int32_t>(kItemsSize));
        b.Op(Op::DP_Push);
    }
    b.Op(Op::BPOff_SetDP).I32(kItemsLocal);
    b.Op(Op::DP_Push);
    b.Op(Op::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);
    b.Op(Op::Remove).U32(4);
    StoreTopIntoField(b, kItemsField);
}

// Keeps the machine's state in the static words: with `registersFirst`, DP, the depth and the
// three words on top before the bytes above the stack top (which the keeping of DP writes over),
// else those bytes first; then the locals, the object's count and the first word of its block.
void KeepMachineState(KTestProgram &p, KMachine m, bool registersFirst) {
    KImageBuilder &b = p.b;
    const auto keepRegisters = [&] {
        b.Op(Op::DP_Push);
        Keep(b, kKeptDP);
        KeepDepth(b, kKeptDepth);
        for (uint32_t k = 0; k < 3; ++k) {
            b.Op(Op::SPOff_SetDP).I32(-4 * static_cast<int32_t>(k + 1));
            b.Op(Op::DP_PushMem).U32(4);
            Keep(b, kKeptTop + k);
        }
    };
    if (registersFirst) keepRegisters();
    b.Op(Op::SPOff_SetDP).I32(0);
    KeepBytes(b, kKeptAbove, kAboveBytes);
    if (!registersFirst) keepRegisters();
    b.Op(Op::BPOff_SetDP).I32(0);
    KeepBytes(b, kKeptLocals, kLocals);
    if (m == KMachine::NullObject || m == KMachine::LastCount) return;  // no object, or one freed
    b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectLocal).I32(-4);
    KeepBytes(b, kKeptCount, 4);
    b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectLocal).I32(kCountField);
    KeepBytes(b, kKeptAddFields, 8);
    if (m == KMachine::NullItems || m == KMachine::ItemsOutside) return;
    b.Op(Op::BPOffDrf_SetDP).I32(kItemsLocal);
    KeepBytes(b, kKeptItems, 4);
    b.Op(Op::BPOffDrf_SetDP).I32(kItemsLocal);
    b.Op(Op::DPOff_SetDP).I32(kCount * 4);
    KeepBytes(b, kKeptAdded, 4 * (kKeptWords - kKeptAdded));
}

// The program of one call in one machine, and where its call site starts and its body's copy is.
struct KCallProgram {
    std::vector<uint8_t> Image;
    uint32_t Site = 0;
    uint32_t Copy = 0;  // code offset of the body's copy
};
KCallProgram BuildCall(const KShape &s, KMachine m, bool registersFirst) {
    KTestProgram p;
    KImageBuilder &b = p.b;
    b.StaticPool(4 * kKeptWords);
    const KClassRef cls = p.AddClass(kObjectSize);
    const KClassRef other = p.AddClass(16);
    const KImageRef returned = b.Object(m == KMachine::ReturnOfAnotherClass ? other : p.exception, 16);
    const KImageRef pending = b.Object(other, 16);
    const KLabel route = b.NewLabel(), after = b.NewLabel(), returnedTo = b.NewLabel();
    const KLabel call = b.NewLabel(), last = b.NewLabel(), jumped = b.NewLabel();
    EmitMachine(p, cls, m);
    if (m == KMachine::CallRetargeted) {
        // The Call's target := the code's last instruction, so that a body read from there would
        // run past the code's end: the call runs alone and ends the program there.
        b.Op(Op::PushCallAddress).To(call);
        b.Op(Op::Pop_DP);
        b.Op(Op::DPOff_SetDP).I32(KVMOp_Call::AssemblyDelta);
        b.Op(Op::DP_Push);
        b.Op(Op::PushNulls).U32(4);
        b.Op(Op::PushCallAddress).To(last);
        b.Op(Op::PushCallAddress).To(call);
        b.Op(Op::SLPInt_Subtract_SLInt_SLPP);
        b.Op(Op::Remove).U32(8);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    if (m == KMachine::ReturnAddressOverwritten) {
        // The element written is the return address (and for a double the BP after it) that the
        // call pushes: the value written is `returnedTo`'s address (and BP).
        b.Op(Op::PushCallAddress).To(returnedTo);
        StoreTopInto(b, s.Width == 4 ? kIntLocal : kDoubleLocal);
        b.Op(Op::BPOff_SetDP).I32(0);
        b.Op(Op::DP_Push);
        StoreTopInto(b, kDoubleLocal + 4);
        b.Op(Op::BPOffDrfOff_SetDP).I32(kObjectLocal).I32(kItemsField);
        b.Op(Op::DP_Push);
        const int32_t index = IsIndexer(s.Kind) ? IndexValue(s.Index) : 0;
        b.Op(Op::SPOff_PushAddr).I32(static_cast<int32_t>(PushedBeforeCall(s)) - index * static_cast<int32_t>(s.Width) - 4);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    if (m == KMachine::ItemsOutside && s.Kind == KKind::TextUnit) SetLocal(b, kIndexLocal, 0x48000000);
    if (m == KMachine::ExceptionPending) EmitPendingException(b, pending);
    // Words of no zero byte above the stack top, where the call's frame and slots will lie: a slot
    // a step leaves unwritten shows.
    for (uint32_t k = 0; k < kDirtyWords; ++k) b.Op(Op::PushInt).I32(0x5A5A5A5A);
    b.Op(Op::Remove).U32(4 * kDirtyWords);
    if (m == KMachine::OneWordOfRoom)
        b.Op(Op::Push).U32(kStackCapacity - 16 - kLocals - 4);
    const KLabel site = b.NewLabel();
    b.Op(Op::Jump).To(site);
    const KBody body = EmitBody(p, s, returned);
    b.Bind(site);
    KCallProgram program;
    program.Site = EmitCallSite(b, s, body, route, call, jumped);
    b.Op(Op::Jump).To(after);
    b.Bind(jumped);  // where a test's false jump leads: marked in a local
    SetLocal(b, kIndexLocal, 9);
    b.Op(Op::Jump).To(after);
    b.Bind(route);  // the exception the call left pending, kept and dropped
    p.KeepRaisedAndDrop(KRaisedException::NoObject, kKeptRaised);
    KeepMachineState(p, m, registersFirst);
    b.Op(Op::NormalExit);
    b.Bind(returnedTo);  // where an overwritten return address leads
    b.Bind(after);
    KeepMachineState(p, m, registersFirst);
    b.Bind(last);
    b.Op(Op::NormalExit);
    program.Image = p.Build();
    program.Copy = body.Copy;
    return program;
}

std::vector<uint8_t> CodeOf(const std::vector<uint8_t> &image) {
    const KImageFooter footer = KImageFooter::Read(image.data(), static_cast<uint32_t>(image.size()));
    return std::vector<uint8_t>(image.begin() + footer[kFooterCodeOffset], image.end() - kFooterSize);
}
KTranslatedCode Translate(const std::vector<uint8_t> &image) {
    const std::vector<uint8_t> code = CodeOf(image);
    return KTranslatedCode::Translate(code.data(), static_cast<uint32_t>(code.size()));
}
// The accessor rows the translated form holds.
std::set<std::string> AccessorRowsIn(const std::vector<uint8_t> &image) {
    const KTranslatedCode form = Translate(image);
    std::set<std::string> rows;
    for (uint32_t offset = 0; offset < CodeOf(image).size(); ++offset) {
        if (IsAccessorDispatch(form.At(offset))) rows.insert(AccessorCallName(AccessorCallOf(form.At(offset))));
    }
    return rows;
}

std::vector<KShape> AllShapes() {
    std::vector<KShape> shapes;
    constexpr KOperandForm kIndexes[] = {KOperandForm::Local, KOperandForm::Constant, KOperandForm::Near,
                                         KOperandForm::Other};
    constexpr KOperandForm kValues[] = {KOperandForm::Local, KOperandForm::Constant, KOperandForm::Other};
    for (const uint32_t w : {4u, 8u}) {
        for (const KObjectForm object : {KObjectForm::Local, KObjectForm::Field, KObjectForm::ObjectField,
                                         KObjectForm::Element, KObjectForm::FieldElement}) {
            shapes.push_back({KKind::PropertyRead, w, object, KOperandForm::Local, KOperandForm::Local});
            if (w == 4) {
                for (const KKind test : {KKind::TestHolds, KKind::TestJumps})
                    shapes.push_back({test, w, object, KOperandForm::Local, KOperandForm::Local});
                for (const KOperandForm index : kIndexes) shapes.push_back({KKind::Sum, w, object, index, KOperandForm::Local});
            }
            for (const KOperandForm value : kValues) shapes.push_back({KKind::PropertyWrite, w, object, KOperandForm::Local, value});
            for (const KOperandForm index : kIndexes) {
                shapes.push_back({KKind::IndexRead, w, object, index, KOperandForm::Local});
                for (const KOperandForm value : kValues) shapes.push_back({KKind::IndexWrite, w, object, index, value});
            }
        }
    }
    for (const KKind text : {KKind::TextLength, KKind::TextUnit})
        shapes.push_back({text, 4, KObjectForm::Local, KOperandForm::Local, KOperandForm::Local});
    for (const uint32_t w : {4u, 8u}) {
        for (const KObjectForm object : {KObjectForm::Local, KObjectForm::Field}) {
            for (const KOperandForm value : {KOperandForm::Local, KOperandForm::Constant}) {
                for (const uint32_t locals : {0u, 8u}) shapes.push_back({KKind::Add, w, object, KOperandForm::Local, value, locals});
            }
        }
    }
    // Local slots of three and five words (zeroed word by word, and at once), and more than a body
    // makes in place: the loop makes them and runs the rest.
    for (const uint32_t locals : {12u, 20u, 2048u})
        shapes.push_back({KKind::Add, 4, KObjectForm::Local, KOperandForm::Local, KOperandForm::Local, locals});
    return shapes;
}

// Does the machine make a difference to the call? (An element's pointer only to an indexer's, the
// return object only to a read, the element over the return address only to an indexer's write.)
bool MeetsMachine(const KShape &s, KMachine m) {
    switch (m) {
    case KMachine::NullItems:
        return IsIndexer(s.Kind) || s.Kind == KKind::Add;
    case KMachine::ItemsOutside:  // a text unit's index then reaches outside the machine's memory
        return IsIndexer(s.Kind) || s.Kind == KKind::TextUnit || s.Kind == KKind::Add;
    case KMachine::Full:
        return s.Kind == KKind::Add;
    case KMachine::ReturnOfAnotherClass:
        return IsRead(s.Kind);
    case KMachine::ReturnAddressOverwritten:
        return s.Kind == KKind::IndexWrite;
    default:
        return true;
    }
}

std::string At(uint32_t offset) { return "OpOffset=" + std::to_string(offset) + "; "; }

class AccessorCalls : public RunTest {
protected:
    void TearDown() override { SetTranslatedRuns(true); }
};

// Every call shape of the compiler's, in every machine: the translated run leaves what the plain
// loop leaves, and between them the shapes place every accessor row.
TEST_F(AccessorCalls, EveryCallLeavesTheStateOfItsInstructionsInEveryMachine) {
    std::set<std::string> placed;
    for (const KShape &s : AllShapes()) {
        const KCallProgram plain = BuildCall(s, KMachine::Plain, false);
        const std::set<std::string> rows = AccessorRowsIn(plain.Image);
        EXPECT_FALSE(rows.empty()) << NameOf(s);
        placed.insert(rows.begin(), rows.end());
        for (const KMachine m : kMachines) {
            if (!MeetsMachine(s, m)) continue;
            for (const bool registersFirst : {false, true}) {
                if (registersFirst && m != KMachine::Plain && m != KMachine::ReturnAddressOverwritten) continue;
                SCOPED_TRACE(NameOf(s) + ", " + NameOf(m) + (registersFirst ? ", registers first" : ""));
                const KCallProgram program = BuildCall(s, m, registersFirst);
                const KRunOutcome run = RunBothWays(program.Image);
                const bool writesReturnAddress = m == KMachine::ReturnAddressOverwritten && s.Kind == KKind::IndexWrite &&
                                                 s.Value != KOperandForm::Constant;
                if (m == KMachine::Plain || m == KMachine::Full || writesReturnAddress) {
                    EXPECT_EQ(run.Output, OkLine(0));
                    EXPECT_EQ(run.Static(kKeptRaised), 0);
                }
                if (m == KMachine::NullObject && !IsText(s.Kind)) {  // a null string reads low memory
                    EXPECT_EQ(run.Static(kKeptRaised), 1);
                }
                if (m == KMachine::CallRetargeted) {
                    EXPECT_EQ(run.Output, OkLine(0));
                    EXPECT_EQ(run.Static(kKeptDepth), 0);  // it ended before keeping the state
                }
                if (m == KMachine::ItemsOutside) {
                    // The accessor's own instruction fails.
                    const std::string line = InternalLine(At(program.Copy) + "Memory block outside");
                    EXPECT_EQ(run.Output.substr(0, line.size() - 1), line.substr(0, line.size() - 1));
                }
            }
        }
    }
    std::set<std::string> all;
    for (uint16_t call = 0; call < kAccessorCallCount; ++call) all.insert(AccessorCallName(static_cast<KAccessorCall>(call)));
    EXPECT_EQ(placed, all);
}

}  // namespace
