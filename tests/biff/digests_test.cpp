#include <gtest/gtest.h>

#include <nettle/arcfour.h>
#include <nettle/md4.h>
#include <nettle/md5.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/biff/digests.h"
#include "platform/exception.h"

namespace xls {
namespace {

std::string Hex(const uint8_t* d, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

const char* const kMessages[] = {
    "", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
};

// RFC 1321, with the padding the caller supplies.
TEST(Digests, MD5WithTheCallersPaddingGivesTheRfcDigests) {
    const char* want[] = {"d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661",
                          "900150983cd24fb0d6963f7d28e17f72", "f96b697d7cb7938d525a2f31aaf161d0",
                          "c3fcd3d76192e4007dfb496cca67e13b", "d174ab98d277d9f5a5611c2c9f419d9f",
                          "57edf4a22be3c955ac49da2e2107b67a"};
    for (size_t i = 0; i < 7; ++i) {
        std::string m = kMessages[i];
        uint64_t bits = uint64_t(m.size()) * 8;
        TMD5Context c;
        TMD5::Init(c);
        TMD5::Update(c, m.data(), m.size());
        uint8_t pad[72] = {0x80};
        size_t padLen = (m.size() % 64 < 56 ? 56 : 120) - m.size() % 64;
        TMD5::Update(c, pad, padLen);
        uint8_t len[8];
        for (int k = 0; k < 8; ++k) len[k] = uint8_t(bits >> (8 * k));
        TMD5::Update(c, len, 8);
        TMD5::Final(c);
        EXPECT_EQ(Hex(c.Digest, 16), want[i]) << m;
        EXPECT_EQ(c.BitCount[0], uint32_t(bits + 8 * (padLen + 8)));
    }
    // Without padding, Final gives the raw chaining state: for no input, the initial values.
    TMD5Context c;
    TMD5::Init(c);
    TMD5::Update(c, "abc", 3);
    TMD5::Final(c);
    EXPECT_EQ(Hex(c.Digest, 16), "0123456789abcdeffedcba9876543210");
}

// RFC 1320.
TEST(Digests, MD4GivesTheRfcDigestsAndInsistsOnInit) {
    const char* want[] = {"31d6cfe0d16ae931b73c59d7e0c089c0", "bde52cb31de33e46245e05fbdbd6fb24",
                          "a448017aaf21d8525fc10ae87aa6729d", "d9130a8164549fe818874806e1c7014b",
                          "d79e1c308aa5bbcdeea8ed63df412da9", "043f8582f241db351ce627e153e7f0e4",
                          "e33b4ddc9c38f2199c3e7b164fcc0536"};
    TMD4Hash h;
    uint8_t d[16];
    for (size_t i = 0; i < 7; ++i) {
        std::string m = kMessages[i];
        h.Init();
        // In two parts, so the buffer carries bytes between calls.
        h.Update(m.data(), m.size() / 3);
        h.Update(m.data() + m.size() / 3, m.size() - m.size() / 3);
        h.Final(d);
        EXPECT_EQ(Hex(d, 16), want[i]) << m;
    }
    try {
        h.Final(d);  // a second Final without Init
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Hash not initialized");
    }
    TMD4Hash fresh;
    EXPECT_THROW(fresh.Update("a", 1), Exception);
}

TEST(Digests, RC4PublishedVectorsAndKeystreamContinuity) {
    struct Case {
        std::string key, text, cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Case& c : cases) {
        TRC4State s;
        RC4KeySchedule(reinterpret_cast<const uint8_t*>(c.key.data()), int(c.key.size()), s);
        std::string buf = c.text;
        RC4Crypt(reinterpret_cast<uint8_t*>(buf.data()), int(buf.size()), s);
        EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(buf.data()), buf.size()), c.cipher);
    }
    // RFC 6229, 40-bit key 0x0102030405: keystream bytes 0 to 31, as 8 + 0 + 8 + 16 bytes.
    const uint8_t key[] = {1, 2, 3, 4, 5};
    TRC4State s;
    RC4KeySchedule(key, 5, s);
    uint8_t ks[32] = {};
    RC4Crypt(ks, 8, s);
    TRC4State before = s;
    RC4Crypt(ks + 8, 0, s);
    EXPECT_EQ(0, std::memcmp(&before, &s, sizeof s));  // count 0 leaves the state alone
    RC4Crypt(ks + 8, -3, s);
    RC4Crypt(ks + 8, 8, s);
    RC4Crypt(ks + 16, 16, s);
    EXPECT_EQ(Hex(ks, 32), "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
    // Decrypting is the same operation.
    TRC4State t;
    RC4KeySchedule(key, 5, t);
    RC4Crypt(ks, 32, t);
    EXPECT_EQ(Hex(ks, 32), std::string(64, '0'));
}

// Nettle as the oracle: every length from 0 to 200 bytes (one, two and more blocks, the
// padding on both sides of byte 56), random data and keys.
TEST(Digests, AgreeWithNettleOnRandomInput) {
    std::mt19937 random(7);
    for (size_t size = 0; size <= 200; ++size) {
        std::vector<uint8_t> data(size);
        for (uint8_t& b : data) b = uint8_t(random());

        uint8_t ours[16], theirs[16];
        TMD4Hash h;
        h.Init();
        h.Update(data.data(), data.size());
        h.Final(ours);
        md4_ctx md4;
        md4_init(&md4);
        md4_update(&md4, data.size(), data.data());
        md4_digest(&md4, 16, theirs);
        EXPECT_EQ(Hex(ours, 16), Hex(theirs, 16)) << "MD4 of " << size << " bytes";

        TMD5Context c;
        TMD5::Init(c);
        TMD5::Update(c, data.data(), data.size());
        uint8_t pad[72] = {0x80};
        TMD5::Update(c, pad, (size % 64 < 56 ? 56 : 120) - size % 64);
        uint8_t length[8];
        for (int k = 0; k < 8; ++k) length[k] = uint8_t(uint64_t(size) * 8 >> (8 * k));
        TMD5::Update(c, length, 8);
        TMD5::Final(c);
        md5_ctx md5;
        md5_init(&md5);
        md5_update(&md5, data.size(), data.data());
        md5_digest(&md5, 16, theirs);
        EXPECT_EQ(Hex(c.Digest, 16), Hex(theirs, 16)) << "MD5 of " << size << " bytes";

        if (size == 0 || size > 256) continue;
        std::vector<uint8_t> text(300);
        for (uint8_t& b : text) b = uint8_t(random());
        std::vector<uint8_t> mine = text, nettles = text;
        TRC4State s;
        RC4KeySchedule(data.data(), int(size), s);
        RC4Crypt(mine.data(), int(mine.size()), s);
        arcfour_ctx rc4;
        arcfour_set_key(&rc4, size, data.data());
        arcfour_crypt(&rc4, nettles.size(), nettles.data(), nettles.data());
        EXPECT_EQ(mine, nettles) << "RC4 with a key of " << size << " bytes";
    }
}

}  // namespace
}  // namespace xls
