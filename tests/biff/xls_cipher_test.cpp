// The RC4 protection of workbook streams: the password check, and which bytes a protected
// stream enciphers. Files made by other programs are checked in tests/workbook (protected_test.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "common/record_builder.h"
#include "engine/biff/xls_cipher.h"
#include "engine/biff/xls_stream.h"
#include "platform/exception.h"

namespace xls {
namespace {

using testcommon::Rec;
using testcommon::Stream;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 13);
    return v;
}

// A workbook stream as the writer leaves it before enciphering: the globals BOF, the
// FILEPASS place-holder, records the scheme keeps in clear, records crossing 1024-byte
// blocks (a BOF among them), and a sheet.
std::vector<Rec> ClearStream() {
    std::vector<uint8_t> bof = {0x00, 0x06, 0x05, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x40, 0, 0, 0x06, 0x01, 0, 0};
    std::vector<uint8_t> sheetBof = bof;
    sheetBof[2] = 0x10;
    std::vector<uint8_t> boundsheet = {0x78, 0x56, 0x34, 0x12, 0, 0, 3, 0, 'a', 'b', 'c'};
    return {{0x0809, bof},
            {0x002F, std::vector<uint8_t>(54, 0)},
            {0x00E1, {0xB0, 0x04}},
            {0x0085, boundsheet},
            {0x00FC, Pattern(1000, 1)},  // runs across position 1024
            {0x0809, Pattern(1200, 2)},  // a BOF whose data crosses 2048
            {0x0203, Pattern(14, 3)},
            {0x000A, {}}};
}

std::vector<uint8_t> Protect(const std::vector<uint8_t>& clear, const std::u16string& password) {
    TMemoryStream mem(clear);
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    s.ApplyWritePassword(password);
    s.Abandon();
    return mem.Bytes();
}

TEST(WorkbookCipher, PasswordCheckUsesTheFirst31Characters) {
    const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t verifier[16] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
    const std::u16string long40 = u"0123456789abcdefghijABCDEFGHIJ!0123456789";
    struct Case {
        std::u16string made, tried;
        bool opens;
    } cases[] = {
        {u"pw", u"pw", true},
        {u"pw", u"pW", false},
        {u"pw", u"pw ", false},
        {u"\u0107\u017E\u0161", u"\u0107\u017E\u0161", true},  // 16-bit characters count whole
        {u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrstuvwxyz", true},
        {long40, long40.substr(0, 31), true},
        {long40.substr(0, 31), long40, true},
        {long40, long40.substr(0, 30), false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> fp = MakeFilePassRC4(c.made, salt, verifier);
        ASSERT_EQ(fp.size(), kFilePassRC4Length);
        EXPECT_EQ(FilePassKind(xvExcel97, fp.data(), fp.size()), TFilePassKind::RC4);
        EXPECT_EQ(CheckFilePassRC4(fp.data(), fp.size(), c.tried), c.opens);
        EXPECT_FALSE(CheckFilePassRC4(fp.data(), fp.size() - 1, c.tried));  // too short: never
    }
}

TEST(WorkbookCipher, FilePassKinds) {
    struct Case {
        TExcelVersion version;
        std::vector<uint8_t> data;
        TFilePassKind kind;
    } cases[] = {
        {xvExcel50, {0x7A, 0x14, 0xAF, 0x83}, TFilePassKind::XorObfuscation},
        {xvExcel97, {0, 0, 0x7A, 0x14, 0xAF, 0x83}, TFilePassKind::XorObfuscation},
        {xvExcel97, {1, 0, 1, 0, 1, 0}, TFilePassKind::RC4},
        {xvExcel97, {1, 0, 2, 0, 2, 0}, TFilePassKind::CryptoApiRC4},
        {xvExcel97, {1, 0, 4, 0, 2, 0}, TFilePassKind::CryptoApiRC4},
        {xvExcel97, {1, 0, 4, 0, 4, 0}, TFilePassKind::Unknown},  // the AES form of later files
        {xvExcel97, {1, 0, 1, 0}, TFilePassKind::Unknown},
        {xvExcel97, {2, 0, 1, 0, 1, 0}, TFilePassKind::Unknown},
        {xvExcel97, {}, TFilePassKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(FilePassKind(c.version, c.data.data(), c.data.size()), c.kind);
}

// Headers, BOF, FILEPASS, INTERFACEHDR and BOUNDSHEET's stream position stay in clear;
// everything else is enciphered and reads back deciphered, in whatever order it is read.
TEST(WorkbookCipher, ProtectedStreamEnciphersRecordDataOnly) {
    const std::vector<Rec> recs = ClearStream();
    const std::vector<uint8_t> clear = Stream(recs);
    const std::vector<uint8_t> prot = Protect(clear, u"secret");
    ASSERT_EQ(prot.size(), clear.size());

    size_t pos = 0;
    for (size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        EXPECT_EQ(std::memcmp(&prot[pos], &clear[pos], 4), 0) << "header " << i;
        const uint8_t* p = &prot[pos + 4];
        const uint8_t* c = &clear[pos + 4];
        const size_t n = r.data.size();
        if (r.id == 0x002F) {
            EXPECT_TRUE(TXLSStream::VerifyPassword(p, n, u"secret"));
            EXPECT_FALSE(TXLSStream::VerifyPassword(p, n, u"Secret"));
        } else if (r.id == 0x0809 || r.id == 0x00E1) {
            EXPECT_EQ(std::memcmp(p, c, n), 0) << "record " << i;
        } else if (r.id == 0x0085) {
            EXPECT_EQ(std::memcmp(p, c, 4), 0);
            EXPECT_NE(std::memcmp(p + 4, c + 4, n - 4), 0);
        } else if (n > 0) {
            EXPECT_NE(std::memcmp(p, c, n), 0) << "record " << i;
        }
        pos += 4 + n;
    }

    // Read back through the stream, skipping one record by a seek.
    TMemoryStream mem(prot);
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    TRecordHeader h;
    std::vector<uint8_t> buf(2048);
    for (size_t i = 0; i < recs.size(); ++i) {
        ASSERT_EQ(s.ReadHeader(h), 4u);
        ASSERT_EQ(h.Id, recs[i].id);
        if (i == 4) {
            s.Seek(h.Length, soCurrent);
            continue;
        }
        ASSERT_EQ(s.ReadRecordData(h.Id, buf.data(), h.Length), h.Length);
        if (h.Id == 0x002F) {
            EXPECT_FALSE(s.SetReadPassword(buf.data(), h.Length, u"wrong"));
            EXPECT_FALSE(s.Decrypting());
            ASSERT_TRUE(s.SetReadPassword(buf.data(), h.Length, u"secret"));
            continue;
        }
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + h.Length), recs[i].data) << "record " << i;
    }
    EXPECT_TRUE(s.Decrypting());
}

TEST(WorkbookCipher, EverySaveHasItsOwnSalt) {
    const std::vector<uint8_t> clear = Stream(ClearStream());
    const std::vector<uint8_t> a = Protect(clear, u"pw"), b = Protect(clear, u"pw");
    const size_t salt = 20 + 4 + 6;  // after the BOF, the FILEPASS header and its versions
    EXPECT_NE(std::memcmp(&a[salt], &b[salt], 16), 0);
    EXPECT_NE(a, b);
}

TEST(WorkbookCipher, FilePassMustFollowTheFirstBof) {
    std::vector<Rec> missing = ClearStream();
    missing.erase(missing.begin() + 1);
    std::vector<Rec> shortFilePass = ClearStream();
    shortFilePass[1].data.resize(53);
    const std::vector<uint8_t> whole = Stream(ClearStream());
    const std::vector<uint8_t> cases[] = {
        Stream(missing),
        Stream(shortFilePass),
        std::vector<uint8_t>(whole.begin(), whole.begin() + 3),   // no whole BOF header
        std::vector<uint8_t>(whole.begin(), whole.begin() + 12),  // a BOF past the end
        std::vector<uint8_t>(whole.begin(), whole.begin() + 40),  // a FILEPASS past the end
    };
    for (const auto& bytes : cases) {
        try {
            Protect(bytes, u"pw");
            ADD_FAILURE() << bytes.size();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Record FILEPASS missing") << bytes.size();
        }
    }
}

}  // namespace
}  // namespace xls
