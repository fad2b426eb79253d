// A small assembler for tests: builds bytecode images part by part, with labels for code
// positions and references to places in the static pool, the RTTI part and the objects part.
//
//   KImageBuilder b;
//   KLabel start = b.NewLabel();
//   b.Startup(start);                              // the 22-byte start-up stub at code offset 0
//   b.Bind(start);
//   b.Op(KVMOp::PushInt).I32(5);                   // operands are filled in layout order
//   b.Op(KVMOp::Jump).To(done);                    // jumps count from the instruction's first byte
//   b.Op(KVMOp::PushStringRef).Ref(b.String(u"abc"));
//   std::vector<uint8_t> image = b.Build();
//
// Everything is laid out by Build, so labels, classes and objects may be used before they are
// defined. The builder checks its own use (wrong operand type, unbound label, a 16-bit jump out
// of range) and throws std::logic_error; it never checks what the code means.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vm/ImageFormat.h"
#include "vm/Opcodes.h"

struct KLabel {
    int Id = -1;
};

struct KClassRef {
    int Id = -1;
    bool IsSet() const { return Id >= 0; }
};

// A place in the image before the code, or an instruction-relative target for Image operands.
struct KImageRef {
    enum class KPlace : uint8_t { Static, ClassPointer, Object, LibraryRecord, MethodRecord, Raw };
    KPlace Place = KPlace::Raw;
    uint32_t Index = 0;  // pool offset, class id, object id, record id, or image offset (Raw)
    uint32_t Row = 0;    // ClassPointer: which of the class's rows
};

// One virtual routine slot of a row.
struct KVirtualSlot {
    int32_t ThisDelta = 0;
    KLabel Routine;
};

// One RTTI row. Ancestor is the row's parent class (none: no ancestor).
struct KRowDef {
    uint32_t DeltaToWholeHeader = 4;
    uint32_t MemorySize = kObjectHeaderSize;
    uint32_t StackSize = 4;
    KClassRef Ancestor;
    bool IsAggregated = false;
    std::vector<KVirtualSlot> Virtuals;
};

struct KClassDef {
    bool IsStruct = false;
    bool NeedsReferenceManagement = true;
    std::vector<KRowDef> Rows;  // at least one; the first is the class's own row
};

class KImageBuilder {
public:
    // ---- Static pool and RTTI ----
    // Size of the static pool (rounded up to a multiple of 4).
    void StaticPool(uint32_t bytes);
    KImageRef Static(uint32_t offset) const { return {KImageRef::KPlace::Static, offset}; }

    KClassRef AddClass(const KClassDef &def);
    // A class of one row with the given object size and parent.
    KClassRef AddClass(uint32_t memorySize, KClassRef ancestor = {});
    // The class pointer of the class's row number `row`: 0 is its own, first row; a later one
    // describes one of its parts.
    KImageRef ClassPointer(KClassRef cls, uint32_t row = 0) const {
        return {KImageRef::KPlace::ClassPointer, uint32_t(cls.Id), row};
    }
    // The class whose rows are the row class links (0 when never set).
    void SetMetatypeClass(KClassRef cls) { metatype_ = cls; }

    // The classes named by the footer; made on first use when not set.
    KClassRef StringClass();
    KClassRef ExceptionClass();
    void SetStringClass(KClassRef cls) { string_ = cls; }
    void SetExceptionClass(KClassRef cls) { exception_ = cls; }
    // A raised exception class's object size and constructor (default: 16 bytes and a
    // constructor that ends the run with UnhandledExceptionExit).
    void SetRaised(KRaisedException e, uint32_t size, KLabel constructor);
    void SetLibraryStringConstructor(KLabel constructor) { libraryStringCtor_ = constructor; }

    // ---- Objects part ----
    // A prebuilt object of `size` bytes (reference count included): count 1, header word and
    // class link from the class's first row. The reference is to its object pointer.
    KImageRef Object(KClassRef cls, uint32_t size);
    // A string literal object; the reference is to its object pointer.
    KImageRef String(const std::u16string &text);
    KImageRef Library(const std::u16string &name);
    KImageRef Method(KImageRef library, const std::u16string &name);

    // ---- Code ----
    KLabel NewLabel();
    void Bind(KLabel label);
    KLabel Here();  // a new label bound at the current position
    uint32_t CodeSize() const { return static_cast<uint32_t>(code_.size()); }

    // Writes the start-up stub; must come first in the code.
    void Startup(KLabel startProcedure);

    // Starts an instruction (its bytes are zero until operands are set).
    KImageBuilder &Op(KVMOp op);
    // Appends raw bytes to the code (invalid opcodes and the like).
    KImageBuilder &Bytes(std::initializer_list<uint8_t> bytes);

    // Fill the next operand of the current instruction.
    KImageBuilder &I32(int32_t value);   // I32 or U32 operand, any kind (raw displacement)
    KImageBuilder &U32(uint32_t value);  // U32 or I32 operand
    KImageBuilder &I16(int16_t value);   // I16 or U16 operand
    KImageBuilder &U16(uint16_t value);  // U16 or I16 operand
    KImageBuilder &F64(double value);
    KImageBuilder &To(KLabel target);      // Code or Route operand
    KImageBuilder &Ref(KImageRef target);  // Image operand

    // CallLibrary to `method`: type codes of the result and each parameter, then the struct sizes.
    KImageBuilder &CallLibrary(KImageRef method, uint32_t callingStackSize, const std::vector<uint32_t> &typeCodes,
                               const std::vector<uint32_t> &structSizes = {});

    // ---- Result ----
    std::vector<uint8_t> Build();

    // Layout of the last Build, as image offsets.
    uint32_t CodeOffset() const { return k_; }
    uint32_t RttiOffset() const { return staticSize_; }
    uint32_t ImageOffset(KImageRef ref) const;
    uint32_t ImageOffset(KLabel label) const;
    uint32_t LabelPosition(KLabel label) const;  // code offset

private:
    struct KFixup {
        uint32_t Instruction;  // code offset of the instruction's first byte
        uint32_t At;           // code offset of the operand
        KVMOperandType Type;
        std::optional<KLabel> Label;
        KImageRef Target;
    };
    struct KObjectDef {
        uint32_t Offset = 0;  // of the block, in the objects part
        KClassRef Class;
        uint32_t Size = 0;
        bool IsString = false;
        std::u16string Text;
    };
    struct KMethodDef {
        uint32_t Library;
        std::u16string Name;
    };

    const KVMOperandInfo &NextOperand(std::initializer_list<KVMOperandType> types);
    void Advance() { ++operandIndex_; }
    uint8_t *OperandPlace(const KVMOperandInfo &operand) { return &code_[instruction_ + operand.Offset]; }
    KLabel RaisedConstructor(KRaisedException e);

    void LayoutRtti(std::vector<uint8_t> &rtti);
    void WriteRows(std::vector<uint8_t> &rtti, int classId) const;
    void WriteObjects(std::vector<uint8_t> &objects) const;
    void WriteTables(std::vector<uint8_t> &objects) const;
    void ApplyFixups(std::vector<uint8_t> &code) const;
    void ApplyVirtualLinks(std::vector<uint8_t> &image) const;
    void WriteFooter(std::vector<uint8_t> &image);
    uint32_t ObjectPointer(uint32_t id) const;

    uint32_t staticSize_ = 0;
    std::vector<KClassDef> classes_;
    std::vector<uint32_t> classRowStart_;  // RTTI offset of each class's first row
    KClassRef metatype_, string_, exception_;
    std::optional<std::pair<uint32_t, KLabel>> raised_[kRaisedExceptionCount];
    std::optional<KLabel> libraryStringCtor_;
    std::optional<KLabel> defaultCtor_;

    std::vector<KObjectDef> objects_;
    uint32_t objectsEnd_ = 0;
    std::vector<std::u16string> libraries_;
    std::vector<KMethodDef> methods_;
    std::vector<uint32_t> libraryOffset_, methodOffset_;  // in their tables

    std::vector<uint8_t> code_;
    std::vector<int64_t> labels_;  // code offset, -1 while unbound
    std::vector<KFixup> fixups_;
    uint32_t instruction_ = 0;
    KVMOp op_ = KVMOp::Nop;
    int operandIndex_ = kVMMaxOperands;

    // Layout of the last Build.
    uint32_t rttiSize_ = 0, objectsSize_ = 0, k_ = 0, tablesStart_ = 0;
};
