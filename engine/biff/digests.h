#pragma once
// MD5, MD4 and RC4 in the shapes the record stream and the picture store use them. They
// are our own, so that every platform we build for runs the same code.
// The MD5 routines work on a caller's context and do not pad: callers supply the padding.
// The MD4 object pads and must be initialised before use.
#include <cstddef>
#include <cstdint>

namespace xls {

struct TMD5Context {
    uint32_t BitCount[2] = {0, 0};  // low word, high word
    uint32_t State[4] = {0, 0, 0, 0};
    uint8_t Buffer[64] = {};
    uint8_t Digest[16] = {};
};

class TMD5 {
public:
    static void Init(TMD5Context& context);
    // Appends bytes; each full 64-byte block is compressed.
    static void Update(TMD5Context& context, const void* data, size_t count);
    // Writes the four state words, little-endian, to Digest. No padding is added.
    static void Final(TMD5Context& context);
    // The MD5 compression function over one 64-byte block.
    static void Transform(uint32_t state[4], const uint8_t block[64]);
};

// The RC4 permutation and its two indices.
struct TRC4State {
    uint8_t S[256] = {};
    uint8_t I = 0;
    uint8_t J = 0;
};

// Keys the state with 1 to 256 key bytes; i and j start at 0.
void RC4KeySchedule(const uint8_t* key, int keyLength, TRC4State& state);
// XORs count bytes in place with the next keystream bytes; count <= 0 does nothing.
void RC4Crypt(uint8_t* buffer, int count, TRC4State& state);

class TMD4Hash {
public:
    void Init();
    // Raise "Hash not initialized" before Init or after Final.
    void Update(const void* data, size_t count);
    // Pads, writes the 16-byte digest and clears the object.
    void Final(uint8_t digest[16]);

private:
    void Compress();

    uint32_t bitLength_[2] = {0, 0};  // low word, high word
    uint8_t buffer_[64] = {};
    size_t index_ = 0;
    uint32_t state_[4] = {0, 0, 0, 0};
    bool initialized_ = false;
};

}  // namespace xls
