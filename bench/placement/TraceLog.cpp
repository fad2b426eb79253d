/*
 * Parses the trace in one pass over its two-byte units, collecting digits into a number that a
 * line end stores.
 */
#include "TraceLog.h"

#include <stdexcept>

#include "FileBytes.h"

std::vector<uint32_t> ReadTraceLog(const std::string &path) {
    const std::string bytes = ReadFileBytes(path, "trace");
    if (bytes.size() % 2 != 0) throw std::runtime_error(path + " is no trace: an odd number of bytes");
    std::vector<uint32_t> offsets;
    uint64_t value = 0;
    bool inNumber = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit =
            static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        if (unit >= u'0' && unit <= u'9') {
            value = value * 10 + (unit - u'0');
            // Checked after each digit, so the 64-bit value cannot overflow first.
            if (value > UINT32_MAX) throw std::runtime_error(path + " is no trace: an offset above 32 bits");
            inNumber = true;
        } else if (unit == u'\r' || unit == u'\n') {
            // In CR LF the CR stores the number and the LF, like a blank line, adds nothing.
            if (inNumber) offsets.push_back(static_cast<uint32_t>(value));
            value = 0;
            inNumber = false;
        } else {
            throw std::runtime_error(path + " is no trace: a character other than digits and line ends");
        }
    }
    // A last line without a line end still counts.
    if (inNumber) offsets.push_back(static_cast<uint32_t>(value));
    return offsets;
}
