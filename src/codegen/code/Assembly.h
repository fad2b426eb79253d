// KAssembly: the image while code generation and the output build it: the RTTI part, the objects
// area and the code, which the image writer puts into the file after the static pool, one after
// the other. The sizes the front end lays out before code generation (the static pool, the room
// of the objects area, the prebuilt objects) stay on the engine. Positions inside a part are
// relative to that part until the parts have their final sizes. Every member may still be empty
// when the compile ends (a compile that stopped early).
#pragma once

#include <cstdint>
#include <memory>

#include "codegen/code/Bytecode.h"
#include "core/Kstorage.h"

class KAssembly {
public:
    // The RTTI part: a growable byte storage.
    class KRtti : public KMemStorage {};

    // Frees a block of the storages' allocator (KStorageDetail::Reallocate).
    struct KFreeBlock {
        void operator()(uint8_t *block) const noexcept { KStorageDetail::Free(block); }
    };

    KAssembly() noexcept = default;
    KAssembly(const KAssembly &) = delete;
    KAssembly &operator=(const KAssembly &) = delete;

    // The RTTI part; made empty just before the RTTI pass.
    std::unique_ptr<KRtti> Rtti;
    // The objects area, allocated (with KStorageDetail::Reallocate, every byte zeroed) when it is
    // laid out.
    std::unique_ptr<uint8_t[], KFreeBlock> Objs;
    // The end of the room reserved for string literal objects, set when the objects area is laid
    // out; a literal placed beyond it would overwrite the native tables, so it is an internal error.
    int ObjsLimit = 0;
    // Running number of the string literals of the class being assembled: an instance of a generic
    // reuses the objects of the instance compiled first, literal by literal.
    int TemplateLiteralIndex = 0;
    // The code of the whole program: every routine is assembled into it.
    KBytecode AssemblyCode;
    // Code positions of the entries through which the machine enters the constructors of the
    // exceptions it raises, one per constructor word of the image footer: the five raised classes
    // in footer order, then ExceptionLibrary's string constructor. -1 until routine assembly
    // appends the entry.
    static constexpr int RaiseEntryLibraryString = 5;
    static constexpr int RaiseEntryCount = 6;
    int32_t RaiseEntries[RaiseEntryCount] = {-1, -1, -1, -1, -1, -1};
};
