/*
 * Builds the complete CallLibrary record in a local byte buffer, then inserts it into the work's
 * code in one step. A single pass over the routine's entries gathers type codes, struct sizes and
 * the argument byte count, because the record's length must be known before its buffer exists.
 * Codes and sizes are then written behind the fixed part as one run of 32-bit words.
 */
#include "codegen/calls/LibraryCall.h"

#include <initializer_list>
#include <vector>

#include "base/ScriptEngine.h"
#include "codegen/code/WorksPool.h"
#include "codegen/expressions/OperandClasses.h"
#include "core/Kexceptions.h"
#include "model/Routine.h"
#include "semantics/RoutineFrames.h"
#include "vm/NativeSignature.h"
#include "vm/Opcodes.h"
#include "vm/VmMemory.h"

namespace {

using KLocalVar = KScriptLocalVars::KLocalVar;

constexpr uint32_t kEntryBytes = 4;

bool PassedByAddress(int modifier) noexcept {
    return modifier == KScriptLocalVars::ModifierRef || modifier == KScriptLocalVars::ModifierOut ||
           modifier == KScriptLocalVars::ModifierThis;
}

// The type code of an entry; a struct's size is added to `structSizes`.
KNativeType EntryType(KScriptEngine *engine, const KLocalVar &entry, std::vector<uint32_t> &structSizes) {
    if (PassedByAddress(entry.Modifier)) return KNativeType::Pointer;
    const KScriptClass *type = ResolvedClass(entry.Type);
    if (type == engine->ClassByte) return KNativeType::Char;
    if (type == engine->ClassInt || type->ObjectKind == KindEnum) return KNativeType::Int;
    if (type == engine->ClassDouble) return KNativeType::Double;
    if (type == engine->ClassBool) return KNativeType::Bool;
    // Pointers are picked out before the struct case, so only a value class that matched none of
    // the tests above adds a size word.
    if (type->Pointee != nullptr || !IsValueClass(type)) return KNativeType::Pointer;
    structSizes.push_back(uint32_t(type->ValueSize));
    return KNativeType::Struct;
}

}  // namespace

void EmitLibraryCall(KScriptEngine *engine, KBuildParsingWork &work, KInsertCursor cursor,
                     const KScriptObjRoutine *routine) {
    std::vector<uint32_t> codes;
    std::vector<uint32_t> structSizes;
    uint32_t stackSize = 0;
    const bool hasResult = routine->Count() > 0 && routine->At(0).Modifier == KScriptLocalVars::ModifierResult;
    if (!hasResult) codes.push_back(uint32_t(KNativeType::Void));
    for (int i = 0; i < routine->Count(); ++i) {
        const KLocalVar &entry = routine->At(i);
        codes.push_back(uint32_t(EntryType(engine, entry, structSizes)));
        // The result entry gets a type code but takes no argument bytes; every other entry counts
        // towards the stack size.
        if (entry.Modifier != KScriptLocalVars::ModifierResult) stackSize += uint32_t(ParameterSlotSize(entry));
    }

    // With a result and two int parameters there are three codes and no sizes, so 12 bytes follow
    // the fixed part; making one parameter a struct adds its size word, giving 16.
    const uint32_t length = kCallLibraryFixedSize + kEntryBytes * uint32_t(codes.size() + structSizes.size());
    // The zero fill gives the reserved word a defined value, since no write below touches it.
    std::vector<uint8_t> record(length, 0);
    record[0] = VMOpByte(KVMOp::CallLibrary);
    WriteI32(record.data() + KVMOp_CallLibrary::AssemblyOff, routine->LibraryIndex);
    WriteU32(record.data() + KVMOp_CallLibrary::OpSize, length);
    WriteU32(record.data() + KVMOp_CallLibrary::CallingStackSize, stackSize);
    WriteU32(record.data() + KVMOp_CallLibrary::EntryCount, uint32_t(codes.size()));
    uint8_t *entry = record.data() + kCallLibraryFixedSize;
    for (const std::vector<uint32_t> *words : {&codes, &structSizes}) {
        for (uint32_t word : *words) {
            WriteU32(entry, word);
            entry += kEntryBytes;
        }
    }
    if (work.Code == nullptr) throw EKUnexpectedExecutionPoint();
    cursor.Insert(*work.Code, work.Routes.get(), record.data(), length);
}
