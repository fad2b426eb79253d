// Writes the benchmark programs as .vm images, in the shape the compiler gives its code: an int
// local is read as BPOff_SetDP + DP_PushMem 4, every operator result is reserved by PushNulls and
// its operands are removed after it, conditions end in E_SLBoolDrf_FalseJump__Remove, `return`
// stores into the result and throws the prebuilt return object, and a routine with a `return`
// ends with the five-instruction return check.
//
//   tovic_bench_images <directory>    writes fib.vm, loop.vm, calls.vm, trees.vm, strings.vm,
//                                     exceptions.vm and empty.vm (for the start-up time) there
//   tovic_bench_images <directory> small
//                                     the same programs with about a hundredth of the work, for
//                                     the instruction profile (bench/profile), whose traces must
//                                     stay small
//
// Each program returns its checksum % 256, as its Lua twin in bench/lua does (the full size only).
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "ImageBuilder.h"

namespace {

using Op = KVMOp;

// 1 for the timed programs, 100 for the small ones of the instruction profile.
int32_t gDivisor = 1;
// A loop count or size of the timed program, made smaller for the profile.
int32_t Sized(int32_t full) { return full / gDivisor > 0 ? full / gDivisor : 1; }
// A recursion depth: each level doubles the work, so the profile takes 6 levels off.
int32_t Depth(int32_t full) { return gDivisor == 1 ? full : full - 6; }

constexpr int32_t kResult = -16;  // a routine's result slot, below its first parameter
constexpr int32_t kFirst = -12;   // the last parameter (or `this`) below the frame pair

// A program: the common classes, the prebuilt return object and the emitting helpers.
struct KProgram {
    KImageBuilder b;
    KLabel main = b.NewLabel();
    KLabel destructor = b.NewLabel();  // the destructor of classes without fields to release
    KClassRef exception, exceptionReturn, string;
    KImageRef returnObject;

    KProgram() {
        b.StaticPool(16);
        exception = AddClass(16, {}, destructor);
        exceptionReturn = AddClass(16, exception, destructor);
        string = AddClass(16, {}, destructor);
        b.SetExceptionClass(exception);
        b.SetStringClass(string);
        returnObject = b.Object(exceptionReturn, 16);
        b.Startup(main);
        b.Bind(destructor);
        b.Op(Op::Return);
    }

    KClassRef AddClass(uint32_t size, KClassRef ancestor, KLabel dtor, std::vector<KLabel> virtuals = {}) {
        KClassDef def;
        KRowDef row;
        row.MemorySize = size;
        row.Ancestor = ancestor;
        row.Virtuals.push_back({0, dtor});
        for (KLabel routine : virtuals) row.Virtuals.push_back({0, routine});
        def.Rows.push_back(row);
        return b.AddClass(def);
    }

    // ---- Operands ----
    void PushInt(int32_t value) { b.Op(Op::PushInt).I32(value); }
    void PushLocal(int32_t off) {
        b.Op(Op::BPOff_SetDP).I32(off);
        b.Op(Op::DP_PushMem).U32(4);
    }
    void PushAddress(int32_t off) {
        b.Op(Op::BPOff_SetDP).I32(off);
        b.Op(Op::DP_Push);
    }
    // An int field of the object referenced by the variable at `off`.
    void PushField(int32_t off, int32_t field, KLabel route) {
        b.Op(Op::BPOff_SetDP).I32(off);
        b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(field);
        b.Op(Op::DP_PushMem).U32(4);
    }
    void PushFieldAddress(int32_t off, int32_t field, KLabel route) {
        b.Op(Op::BPOff_SetDP).I32(off);
        b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(field);
        b.Op(Op::DP_Push);
    }
    // left op right with a 4-byte result: PushNulls, the operands, the operator, Remove.
    void Binary(Op op, const std::function<void()> &left, const std::function<void()> &right) {
        b.Op(Op::PushNulls).U32(4);
        left();
        right();
        b.Op(op);
        b.Op(Op::Remove).U32(8);
    }
    // a - (int)(a / m) * m, the remainder of a non-negative int.
    void Remainder(const std::function<void()> &a, int32_t m, KLabel route) {
        Binary(Op::SLPInt_Subtract_SLInt_SLPP, a, [&] {
            Binary(
                Op::SLPInt_Multiply_SLInt_SLPP,
                [&] {
                    b.Op(Op::PushNulls).U32(4);
                    b.Op(Op::PushNulls).U32(8);
                    a();
                    PushInt(m);
                    b.Op(Op::E_SLPInt_Divide_SLInt_SLPP).To(route);
                    b.Op(Op::Remove).U32(8);
                    b.Op(Op::SLDouble_CastInt_SLP);
                    b.Op(Op::Remove).U32(8);
                },
                [&] { PushInt(m); });
        });
    }
    // The int variable at `off` := the value `value` pushes.
    void AssignInt(int32_t off, const std::function<void()> &value) {
        PushAddress(off);
        value();
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    // The condition's false jump and exception route.
    void Condition(const std::function<void()> &condition, KLabel route, KLabel falseTarget) {
        condition();
        b.Op(Op::E_SLBoolDrf_FalseJump__Remove).To(route).To(falseTarget);
    }
    // for (init; var < limit; var++) body
    void CountedFor(int32_t var, int32_t from, int32_t limit, KLabel route, const std::function<void()> &body) {
        AssignInt(var, [&] { PushInt(from); });
        const KLabel head = b.Here(), done = b.NewLabel();
        Condition([&] { Binary(Op::SLPInt_CompareL_SLInt_SLPP, [&] { PushLocal(var); }, [&] { PushInt(limit); }); },
                  route, done);
        body();
        b.Op(Op::BPOff_SetDP).I32(var);
        b.Op(Op::DPDrf_IntInc);
        b.Op(Op::Jump).To(head);
        b.Bind(done);
    }
    // `return` after the result was stored: throws the prebuilt return object.
    void ThrowReturn(KLabel route) {
        b.Op(Op::AssemblyOff_Push).Ref(returnObject);
        b.Op(Op::E_Throw).To(route);
    }
    // `return` as a routine's last statement: the throw, its route (the release of the reference
    // locals) and the routine's end.
    void ReturnAndEnd(KLabel route, uint32_t locals = 0, const std::vector<int32_t> &refLocals = {}) {
        ThrowReturn(route);
        b.Bind(route);
        for (int32_t off : refLocals) ReleaseLocal(off);
        ReturnCheckAndEnd(locals);
    }
    // The int field at `field` of the object the variable at `off` references := value.
    void StoreField(int32_t off, int32_t field, int32_t value, KLabel route) {
        PushFieldAddress(off, field, route);
        PushInt(value);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    }
    // The routine's return check, then its epilogue.
    void ReturnCheckAndEnd(uint32_t locals) {
        const KLabel end = b.NewLabel();
        b.Op(Op::NoExceptionJump).To(end);
        b.Op(Op::Push).U32(4);
        b.Op(Op::Exception_Is).Ref(b.ClassPointer(exceptionReturn));
        b.Op(Op::SLBoolDrf_FalseJump__Remove).To(end);
        b.Op(Op::Exception_Drop);
        b.Bind(end);
        if (locals != 0) b.Op(Op::Remove).U32(locals);
        b.Op(Op::Return);
    }
    // Releases the reference variable at `off` (release code of a block).
    void ReleaseLocal(int32_t off) {
        b.Op(Op::BPOffDrf_SafeRefRemove_1).I32(off);
        b.Op(Op::DestructorTail_2);
    }
    // The ref variable at SLP := the new reference at SL (moved), then both slots go.
    void MoveIntoVariable() {
        b.Op(Op::SL_Assign2Ref_SLPDrf__SL_Nulling_1);
        b.Op(Op::DestructorTail_2);
        b.Op(Op::Remove).U32(8);
    }
    // The start procedure: locals, body, result := checksum % 256, return check.
    void Main(uint32_t locals, int32_t checksumVar, const std::function<void(KLabel route)> &body,
              const std::vector<int32_t> &refLocals = {}) {
        b.Bind(main);
        const KLabel route = b.NewLabel();
        if (locals != 0) b.Op(Op::PushNulls).U32(locals);
        body(route);
        AssignInt(kResult, [&] { Remainder([&] { PushLocal(checksumVar); }, 256, route); });
        ReturnAndEnd(route, locals, refLocals);
    }
};

// int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
std::vector<uint8_t> Fib() {
    KProgram p;
    KImageBuilder &b = p.b;
    const KLabel fib = b.NewLabel();
    p.Main(4, 0, [&](KLabel route) {
        p.AssignInt(0, [&] {
            b.Op(Op::PushNulls).U32(4);
            p.PushInt(Depth(30));
            b.Op(Op::Call).To(fib);
            b.Op(Op::E_Remove).To(route).U32(4);
        });
    });

    b.Bind(fib);
    const KLabel route = b.NewLabel(), otherwise = b.NewLabel();
    p.Condition(
        [&] { p.Binary(Op::SLPInt_CompareL_SLInt_SLPP, [&] { p.PushLocal(kFirst); }, [&] { p.PushInt(2); }); }, route,
        otherwise);
    p.AssignInt(kResult, [&] { p.PushLocal(kFirst); });
    p.ThrowReturn(route);
    b.Bind(otherwise);
    const auto call = [&](int32_t minus) {
        b.Op(Op::PushNulls).U32(4);
        p.Binary(Op::SLPInt_Subtract_SLInt_SLPP, [&] { p.PushLocal(kFirst); }, [&] { p.PushInt(minus); });
        b.Op(Op::Call).To(fib);
        b.Op(Op::E_Remove).To(route).U32(4);
    };
    p.AssignInt(kResult, [&] { p.Binary(Op::SLPInt_Add_SLInt_SLPP, [&] { call(1); }, [&] { call(2); }); });
    p.ReturnAndEnd(route);
    return b.Build();
}

// for (i = 0; i < 30000000; i++) { a = s + i * 7; s = a - (int)(a / 1000003) * 1000003; }
std::vector<uint8_t> Loop() {
    KProgram p;
    constexpr int32_t s = 0, i = 4, a = 8;
    p.Main(12, s, [&](KLabel route) {
        p.AssignInt(s, [&] { p.PushInt(0); });
        p.CountedFor(i, 0, Sized(30000000), route, [&] {
            p.AssignInt(a, [&] {
                p.Binary(
                    Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(s); },
                    [&] {
                        p.Binary(Op::SLPInt_Multiply_SLInt_SLPP, [&] { p.PushLocal(i); }, [&] { p.PushInt(7); });
                    });
            });
            p.AssignInt(s, [&] { p.Remainder([&] { p.PushLocal(a); }, 1000003, route); });
        });
    });
    return p.b.Build();
}

// class Toggle { bool state; Toggle activate() { state = !state; return this; } bool value() { return state; } }
// class NthToggle : Toggle { int count, max; override activate: every max-th call flips state }
// Two loops of 2,000,000 `v = t.activate().value()`; the checksum is v1 + 2 * v2.
std::vector<uint8_t> Calls() {
    KProgram p;
    KImageBuilder &b = p.b;
    constexpr int32_t kState = kObjFields, kCount = kObjFields + 4, kMax = kObjFields + 8;
    const KLabel activate = b.NewLabel(), value = b.NewLabel(), nthActivate = b.NewLabel();
    const KClassRef toggle = p.AddClass(kBlockToObject + kObjFields + 4, {}, p.destructor, {activate, value});
    const KClassRef nth = p.AddClass(kBlockToObject + kObjFields + 12, toggle, p.destructor, {nthActivate, value});
    constexpr int32_t t = 0, v = 4, i = 8, sum = 12;
    constexpr uint32_t kActivate = 1, kValue = 2;

    const auto loop = [&](KClassRef cls, uint32_t size, KLabel route, bool isNth) {
        p.PushAddress(t);
        b.Op(Op::AllocateObject_PushRef).U32(size);
        p.MoveIntoVariable();
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(cls)).I32(t);
        p.StoreField(t, kState, 1, route);
        if (isNth) p.StoreField(t, kMax, 3, route);
        p.CountedFor(i, 0, Sized(2000000), route, [&] {
            // The temporary t.activate() lies below the result of .value(); v is stored from it,
            // then the temporary is released.
            b.Op(Op::PushNulls).U32(4);
            p.PushLocal(t);
            b.Op(Op::CallVirtual).I32(kFirst).U32(kActivate);
            b.Op(Op::E_Remove).To(route).U32(4);
            b.Op(Op::PushNulls).U32(4);
            b.Op(Op::SPOff_SetDP).I32(-8);
            b.Op(Op::DP_PushMem).U32(4);
            b.Op(Op::CallVirtual).I32(kFirst).U32(kValue);
            b.Op(Op::E_Remove).To(route).U32(4);
            p.PushAddress(v);
            b.Op(Op::SPOff_Copy_SPOffDrf).I32(-8).I32(-4);
            b.Op(Op::Remove).U32(8);
            b.Op(Op::E_SL_SafeRefRemove_1).To(route);
            b.Op(Op::E_DestructorTail_2).To(route);
        });
    };
    p.Main(
        16, sum,
        [&](KLabel route) {
            loop(toggle, kBlockToObject + kObjFields + 4, route, false);
            p.AssignInt(sum, [&] { p.PushLocal(v); });
            loop(nth, kBlockToObject + kObjFields + 12, route, true);
            p.AssignInt(sum, [&] {
                p.Binary(
                    Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(sum); },
                    [&] { p.Binary(Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(v); }, [&] { p.PushLocal(v); }); });
            });
        },
        {t});

    // Toggle activate(): state = !state; return this;
    const auto flipState = [&](KLabel route) {
        p.PushFieldAddress(kFirst, kState, route);
        b.Op(Op::PushNulls).U32(4);
        p.PushField(kFirst, kState, route);
        b.Op(Op::SLBool_Not_SLP);
        b.Op(Op::Remove).U32(4);
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
    };
    const auto returnThisAndEnd = [&](KLabel route) {
        p.PushAddress(kResult);
        b.Op(Op::BPOff_SetDP).I32(kFirst);
        b.Op(Op::DPDrf_SafeAssignRef2Ref_SLDrf_1);
        b.Op(Op::E_DestructorTail_2).To(route);
        b.Op(Op::Remove).U32(4);
        p.ReturnAndEnd(route);
    };
    {
        b.Bind(activate);
        const KLabel route = b.NewLabel();
        flipState(route);
        returnThisAndEnd(route);
    }
    {
        // count = count + 1; if (count >= max) { state = !state; count = 0; } return this;
        b.Bind(nthActivate);
        const KLabel route = b.NewLabel(), skip = b.NewLabel();
        p.PushFieldAddress(kFirst, kCount, route);
        p.Binary(Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushField(kFirst, kCount, route); }, [&] { p.PushInt(1); });
        b.Op(Op::SLInt_Copy_PrevDrf);
        b.Op(Op::Remove).U32(8);
        p.Condition(
            [&] {
                p.Binary(Op::SLPInt_CompareGE_SLInt_SLPP, [&] { p.PushField(kFirst, kCount, route); },
                         [&] { p.PushField(kFirst, kMax, route); });
            },
            route, skip);
        flipState(route);
        p.StoreField(kFirst, kCount, 0, route);
        b.Bind(skip);
        returnThisAndEnd(route);
    }
    {
        // bool value() { return state; }
        b.Bind(value);
        const KLabel route = b.NewLabel();
        p.AssignInt(kResult, [&] { p.PushField(kFirst, kState, route); });
        p.ReturnAndEnd(route);
    }
    return b.Build();
}

// class Node { Node left, right; }  (its destructor releases both)
// Node make(int depth) { Node n = new Node(); if (depth > 0) { n.left = make(depth - 1);
//                        n.right = make(depth - 1); } return n; }
// int check(Node n) { if (n.left == null) return 1; return 1 + check(n.left) + check(n.right); }
// 20 trees of depth 14 and one of depth 16; the checksum is the sum of their node counts.
std::vector<uint8_t> Trees() {
    KProgram p;
    KImageBuilder &b = p.b;
    constexpr int32_t kLeft = kObjFields, kRight = kObjFields + 4;
    constexpr uint32_t kNodeSize = kBlockToObject + kObjFields + 8;
    const KLabel make = b.NewLabel(), check = b.NewLabel(), nodeDestructor = b.NewLabel();
    const KClassRef node = p.AddClass(kNodeSize, {}, nodeDestructor);
    constexpr int32_t t = 0, sum = 4, k = 8;

    const auto buildAndCount = [&](int32_t depth, KLabel route) {
        p.PushAddress(t);
        b.Op(Op::PushNulls).U32(4);
        p.PushInt(depth);
        b.Op(Op::Call).To(make);
        b.Op(Op::E_Remove).To(route).U32(4);
        p.MoveIntoVariable();
        p.AssignInt(sum, [&] {
            p.Binary(
                Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(sum); },
                [&] {
                    b.Op(Op::PushNulls).U32(4);
                    b.Op(Op::BPOff_SetDP).I32(t);
                    b.Op(Op::DPDrf_SafePushRef);
                    b.Op(Op::Call).To(check);
                    b.Op(Op::E_SL_SafeRefRemove_1).To(route);
                    b.Op(Op::E_DestructorTail_2).To(route);
                });
        });
    };
    p.Main(
        12, sum,
        [&](KLabel route) {
            p.CountedFor(k, 0, Sized(20), route, [&] { buildAndCount(Depth(14), route); });
            buildAndCount(Depth(16), route);
        },
        {t});

    {
        b.Bind(make);
        constexpr int32_t n = 0;
        const KLabel route = b.NewLabel(), leaf = b.NewLabel();
        b.Op(Op::PushNulls).U32(4);
        p.PushAddress(n);
        b.Op(Op::AllocateObject_PushRef).U32(kNodeSize);
        p.MoveIntoVariable();
        b.Op(Op::AssemblyOffRtti_Init_BPOffDrfObj).Ref(b.ClassPointer(node)).I32(n);
        p.Condition(
            [&] { p.Binary(Op::SLPInt_CompareG_SLInt_SLPP, [&] { p.PushLocal(kFirst); }, [&] { p.PushInt(0); }); },
            route, leaf);
        for (int32_t field : {kLeft, kRight}) {
            p.PushFieldAddress(n, field, route);
            b.Op(Op::PushNulls).U32(4);
            p.Binary(Op::SLPInt_Subtract_SLInt_SLPP, [&] { p.PushLocal(kFirst); }, [&] { p.PushInt(1); });
            b.Op(Op::Call).To(make);
            b.Op(Op::E_Remove).To(route).U32(4);
            p.MoveIntoVariable();
        }
        b.Bind(leaf);
        p.PushAddress(kResult);
        b.Op(Op::BPOff_SetDP).I32(n);
        b.Op(Op::DPDrf_SafeAssignRef2Ref_SLDrf_1);
        b.Op(Op::E_DestructorTail_2).To(route);
        b.Op(Op::Remove).U32(4);
        p.ReturnAndEnd(route, 4, {n});
    }
    {
        b.Bind(check);
        const KLabel route = b.NewLabel(), inner = b.NewLabel();
        p.Condition(
            [&] {
                b.Op(Op::PushNulls).U32(4);
                p.PushField(kFirst, kLeft, route);
                b.Op(Op::SL_CompareENull_SLP);
                b.Op(Op::Remove).U32(4);
            },
            route, inner);
        p.AssignInt(kResult, [&] { p.PushInt(1); });
        p.ThrowReturn(route);
        b.Bind(inner);
        const auto checkField = [&](int32_t field) {
            b.Op(Op::PushNulls).U32(4);
            b.Op(Op::BPOff_SetDP).I32(kFirst);
            b.Op(Op::E_DPDrfNN_Off_SetDP).To(route).I32(field);
            b.Op(Op::DPDrf_SafePushRef);
            b.Op(Op::Call).To(check);
            b.Op(Op::E_SL_SafeRefRemove_1).To(route);
            b.Op(Op::E_DestructorTail_2).To(route);
        };
        p.AssignInt(kResult, [&] {
            p.Binary(
                Op::SLPInt_Add_SLInt_SLPP,
                [&] { p.Binary(Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushInt(1); }, [&] { checkField(kLeft); }); },
                [&] { checkField(kRight); });
        });
        p.ReturnAndEnd(route);
    }
    {
        // ~Node: the body is empty; the finalisation releases the fields.
        b.Bind(nodeDestructor);
        const KLabel restore = b.NewLabel(), fields = b.NewLabel();
        b.Op(Op::Exception_PushHide);
        b.Op(Op::NoExceptionJump).To(restore);
        b.Op(Op::SL_SafeRefRemove_1);
        b.Op(Op::DestructorTail_2);
        b.Op(Op::Jump).To(fields);
        b.Bind(restore);
        b.Op(Op::Exception_Pop);
        b.Bind(fields);
        for (int32_t field : {kLeft, kRight}) {
            b.Op(Op::BPOffDrf_SetDP).I32(kFirst);
            b.Op(Op::DPOffSafeDrf_DecRefCatcher_1).I32(field);
            b.Op(Op::DestructorTail_2);
        }
        b.Op(Op::Return);
    }
    return b.Build();
}

// for (i = 0; i < 200000; i++) { s = "item" + i; total = total + s.Length; }
std::vector<uint8_t> Strings() {
    KProgram p;
    KImageBuilder &b = p.b;
    const KImageRef item = b.String(u"item");
    constexpr int32_t s = 0, total = 4, i = 8;
    p.Main(
        12, total,
        [&](KLabel route) {
            p.CountedFor(i, 0, Sized(200000), route, [&] {
                p.PushAddress(s);
                b.Op(Op::PushNulls).U32(4);
                b.Op(Op::PushStringRef).Ref(item);
                b.Op(Op::PushNulls).U32(4);
                p.PushLocal(i);
                b.Op(Op::SLInt_CastString_SLP);
                b.Op(Op::Remove).U32(4);
                b.Op(Op::SLPString_Add_SLString_SLPP);
                b.Op(Op::E_SL_SafeRefRemove_1).To(route);
                b.Op(Op::E_DestructorTail_2).To(route);
                b.Op(Op::E_SL_SafeRefRemove_1).To(route);
                b.Op(Op::E_DestructorTail_2).To(route);
                p.MoveIntoVariable();
                p.AssignInt(total, [&] {
                    p.Binary(
                        Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(total); },
                        [&] { p.PushField(s, kStrLength, route); });
                });
            });
        },
        {s});
    return b.Build();
}

// int step(int i) { if (i % 3 == 0) throw "x"; return 1; }
// for (i = 0; i < 300000; i++) try { sum = sum + step(i); } catch { caught = caught + 1; }
// The checksum is sum + 3 * caught.
std::vector<uint8_t> Exceptions() {
    KProgram p;
    KImageBuilder &b = p.b;
    const KImageRef thrown = b.String(u"x");
    const KLabel step = b.NewLabel();
    constexpr int32_t sum = 0, caught = 4, i = 8, e = 12, result = 16;
    p.Main(
        20, result,
        [&](KLabel route) {
            p.CountedFor(i, 0, Sized(300000), route, [&] {
                // The try block's route leaves through code that removes what the expression
                // had on the stack (the address of sum, the sum's result slot, its left operand
                // and the call's result).
                const KLabel unwind = b.NewLabel(), parts = b.NewLabel(), done = b.NewLabel();
                p.AssignInt(sum, [&] {
                    p.Binary(
                        Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(sum); },
                        [&] {
                            b.Op(Op::PushNulls).U32(4);
                            p.PushLocal(i);
                            b.Op(Op::Call).To(step);
                            b.Op(Op::E_Remove).To(unwind).U32(4);
                        });
                });
                b.Op(Op::Jump).To(parts);
                b.Bind(unwind);
                b.Op(Op::Remove).U32(16);
                b.Bind(parts);
                b.Op(Op::NoExceptionJump).To(done);
                b.Op(Op::Catch).I32(e);
                p.AssignInt(caught, [&] {
                    p.Binary(Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(caught); }, [&] { p.PushInt(1); });
                });
                p.ReleaseLocal(e);
                b.Bind(done);
            });
            p.AssignInt(result, [&] {
                p.Binary(
                    Op::SLPInt_Add_SLInt_SLPP, [&] { p.PushLocal(sum); },
                    [&] { p.Binary(Op::SLPInt_Multiply_SLInt_SLPP, [&] { p.PushLocal(caught); }, [&] { p.PushInt(3); }); });
            });
        },
        {e});

    b.Bind(step);
    const KLabel route = b.NewLabel(), normal = b.NewLabel();
    p.Condition(
        [&] {
            p.Binary(
                Op::SLPInt_CompareE_SLInt_SLPP, [&] { p.Remainder([&] { p.PushLocal(kFirst); }, 3, route); },
                [&] { p.PushInt(0); });
        },
        route, normal);
    b.Op(Op::PushStringRef).Ref(thrown);
    b.Op(Op::E_Throw).To(route);
    b.Bind(normal);
    p.AssignInt(kResult, [&] { p.PushInt(1); });
    p.ReturnAndEnd(route);
    return b.Build();
}

// The start-up measure: a start procedure that returns at once (exit code 0).
std::vector<uint8_t> Empty() {
    KProgram p;
    p.b.Bind(p.main);
    p.b.Op(Op::Return);
    return p.b.Build();
}

bool Write(const std::string &path, const std::vector<uint8_t> &image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "small")) {
        std::fprintf(stderr, "usage: tovic_bench_images <directory> [small]\n");
        return 2;
    }
    if (argc == 3) gDivisor = 100;
    const std::string dir = argv[1];
    const std::pair<const char *, std::vector<uint8_t> (*)()> programs[] = {
        {"fib", Fib},         {"loop", Loop},       {"calls", Calls},
        {"trees", Trees},     {"strings", Strings}, {"exceptions", Exceptions}, {"empty", Empty},
    };
    for (const auto &[name, make] : programs) {
        const std::string path = dir + "/" + name + ".vm";
        if (!Write(path, make())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
