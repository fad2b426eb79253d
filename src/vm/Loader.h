// Loading an image: the checks that every image passes before any instruction runs, and the
// copy into the cage that fills the machine state from the footer.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/ImageFormat.h"

class KAssemblyFile;
class KScriptEnvironment;

// Images above this size are refused, so the script heap keeps at least half of the cage.
inline constexpr uint32_t kMaxImageSize = 0x40000000;
// A raised exception object larger than this is taken for a damaged footer.
inline constexpr uint32_t kMaxRaisedObjectSize = 0x01000000;

// What the checks learn about an image: its footer and the places of its native records.
struct KImageLayout {
    struct KMethodRecord {
        uint32_t Offset = 0;   // image offset of the method record
        uint32_t Library = 0;  // index of its library record
    };
    KImageFooter Footer;
    std::vector<uint32_t> LibraryRecords;  // image offsets, in table order
    std::vector<KMethodRecord> MethodRecords;
};

// Refuses an image of `size` bytes that the machine cannot hold: throws KRuntimeError "Invalid
// image file: the image is too large for the machine's memory". Measured in 64 bits, so a file
// can be judged before it is read.
void CheckImageSize(uint64_t size);

// Checks the footer and the native tables of an image of `size` bytes. Throws KRuntimeError
// "Invalid image file: <what>" for the first fault found; reads nothing outside the image.
KImageLayout ValidateImage(const uint8_t *image, uint64_t size);

// Checks the request's image, copies it into a block of the cage and fills the environment
// as a run starts: class pointers, raised-exception sizes and constructors, the native tables,
// BP = DP = 0 and IP at the first instruction of the code. The environment (and so the cage for
// this run) must exist already. The handle word of every library record and the address word
// of every method record are set to their index + 1 into the environment's native tables.
//
// Native libraries are not loaded here: the linker that follows takes the environment's
// Libraries and Methods, loads each library from the request's directory, resolves each
// method and stores the host handles and addresses in those tables.
void LoadImage(KAssemblyFile &request, KScriptEnvironment &environment);
