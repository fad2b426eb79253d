/*
 * Assembles a loadable VM image in memory from classes, objects, library records and instructions
 * that a test declares one call at a time. The declaring calls only collect definitions and hand
 * back indexes, so a reference or label can be used before its final address is known. Code is
 * appended to one byte buffer, and operands that name a label or an image place are kept as
 * fixups. Build then fixes the sizes of the parts, which gives each reference its offset, and
 * joins static pool, RTTI, objects with their tables, code and footer in that order. Links are
 * stored as distances, so the layout has to be settled before they are written.
 */
#include "ImageBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "vm/VmMemory.h"

namespace {

constexpr uint32_t kDefaultClassSize = 16;  // count, header word, class link, one field
// Written to the footer as the size of a raised exception that SetRaised was not called for.
constexpr uint32_t kDefaultRaisedSize = 16;

// Takes 64 bits so that adding 3 cannot wrap for a 32-bit size. 13 becomes 16, and 16 stays 16.
uint32_t RoundUp4(uint64_t n) { return static_cast<uint32_t>((n + 3) & ~uint64_t{3}); }

// Only ever lengthens the buffer; a size at or below the current one leaves it as it is.
void Grow(std::vector<uint8_t> &bytes, uint64_t size) {
    if (bytes.size() < size) bytes.resize(size, 0);
}

// Rows differ in length with their number of virtual entries, so the start of a row is found by
// adding up the rows before it, never by multiplying an index.
uint32_t RowBytes(const KRowDef &row) {
    return kRttiRowSize + kVirtualEntrySize * static_cast<uint32_t>(row.Virtuals.size());
}

// The address is taken after the resize, because the resize may move the buffer.
void AppendU32(std::vector<uint8_t> &bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    WriteU32(&bytes[bytes.size() - 4], value);
}

// Writes one unit more than the text has, the closing zero, so the caller must have 2 * (length +
// 1) bytes at p: 8 bytes for a text of 3 units.
void WriteUnits(uint8_t *p, const std::u16string &text) {
    for (size_t i = 0; i < text.size(); ++i) WriteU16(p + 2 * i, text[i]);
    WriteU16(p + 2 * text.size(), 0);
}

[[noreturn]] void Misuse(const std::string &what) { throw std::logic_error("image builder: " + what); }

}  // namespace

// ---- Static pool and RTTI ----

void KImageBuilder::StaticPool(uint32_t bytes) { staticSize_ = RoundUp4(bytes); }

// The returned Id is the index in classes_, which is also the index in classRowStart_ after
// layout. At least one row is required because WriteObjects reads Rows[0] of an object's class.
KClassRef KImageBuilder::AddClass(const KClassDef &def) {
    if (def.Rows.empty()) Misuse("a class needs at least one row");
    classes_.push_back(def);
    return {static_cast<int>(classes_.size()) - 1};
}

KClassRef KImageBuilder::AddClass(uint32_t memorySize, KClassRef ancestor) {
    KClassDef def;
    KRowDef row;
    row.MemorySize = memorySize;
    row.Ancestor = ancestor;
    def.Rows.push_back(row);
    return AddClass(def);
}

// Added on first use and then reused, so all strings share one class. Build calls this as well,
// since the footer names the class even when the program has no string.
KClassRef KImageBuilder::StringClass() {
    if (!string_.IsSet()) string_ = AddClass(kDefaultClassSize);
    return string_;
}

KClassRef KImageBuilder::ExceptionClass() {
    if (!exception_.IsSet()) exception_ = AddClass(kDefaultClassSize);
    return exception_;
}

// Entries are indexed by the enum value, and a second call for the same exception replaces the
// first. The label may still be unbound here, but it must be bound by the time Build runs.
void KImageBuilder::SetRaised(KRaisedException e, uint32_t size, KLabel constructor) {
    raised_[static_cast<uint32_t>(e)] = std::make_pair(size, constructor);
}

// ---- Objects part ----

KImageRef KImageBuilder::Object(KClassRef cls, uint32_t size) {
    // Only the start of a block is rounded up; objectsEnd_ keeps the exact end. After a block of
    // 10 bytes at 0, the next one starts at 12, and if it has 8 bytes objectsEnd_ becomes 20.
    KObjectDef object;
    object.Offset = RoundUp4(objectsEnd_);
    object.Class = cls;
    object.Size = size;
    objectsEnd_ = object.Offset + size;
    objects_.push_back(object);
    return {KImageRef::KPlace::Object, static_cast<uint32_t>(objects_.size() - 1)};
}

KImageRef KImageBuilder::String(const std::u16string &text) {
    const KImageRef ref = Object(StringClass(), static_cast<uint32_t>(StringBlockSize(text.size())));
    // Object has just appended this entry, so back() is the string's own definition.
    objects_.back().IsString = true;
    objects_.back().Text = text;
    return ref;
}

KImageRef KImageBuilder::Library(const std::u16string &name) {
    libraries_.push_back(name);
    return {KImageRef::KPlace::LibraryRecord, static_cast<uint32_t>(libraries_.size() - 1)};
}

KImageRef KImageBuilder::Method(KImageRef library, const std::u16string &name) {
    // The method keeps just the library's index, so a reference to another kind of place would
    // silently pick an unrelated library.
    if (library.Place != KImageRef::KPlace::LibraryRecord) Misuse("a method needs a library");
    methods_.push_back({library.Index, name});
    return {KImageRef::KPlace::MethodRecord, static_cast<uint32_t>(methods_.size() - 1)};
}

// ---- Code ----

KLabel KImageBuilder::NewLabel() {
    // -1 marks a label as not yet bound; Bind and LabelPosition test for a negative value.
    labels_.push_back(-1);
    return {static_cast<int>(labels_.size()) - 1};
}

void KImageBuilder::Bind(KLabel label) {
    if (label.Id < 0 || label.Id >= static_cast<int>(labels_.size())) Misuse("unknown label");
    if (labels_[label.Id] >= 0) Misuse("label bound twice");
    // Positions count from the start of the code, because k_, the code's offset in the image, is
    // not known until Build.
    labels_[label.Id] = static_cast<int64_t>(code_.size());
}

KLabel KImageBuilder::Here() {
    const KLabel label = NewLabel();
    Bind(label);
    return label;
}

void KImageBuilder::Startup(KLabel startProcedure) {
    // kStartupRouteTarget is a fixed position in the code, so it is right only while the stub
    // starts at position 0.
    if (!code_.empty()) Misuse("the start-up stub must come first");
    Op(KVMOp::Call).To(startProcedure);
    Op(KVMOp::E_ExceptionJump);
    // The operand is a distance from the start of its own instruction; the preceding Op has set
    // instruction_ to that start.
    U32(kStartupRouteTarget - instruction_);
    Op(KVMOp::NormalExit);
    Op(KVMOp::PopupUnhandledException);
    Op(KVMOp::Exception_PushHide);
    Op(KVMOp::SL_SafeRefRemove_1);
    Op(KVMOp::DestructorTail_2);
    Op(KVMOp::UnhandledExceptionExit);
}

// Reserves the whole instruction as zeros and writes its opcode; the chained calls then fill the
// operands in table order. An operand that is not filled stays zero. For the variable-size
// instruction only the fixed part is reserved.
KImageBuilder &KImageBuilder::Op(KVMOp op) {
    const KVMOpInfo &info = VMOpInfo(op);
    if (!info.Name) Misuse("no instruction has opcode " + std::to_string(VMOpByte(op)));
    instruction_ = static_cast<uint32_t>(code_.size());
    op_ = op;
    operandIndex_ = 0;
    const uint32_t size = IsVariableSize(op) ? kCallLibraryFixedSize : info.Size;
    code_.resize(code_.size() + size, 0);
    code_[instruction_] = VMOpByte(op);
    return *this;
}

KImageBuilder &KImageBuilder::Bytes(std::initializer_list<uint8_t> bytes) {
    code_.insert(code_.end(), bytes);
    // Marks the operands as used up, so a chained operand call after raw bytes throws instead of
    // writing into the instruction before them.
    operandIndex_ = kVMMaxOperands;
    return *this;
}

// Checks the operand that is due and returns it without moving on. Callers write or record the
// value first and call Advance afterwards.
const KVMOperandInfo &KImageBuilder::NextOperand(std::initializer_list<KVMOperandType> types) {
    const KVMOpInfo &info = VMOpInfo(op_);
    if (operandIndex_ >= info.OperandCount)
        Misuse(std::string("no operand left to fill in ") + (info.Name ? info.Name : "raw bytes"));
    const KVMOperandInfo &operand = info.Operands[operandIndex_];
    if (std::find(types.begin(), types.end(), operand.Type) == types.end())
        Misuse(std::string("operand ") + operand.Name + " of " + info.Name + " has another type");
    return operand;
}

KImageBuilder &KImageBuilder::I32(int32_t value) {
    // Both signs are accepted because the four bytes are the same: U32(0xFFFFFFFF) arrives here as
    // -1.
    const KVMOperandInfo &operand = NextOperand({KVMOperandType::I32, KVMOperandType::U32});
    WriteI32(OperandPlace(operand), value);
    Advance();
    return *this;
}

KImageBuilder &KImageBuilder::U32(uint32_t value) { return I32(static_cast<int32_t>(value)); }

KImageBuilder &KImageBuilder::I16(int16_t value) {
    const KVMOperandInfo &operand = NextOperand({KVMOperandType::I16, KVMOperandType::U16});
    WriteI16(OperandPlace(operand), value);
    Advance();
    return *this;
}

KImageBuilder &KImageBuilder::U16(uint16_t value) { return I16(static_cast<int16_t>(value)); }

KImageBuilder &KImageBuilder::F64(double value) {
    const KVMOperandInfo &operand = NextOperand({KVMOperandType::F64});
    WriteF64(OperandPlace(operand), value);
    Advance();
    return *this;
}

KImageBuilder &KImageBuilder::To(KLabel target) {
    const KVMOperandInfo &operand = NextOperand({KVMOperandType::I16, KVMOperandType::I32, KVMOperandType::U32});
    if (operand.Kind != KVMOperandKind::Code && operand.Kind != KVMOperandKind::Route)
        Misuse(std::string("operand ") + operand.Name + " is not a jump, route or call");
    // Nothing is written yet, since the label may be bound later. Two positions are kept: the
    // instruction start, from which the distance is counted, and the place of the operand, where
    // it is stored.
    fixups_.push_back({instruction_, instruction_ + operand.Offset, operand.Type, target, {}});
    Advance();
    return *this;
}

KImageBuilder &KImageBuilder::Ref(KImageRef target) {
    const KVMOperandInfo &operand = NextOperand({KVMOperandType::I32});
    if (operand.Kind != KVMOperandKind::Image)
        Misuse(std::string("operand ") + operand.Name + " does not address the image");
    // The empty label tells ApplyFixups to use the image reference instead.
    fixups_.push_back({instruction_, instruction_ + operand.Offset, operand.Type, std::nullopt, target});
    Advance();
    return *this;
}

KImageBuilder &KImageBuilder::CallLibrary(KImageRef method, uint32_t callingStackSize,
                                          const std::vector<uint32_t> &typeCodes,
                                          const std::vector<uint32_t> &structSizes) {
    // The instruction's full length, with four bytes for each trailing word: 3 type codes and 1
    // struct size add 16 to the fixed part.
    const uint32_t opSize = kCallLibraryFixedSize + 4 * static_cast<uint32_t>(typeCodes.size() + structSizes.size());
    Op(KVMOp::CallLibrary).Ref(method).U32(opSize).U32(callingStackSize);
    U32(static_cast<uint32_t>(typeCodes.size()));
    // Op put the fixed part at the end of code_, so the appended words follow it directly. Type
    // codes come first, then struct sizes.
    for (uint32_t code : typeCodes) AppendU32(code_, code);
    for (uint32_t size : structSizes) AppendU32(code_, size);
    return *this;
}

// Returns the label given to SetRaised, or else one label shared by the exceptions without a
// constructor. That label is created on first need, so the method can change the builder; Build
// binds it.
KLabel KImageBuilder::RaisedConstructor(KRaisedException e) {
    const auto &raised = raised_[static_cast<uint32_t>(e)];
    if (raised) return raised->second;
    if (!defaultCtor_) defaultCtor_ = NewLabel();
    return *defaultCtor_;
}

// ---- Layout ----

void KImageBuilder::LayoutRtti(std::vector<uint8_t> &rtti) {
    // The starts of all classes are worked out before any row is written, because a row may link
    // to a class that was added later.
    classRowStart_.clear();
    uint32_t size = 0;
    for (const KClassDef &cls : classes_) {
        classRowStart_.push_back(size);
        for (const KRowDef &row : cls.Rows) size += RowBytes(row);
    }
    rtti.assign(size, 0);
    for (int id = 0; id < static_cast<int>(classes_.size()); ++id) WriteRows(rtti, id);
    rttiSize_ = RoundUp4(size);
    rtti.resize(rttiSize_, 0);
}

void KImageBuilder::WriteRows(std::vector<uint8_t> &rtti, int classId) const {
    const KClassDef &cls = classes_[classId];
    const uint32_t first = classRowStart_[classId];
    uint32_t start = first;
    for (size_t i = 0; i < cls.Rows.size(); ++i) {
        const KRowDef &row = cls.Rows[i];
        uint8_t *k = &rtti[start + kRttiClassPointerInRow];
        // A class pointer lies at the same offset in each row, so the distance between two row
        // starts is also the distance between their class pointers. The link leads to the target's
        // first row; an unset target gives 0.
        const auto linkTo = [&](KClassRef target) -> int32_t {
            return target.IsSet() ? static_cast<int32_t>(classRowStart_[target.Id] - start) : 0;
        };
        WriteI32(k + kRttiRefCount, 1);
        WriteU32(k + kRttiHeaderWord, kRttiHeaderWordValue);
        WriteI32(k + kRttiClassLink, linkTo(metatype_));
        WriteU32(k + kRttiType, kRttiTypeValue);
        WriteU32(k + kRttiDeltaToWholeHeader, row.DeltaToWholeHeader);
        WriteU32(k + kRttiMemorySize, row.MemorySize);
        WriteU32(k + kRttiStackSize, row.StackSize);
        k[kRttiIsStruct] = cls.IsStruct ? 1 : 0;
        k[kRttiIsNeedReferenceManagement] = cls.NeedsReferenceManagement ? 1 : 0;
        WriteI32(k + kRttiAncestorDelta, linkTo(row.Ancestor));
        // Leads back to the class's first row, and is 0 in that row itself. The unsigned
        // subtraction wraps and the cast makes it negative: first 40 and start 100 give -60.
        WriteI32(k + kRttiRealDelta, static_cast<int32_t>(first - start));
        WriteI32(k + kRttiClassInfoDelta, i == 0 ? 0 : linkTo(row.Ancestor));
        k[kRttiIsAggregated] = row.IsAggregated ? 1 : 0;
        k[kRttiIsLast] = i + 1 == cls.Rows.size() ? 1 : 0;
        WriteU32(k + kRttiVirtualCount, static_cast<uint32_t>(row.Virtuals.size()));
        // Only the this-delta is written here. The code link of an entry needs k_, which is not
        // known yet, so ApplyVirtualLinks fills it in later.
        for (size_t slot = 0; slot < row.Virtuals.size(); ++slot)
            WriteI32(k + kRttiVirtualEntries + kVirtualEntrySize * slot + kVirtualThisDelta,
                     row.Virtuals[slot].ThisDelta);
        start += RowBytes(row);
    }
}

// An object is addressed at kBlockToObject bytes into its block, not at the block's start. The
// result is valid only once LayoutRtti has set rttiSize_.
uint32_t KImageBuilder::ObjectPointer(uint32_t id) const {
    return staticSize_ + rttiSize_ + objects_.at(id).Offset + kBlockToObject;
}

void KImageBuilder::WriteObjects(std::vector<uint8_t> &objects) const {
    for (uint32_t id = 0; id < objects_.size(); ++id) {
        const KObjectDef &object = objects_[id];
        const KClassDef &cls = classes_.at(object.Class.Id);
        // The buffer holds just the objects part, so the static pool and RTTI sizes are left out
        // here, while the link below is computed from image offsets.
        uint8_t *p = &objects[object.Offset + kBlockToObject];
        const uint32_t classPointer = ImageOffset(ClassPointer(object.Class));
        WriteI32(p + kObjRefCount, 1);
        WriteU32(p + kObjHeaderWord, cls.Rows[0].DeltaToWholeHeader);
        // Relative to the object pointer. RTTI precedes the objects, so a class pointer at 200 and
        // an object at 520 give -320.
        WriteI32(p + kObjClassLink, static_cast<int32_t>(classPointer - ObjectPointer(id)));
        if (object.IsString) {
            WriteI32(p + kStrLength, static_cast<int32_t>(object.Text.size()));
            WriteUnits(p + kStrChars, object.Text);
        }
    }
}

void KImageBuilder::WriteTables(std::vector<uint8_t> &objects) const {
    for (size_t i = 0; i < libraries_.size(); ++i) {
        uint8_t *record = &objects[tablesStart_ + libraryOffset_[i]];
        WriteI32(record + kLibNameLength, static_cast<int32_t>(libraries_[i].size()));
        WriteUnits(record + kLibName, libraries_[i]);
    }
    for (size_t i = 0; i < methods_.size(); ++i) {
        const KMethodDef &method = methods_[i];
        const uint32_t at = ImageOffset(KImageRef{KImageRef::KPlace::MethodRecord, uint32_t(i)});
        const uint32_t library = ImageOffset(KImageRef{KImageRef::KPlace::LibraryRecord, method.Library});
        // Turns the image offset back into an index in the objects buffer.
        uint8_t *record = &objects[at - staticSize_ - rttiSize_];
        WriteI32(record + kMethodLibraryLink, static_cast<int32_t>(library - at));
        WriteI32(record + kMethodNameLength, static_cast<int32_t>(method.Name.size()));
        WriteUnits(record + kMethodName, method.Name);
    }
}

// An unbound label throws here, so a forgotten Bind shows up in Build rather than as a jump to a
// wrong place.
uint32_t KImageBuilder::LabelPosition(KLabel label) const {
    if (label.Id < 0 || label.Id >= static_cast<int>(labels_.size())) Misuse("unknown label");
    if (labels_[label.Id] < 0) Misuse("label used but never bound");
    return static_cast<uint32_t>(labels_[label.Id]);
}

uint32_t KImageBuilder::ImageOffset(KLabel label) const { return k_ + LabelPosition(label); }

// Turns a reference into an offset from the start of the image. Static and Raw references already
// hold such an offset in Index; the others hold an index and depend on the sizes that Build sets
// before the first use.
uint32_t KImageBuilder::ImageOffset(KImageRef ref) const {
    const uint32_t objects = staticSize_ + rttiSize_;
    switch (ref.Place) {
    case KImageRef::KPlace::Static:
        return ref.Index;
    case KImageRef::KPlace::ClassPointer: {
        const std::vector<KRowDef> &rows = classes_.at(ref.Index).Rows;
        if (ref.Row >= rows.size()) Misuse("the class has no row " + std::to_string(ref.Row));
        uint32_t start = classRowStart_.at(ref.Index);
        for (uint32_t i = 0; i < ref.Row; ++i) start += RowBytes(rows[i]);
        return staticSize_ + start + kRttiClassPointerInRow;
    }
    case KImageRef::KPlace::Object:
        return ObjectPointer(ref.Index);
    case KImageRef::KPlace::LibraryRecord:
        return objects + tablesStart_ + libraryOffset_.at(ref.Index);
    case KImageRef::KPlace::MethodRecord: {
        uint32_t librarySize = 0;
        // Method records follow the library records, so their table starts after the combined size
        // of all libraries.
        for (const std::u16string &name : libraries_) librarySize += uint32_t(LibraryRecordSize(name.size()));
        return objects + tablesStart_ + librarySize + methodOffset_.at(ref.Index);
    }
    case KImageRef::KPlace::Raw:
        return ref.Index;
    }
    return 0;
}

void KImageBuilder::ApplyFixups(std::vector<uint8_t> &code) const {
    for (const KFixup &fixup : fixups_) {
        // Both kinds of target are brought to positions counted from the code's start, so places
        // ahead of the code become negative. With k_ at 1000, image offset 200 becomes -800, and
        // from an instruction at 40 the distance is -840.
        const int64_t target =
            fixup.Label ? int64_t{LabelPosition(*fixup.Label)} : int64_t{ImageOffset(fixup.Target)} - k_;
        const int64_t distance = target - fixup.Instruction;
        if (fixup.Type == KVMOperandType::I16) {
            if (distance < INT16_MIN || distance > INT16_MAX) Misuse("16-bit jump out of range");
            WriteI16(&code[fixup.At], static_cast<int16_t>(distance));
        } else {
            WriteI32(&code[fixup.At], static_cast<int32_t>(distance));
        }
    }
}

void KImageBuilder::ApplyVirtualLinks(std::vector<uint8_t> &image) const {
    for (size_t id = 0; id < classes_.size(); ++id) {
        uint32_t start = staticSize_ + classRowStart_[id];
        for (const KRowDef &row : classes_[id].Rows) {
            for (size_t slot = 0; slot < row.Virtuals.size(); ++slot) {
                const uint32_t entry = start + kRttiRowSize + kVirtualEntrySize * static_cast<uint32_t>(slot);
                // The link counts from the start of the virtual entry, not from the row or its
                // class pointer. This runs on the joined image, where both offsets can be used
                // directly as indexes.
                const int64_t link = int64_t{ImageOffset(row.Virtuals[slot].Routine)} - entry;
                WriteI32(&image[entry + kVirtualCodeLink], static_cast<int32_t>(link));
            }
            start += RowBytes(row);
        }
    }
}

void KImageBuilder::WriteFooter(std::vector<uint8_t> &image) {
    uint32_t librarySize = 0, methodSize = 0;
    for (const std::u16string &name : libraries_) librarySize += uint32_t(LibraryRecordSize(name.size()));
    for (const KMethodDef &method : methods_) methodSize += uint32_t(MethodRecordSize(method.Name.size()));

    KImageFooter footer;
    footer.Words[kFooterOne] = 1;
    footer.Words[kFooterCodeOffset] = k_;
    footer.Words[kFooterStringClass] = ImageOffset(ClassPointer(string_));
    footer.Words[kFooterExceptionClass] = ImageOffset(ClassPointer(exception_));
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i) {
        const auto e = static_cast<KRaisedException>(i);
        footer.Words[FooterSizeWord(e)] = raised_[i] ? raised_[i]->first : kDefaultRaisedSize;
        footer.Words[FooterCtorWord(e)] = ImageOffset(RaisedConstructor(e));
    }
    // Without a constructor of its own, this word falls back to the one for the Library exception.
    footer.Words[kFooterLibraryStringCtor] =
        ImageOffset(libraryStringCtor_ ? *libraryStringCtor_ : RaisedConstructor(KRaisedException::Library));
    // Counted back from k_, because the two tables end exactly where the code begins.
    footer.Words[kFooterLibraryTable] = k_ - librarySize - methodSize;
    footer.Words[kFooterLibraryCount] = static_cast<uint32_t>(libraries_.size());
    footer.Words[kFooterMethodTable] = k_ - methodSize;
    footer.Words[kFooterMethodCount] = static_cast<uint32_t>(methods_.size());
    footer.Write(image.data(), static_cast<uint32_t>(image.size()));
}

std::vector<uint8_t> KImageBuilder::Build() {
    StringClass();
    ExceptionClass();
    // Constructors not given end the run; they share one instruction after the program's code.
    for (uint32_t i = 0; i < kRaisedExceptionCount; ++i) RaisedConstructor(static_cast<KRaisedException>(i));
    // The bound check keeps a second Build from adding the shared instruction again.
    if (defaultCtor_ && labels_[defaultCtor_->Id] < 0) {
        Bind(*defaultCtor_);
        Op(KVMOp::UnhandledExceptionExit);
    }

    std::vector<uint8_t> rtti;
    // The classes must be complete by now, and the default string and exception classes were added
    // above for that reason. This sets rttiSize_, which the offsets below rely on.
    LayoutRtti(rtti);

    libraryOffset_.clear();
    methodOffset_.clear();
    uint32_t librarySize = 0, methodSize = 0;
    for (const std::u16string &name : libraries_) {
        libraryOffset_.push_back(librarySize);
        librarySize += uint32_t(LibraryRecordSize(name.size()));
    }
    for (const KMethodDef &method : methods_) {
        methodOffset_.push_back(methodSize);
        methodSize += uint32_t(MethodRecordSize(method.Name.size()));
    }
    // Padding goes before the tables so that they end at k_. With objects ending at 22 and tables
    // of 12 and 12 bytes, 46 rounds up to 48 and the tables start at 24.
    objectsSize_ = RoundUp4(uint64_t{objectsEnd_} + librarySize + methodSize);
    tablesStart_ = objectsSize_ - librarySize - methodSize;
    k_ = staticSize_ + rttiSize_ + objectsSize_;

    std::vector<uint8_t> objects(objectsSize_, 0);
    WriteObjects(objects);
    WriteTables(objects);

    // Padding and fixups go into a copy, so code_ keeps its exact end and its unpatched operands.
    std::vector<uint8_t> code = code_;
    code.resize(RoundUp4(code.size()), 0);
    ApplyFixups(code);

    std::vector<uint8_t> image(staticSize_, 0);
    image.insert(image.end(), rtti.begin(), rtti.end());
    image.insert(image.end(), objects.begin(), objects.end());
    image.insert(image.end(), code.begin(), code.end());
    // Room for the footer is added at the very end; WriteFooter receives the full image size, so
    // this must come before it.
    Grow(image, image.size() + kFooterSize);
    ApplyVirtualLinks(image);
    WriteFooter(image);
    return image;
}
