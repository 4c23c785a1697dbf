#pragma once
// Little-endian fields at a byte pointer, and appended to a byte buffer. Callers check the
// bounds; these only place the bytes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace xls {

// On a little-endian machine a field is one load or store of its width, which a store
// the host made of the same field can hand straight on; elsewhere the bytes are placed one
// by one.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

template <class T>
T GetLE(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void SetLE(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

inline uint16_t GetU16(const uint8_t* p) {
    if constexpr (kLittleEndian) return GetLE<uint16_t>(p);
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
    if constexpr (kLittleEndian) return GetLE<uint32_t>(p);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t GetU64(const uint8_t* p) {
    if constexpr (kLittleEndian) return GetLE<uint64_t>(p);
    return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32;
}
inline double GetF64(const uint8_t* p) {
    uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void SetU16(uint8_t* p, uint16_t v) {
    if constexpr (kLittleEndian) return SetLE(p, v);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void SetU32(uint8_t* p, uint32_t v) {
    if constexpr (kLittleEndian) return SetLE(p, v);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void SetU64(uint8_t* p, uint64_t v) {
    if constexpr (kLittleEndian) return SetLE(p, v);
    SetU32(p, uint32_t(v));
    SetU32(p + 4, uint32_t(v >> 32));
}
inline void SetF64(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    SetU64(p, bits);
}

inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, uint16_t(v));
    PutU16(out, uint16_t(v >> 16));
}
inline void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    PutU32(out, uint32_t(v));
    PutU32(out, uint32_t(v >> 32));
}
inline void PutF64(std::vector<uint8_t>& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(out, bits);
}
inline void PutBytes(std::vector<uint8_t>& out, const void* data, size_t count) {
    auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + count);
}

// Writes count bytes at position: what lies there is overwritten and the rest appended, so
// that a buffer written at its end grows without being cleared first. A position beyond
// the end leaves zero bytes in the gap.
inline void WriteAt(std::vector<uint8_t>& out, size_t position, const void* data, size_t count) {
    auto* p = static_cast<const uint8_t*>(data);
    if (position > out.size()) out.resize(position);
    size_t overlap = count < out.size() - position ? count : out.size() - position;
    if (overlap) std::memcpy(out.data() + position, p, overlap);
    out.insert(out.end(), p + overlap, p + count);
}

}  // namespace xls
