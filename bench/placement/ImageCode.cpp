/*
 * Loads an image whole and marks its code as an offset and size within those bytes.
 */
#include "ImageCode.h"

#include <stdexcept>

#include "FileBytes.h"
#include "vm/ImageFormat.h"

KImageCode KImageCode::Read(const std::string &path) {
    KImageCode result;
    result.image_ = ReadFileBytes(path, "image");
    const uint64_t size = result.image_.size();
    if (size < kFooterSize || size > UINT32_MAX) throw std::runtime_error(path + " is no image: its size");
    const KImageFooter footer =
        KImageFooter::Read(reinterpret_cast<const uint8_t *>(result.image_.data()), static_cast<uint32_t>(size));
    const uint32_t codeOffset = footer[kFooterCodeOffset];
    // The size check above keeps this subtraction from wrapping; an offset at the footer itself is
    // refused, so size_ is at least 1.
    if (codeOffset >= size - kFooterSize) throw std::runtime_error(path + " is no image: its code offset");
    result.offset_ = codeOffset;
    result.size_ = static_cast<uint32_t>(size - kFooterSize - codeOffset);
    return result;
}
