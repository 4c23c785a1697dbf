#include "engine/biff/digests.h"

#include <cstring>
#include <utility>

#include "platform/exception.h"

namespace xls {
namespace {

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The sixteen little-endian words of a 64-byte block.
void BlockWords(const uint8_t block[64], uint32_t words[16]) {
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
                   uint32_t(block[4 * i + 3]) << 24;
}

}  // namespace

void TMD5::Init(TMD5Context& context) {
    context.BitCount[0] = context.BitCount[1] = 0;
    context.State[0] = 0x67452301;
    context.State[1] = 0xEFCDAB89;
    context.State[2] = 0x98BADCFE;
    context.State[3] = 0x10325476;
}

void TMD5::Update(TMD5Context& context, const void* data, size_t count) {
    // Bytes already in the buffer, from the bit count.
    size_t fill = (context.BitCount[0] >> 3) & 63;
    uint64_t bits = (uint64_t(context.BitCount[1]) << 32 | context.BitCount[0]) + uint64_t(count) * 8;
    context.BitCount[0] = uint32_t(bits);
    context.BitCount[1] = uint32_t(bits >> 32);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
        context.Buffer[fill++] = p[i];
        if (fill == 64) {
            Transform(context.State, context.Buffer);
            fill = 0;
        }
    }
}

void TMD5::Final(TMD5Context& context) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) context.Digest[4 * i + k] = uint8_t(context.State[i] >> (8 * k));
}

// RFC 1321, section 3.4.
void TMD5::Transform(uint32_t state[4], const uint8_t block[64]) {
    static const uint32_t kSine[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t x[16];
    BlockWords(block, x);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = i; break;
            case 1: f = (d & b) | (~d & c); k = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// RC4 as published: the key schedule, then one keystream byte per byte of data.
void RC4KeySchedule(const uint8_t* key, int keyLength, TRC4State& state) {
    if (keyLength < 1 || keyLength > 256) throw Exception("Invalid RC4 key length");
    for (int i = 0; i < 256; ++i) state.S[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + state.S[i] + key[i % keyLength]);
        std::swap(state.S[i], state.S[j]);
    }
    state.I = state.J = 0;
}

void RC4Crypt(uint8_t* buffer, int count, TRC4State& state) {
    uint8_t i = state.I, j = state.J;
    for (int n = 0; n < count; ++n) {
        i = uint8_t(i + 1);
        j = uint8_t(j + state.S[i]);
        std::swap(state.S[i], state.S[j]);
        buffer[n] ^= state.S[uint8_t(state.S[i] + state.S[j])];
    }
    state.I = i;
    state.J = j;
}

void TMD4Hash::Init() {
    *this = TMD4Hash();
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    initialized_ = true;
}

void TMD4Hash::Update(const void* data, size_t count) {
    if (!initialized_) throw Exception("Hash not initialized");
    uint64_t bits = (uint64_t(bitLength_[1]) << 32 | bitLength_[0]) + uint64_t(count) * 8;
    bitLength_[0] = uint32_t(bits);
    bitLength_[1] = uint32_t(bits >> 32);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
        buffer_[index_++] = p[i];
        if (index_ == 64) Compress();
    }
}

void TMD4Hash::Final(uint8_t digest[16]) {
    if (!initialized_) throw Exception("Hash not initialized");
    buffer_[index_++] = 0x80;
    if (index_ > 56) {
        while (index_ < 64) buffer_[index_++] = 0;
        Compress();
    }
    for (int k = 0; k < 8; ++k) buffer_[56 + k] = uint8_t((k < 4 ? bitLength_[0] : bitLength_[1]) >> (8 * (k % 4)));
    Compress();
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = uint8_t(state_[i] >> (8 * k));
    *this = TMD4Hash();
}

// RFC 1320, section 3.4; the buffer is zeroed after each block.
void TMD4Hash::Compress() {
    uint32_t x[16];
    BlockWords(buffer_, x);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    static const int kShift[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    static const int kOrder3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 48; ++i) {
        int round = i / 16, n = i % 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0: f = (b & c) | (~b & d); k = n; break;
            case 1: f = ((b & c) | (b & d) | (c & d)) + 0x5A827999; k = (n % 4) * 4 + n / 4; break;
            default: f = (b ^ c ^ d) + 0x6ED9EBA1; k = kOrder3[n]; break;
        }
        uint32_t next = RotateLeft(a + f + x[k], kShift[round][n % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    std::memset(buffer_, 0, sizeof buffer_);
    index_ = 0;
}

}  // namespace xls
