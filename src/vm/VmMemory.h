// Reads and writes of little-endian values at any address of machine memory.
//
// Instructions are packed records and objects sit at any 2-byte boundary, so every access to
// an operand or to a value in machine memory goes through these helpers: memcpy keeps them
// free of alignment faults and strict-aliasing trouble and compiles to a single move.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the machine's memory is little-endian");

template <typename T> inline T ReadAs(const uint8_t *p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T> inline void WriteAs(uint8_t *p, T value) { std::memcpy(p, &value, sizeof(T)); }

inline uint16_t ReadU16(const uint8_t *p) { return ReadAs<uint16_t>(p); }
inline int16_t ReadI16(const uint8_t *p) { return ReadAs<int16_t>(p); }
inline uint32_t ReadU32(const uint8_t *p) { return ReadAs<uint32_t>(p); }
inline int32_t ReadI32(const uint8_t *p) { return ReadAs<int32_t>(p); }
inline double ReadF64(const uint8_t *p) { return ReadAs<double>(p); }

inline void WriteU16(uint8_t *p, uint16_t v) { WriteAs<uint16_t>(p, v); }
inline void WriteI16(uint8_t *p, int16_t v) { WriteAs<int16_t>(p, v); }
inline void WriteU32(uint8_t *p, uint32_t v) { WriteAs<uint32_t>(p, v); }
inline void WriteI32(uint8_t *p, int32_t v) { WriteAs<int32_t>(p, v); }
inline void WriteF64(uint8_t *p, double v) { WriteAs<double>(p, v); }
