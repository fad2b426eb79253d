// The code of a bytecode image file, read as the machine reads it: the footer names where the code
// starts, and the code runs up to the footer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class KImageCode {
public:
    // Reads the image file; throws std::runtime_error when it cannot be read or its footer places
    // the code outside it.
    static KImageCode Read(const std::string &path);

    std::span<const uint8_t> Code() const {
        return {reinterpret_cast<const uint8_t *>(image_.data()) + offset_, size_};
    }

private:
    std::string image_;
    uint32_t offset_ = 0;
    uint32_t size_ = 0;
};
