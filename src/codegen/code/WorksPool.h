// The work record of one expression compile and code generation's pool that reuses them.
//
// An expression is compiled in a KBuildParsingWork: the operators still waiting for their right
// operand, a compile-time image of the machine's operand stack (one KEmulatorItem per operand,
// with the code positions where more of its code goes), its own code buffer and route list, and
// the works in which the arguments of its calls were compiled. A statement needs several works (one
// per call argument, recursively); code generation's KBuildingWorksPool hands them out as a stack and
// takes them back when their code has been used, keeping every block for the next statement.
#pragma once

#include <cstdint>
#include <memory>

#include "base/SourcePosition.h"
#include "codegen/code/Bytecode.h"
#include "codegen/code/RtStackWind.h"
#include "core/Klist.h"
#include "model/LocalVars.h"
#include "model/ParsedType.h"
#include "model/ScriptClass.h"
#include "model/ScriptLookup.h"

class KBuildParsingWork {
public:
    using KItem = KScriptParsedType::KSeqItem;

    // A pending operator.
    struct KOpStackItem {
        int32_t Operator = 0;                // row of the operator table
        int32_t Position = 0;                // "&&" and "||": code position of their lazy instruction
        KScriptClass *CastTarget = nullptr;  // the cast: the target class
        const KItem *Item = nullptr;         // the operator item; messages about the operator go there
    };
    class KOpStack : public KList<KOpStackItem, int> {};

    // One operand as the compiler sees it: the code emitted for it so far and where more goes.
    // Each use of a field belongs to the operand kinds named with it; a new record holds zeros and
    // nulls (its method lookup found nothing).
    struct KEmulatorItem {
        enum KOperandKind : int32_t {
            OperandVariable = 0,       // addressed through DP: local, parameter, field of this, static field
            OperandField = 1,          // a field reached through an object reference on the stack
            OperandDataPointer = 2,    // the object DP designates (this)
            OperandConstant = 3,       // a literal, its push already in the code (null: none until used)
            OperandValue = 4,          // a value on the operand stack
            OperandProperty = 5,       // a property still to be read or written
            OperandIndexer = 6,        // an indexer still to be read or written
            OperandMethodName = 7,     // a method name not yet called
            OperandProcedureCall = 8,  // a call of a routine without result: nothing on the stack
            OperandInvalid = 9,        // accepted by no operation
        };

        KScriptLexeme SourceRange{};  // messages about the operand are reported here
        int32_t Kind = OperandVariable;
        int32_t StartPosition = 0;   // head of the operand's code: result slots beneath it go here
        int32_t CodePosition = 0;    // end of the operand's code so far: its further code goes here
        int32_t AccessPosition = 0;  // OperandField: DP is at the field here, before the object's release
        uint8_t AddressPushed = 0;   // the address was pushed or the operand assigned: no further use

        // OperandProperty and OperandIndexer: the property or the indexer record.
        struct {
            KScriptClass::KProperty *Property = nullptr;
            KScriptClass::KIndexer *Indexer = nullptr;
        } Member;
        // OperandVariable, OperandField and OperandDataPointer: the opcode of the last instruction
        // that set DP (-1 after a routed one).
        int32_t LastDataPointerOp = 0;
        // OperandMethodName: 1 when the name was reached through "." on an object, 0 for a bare name.
        uint8_t ThroughObject = 0;

        // Every kind but OperandIndexer and OperandMethodName.
        KScriptClass *StaticType = nullptr;
        uint8_t IsValue = 0;       // the data is held in place (a value, an embedded struct, this)
        int32_t ObjectOffset = 0;  // DP's offset inside an object that must stay alive; 0 none
        // OperandVariable: an object held in place whose constructor has not run yet. Its header words are
        // still 0, so a count taken through it would land on its header instead of its count word;
        // its owner's count keeps it, and it is pushed and released as its constructor's this
        // without one.
        uint8_t Unconstructed = 0;

        // OperandIndexer.
        KBuildParsingWork *ReleaseWork = nullptr;  // the pooled work with the index arguments' release
        int32_t ArgumentsSize = 0;                 // stack bytes of the accessor's arguments
        uint8_t ObjectFlag = 0;                    // a value-type copy of the object lies beneath

        // OperandMethodName: the lookup that found the method name, and the this parameter of the routine
        // being compiled (null in a static routine).
        KScriptLookup MethodLookup;
        KScriptLocalVars::KLocalVar *ThisParameter = nullptr;
        // The routine envelope the method name found.
        KScriptClass::KRoutineEnvelop *MethodEnvelope() const noexcept {
            return static_cast<KScriptClass::KRoutineEnvelop *>(MethodLookup.Found);
        }

        // A call target: the stack bytes of its result.
        int32_t CallTargetResultSize = 0;
    };
    class KEmulator : public KList<KEmulatorItem, int> {};

    KBuildParsingWork() noexcept = default;
    KBuildParsingWork(const KBuildParsingWork &) = delete;
    KBuildParsingWork &operator=(const KBuildParsingWork &) = delete;

    // Forgets what the work held: stacks, items, modifier, code, routes and, with `subWorks`, the
    // sub-work list. Blocks stay allocated.
    void Reset(bool subWorks) noexcept;

    KOpStack Operators;                        // bottom first
    KEmulator Operands;                        // bottom first
    const KItem *CurrentItem = nullptr;        // where the compile of the work started; null when released
    const KItem *EndItem = nullptr;            // where the expression stopped; null when released
    int32_t ArgumentModifier = -1;             // ModifierNone, ModifierRef or ModifierOut: written before the argument
    KList<KBuildParsingWork *, int> SubWorks;  // works taken for the arguments of a call; not owned
    std::unique_ptr<KBytecode> Code;           // null until first use, or after a built expression took it
    std::unique_ptr<KRtStackWind> Routes;      // likewise
};

class KBuildingWorksPool {
public:
    KBuildingWorksPool() noexcept = default;
    KBuildingWorksPool(const KBuildingWorksPool &) = delete;
    KBuildingWorksPool &operator=(const KBuildingWorksPool &) = delete;

    // The next work: the first released one (reused as it is), else a new one; a work without a
    // code buffer or a route list gets new ones.
    KBuildParsingWork *TakeWork();
    // Releases every work in use.
    void ReleaseAll() noexcept;
    // Releases one work in use wherever it stands: it is reset and moved behind the works still in
    // use, which keep their order. A work not in use throws EKUnexpectedExecutionPoint.
    void ReleaseWork(KBuildParsingWork *work);
    // Releases the works of a group (the sub-works of a call) first to last and empties the group.
    void ReleaseWorks(KList<KBuildParsingWork *, int> &group);

    // Index of the last work in use, -1 for none; the works in use are exactly 0 to Top.
    int Top() const noexcept { return top; }
    int Count() const noexcept { return works.Count(); }
    KBuildParsingWork *At(int index) const { return works[index]; }

private:
    // A group this large is released in one pass over the works in use (ReleaseTogether); false,
    // with nothing changed, when a work of it is not in use or stands in it twice.
    static constexpr int ReleasedOneByOneBelow = 16;
    bool ReleaseTogether(const KList<KBuildParsingWork *, int> &group);

    KListOwner<KBuildParsingWork *, int> works;
    int top = -1;
};
