#include "engine/biff/digests.h"

#include <nettle/md5.h>

#include <cstring>

#include "platform/exception.h"

namespace xls {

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

void TMD5::Transform(uint32_t state[4], const uint8_t block[64]) { nettle_md5_compress(state, block); }

void RC4KeySchedule(const uint8_t* key, int keyLength, TRC4State& state) {
    if (keyLength < 1 || keyLength > 256) throw Exception("Invalid RC4 key length");
    arcfour_set_key(&state.Cipher, static_cast<size_t>(keyLength), key);
}

void RC4Crypt(uint8_t* buffer, int count, TRC4State& state) {
    if (count <= 0) return;
    arcfour_crypt(&state.Cipher, static_cast<size_t>(count), buffer, buffer);
}

void TMD4Hash::Init() {
    md4_init(&context_);
    initialized_ = true;
}

void TMD4Hash::Update(const void* data, size_t count) {
    if (!initialized_) throw Exception("Hash not initialized");
    md4_update(&context_, count, static_cast<const uint8_t*>(data));
}

void TMD4Hash::Final(uint8_t digest[16]) {
    if (!initialized_) throw Exception("Hash not initialized");
    md4_digest(&context_, 16, digest);
    context_ = md4_ctx{};
    initialized_ = false;
}

}  // namespace xls
