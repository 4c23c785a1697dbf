// Workbooks protected by a password: files of Excel and LibreOffice open with the right
// password and read as xlrd reads their decrypted copies; what we save with a password is
// decrypted by msoffcrypto-tool to the same values, holds no cell text in clear, and opens
// in our reader again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/workbook_files.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
namespace fs = std::filesystem;

const std::string kFixtures = std::string(ORV2_ROOT) + "/tests/fixtures/encryption/";
const std::string kCorpusRC4 = testcommon::CorpusFile("sheetjs/password_2002_40_972000.xls");
const std::u16string kOurPassword = u"Our-Secret";  // the fixture script knows it too

// An xlrd dump without its version line.
std::string CellsOf(const std::string& dump) {
    const size_t nl = dump.find('\n');
    return nl == std::string::npos ? dump : dump.substr(nl + 1);
}

std::string ReadWithPassword(TTabrix2& book, const std::string& path, const std::u16string& password) {
    book.OnPassword = [password](TTabrix2*, std::u16string& p) { p = password; };
    return ReadBookFile(book, path);
}

// Keeps a saved file for the fixture script that opens it in other programs.
void KeepSave(const std::string& path, const std::string& name) {
    if (const char* keep = std::getenv("ORV2_KEEP_SAVES")) fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

std::string MsoffcryptoDump(const std::string& path, const std::string& password) {
    const std::string plain = path + ".decrypted.xls";
    int status = 0;
    testcommon::RunPython({"-m", "msoffcrypto", "-p", password, path, plain}, &status, testcommon::Stderr::Joined);
    EXPECT_EQ(status, 0) << path;
    return XlrdDumps({plain})[0];
}

TEST(ProtectedRead, ExcelRC4WorkbookReadsAsItsDecryptedCopy) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TTabrix2 book;
    ASSERT_EQ(ReadWithPassword(book, kCorpusRC4, u"password"), "");
    EXPECT_EQ(FirstDifference(CellsOf(ReadFileText(kFixtures + "password_2002_40_972000.xls.xlrd.txt")),
                              EngineDump(book)),
              "");
    EXPECT_EQ(book.WritePassword, u"password");
}

TEST(ProtectedRead, LibreOfficeWorkbooksOpenWithTheirPasswords) {
    for (const char* name : {"lo_protected.xls", "lo_protected_long.xls"}) {
        const std::string path = kFixtures + name;
        const std::u16string password = Utf8ToWide(ReadFileText(path + ".password"));
        TTabrix2 book;
        ASSERT_EQ(ReadWithPassword(book, path, password), "") << name;
        EXPECT_EQ(FirstDifference(CellsOf(ReadFileText(path + ".xlrd.txt")), EngineDump(book)), "") << name;
    }
}

TEST(ProtectedRead, PasswordFailuresHaveTheirMessages) {
    ORV2_SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* file;
        bool handler;
        std::u16string password;
        const char* message;
    } cases[] = {
        {"password_2002_40_972000.xls", true, u"Password", "Invalid password"},
        {"password_2002_40_972000.xls", true, u"", "Password is missing."},
        {"password_2002_40_972000.xls", false, u"", "File is encrypted. Password required."},
        // Kinds this build does not read say which they are, whatever the password.
        {"password_2002_40_xor.xls", true, u"password", "File encrypted with XOR obfuscation, which this build can not read."},
        {"biff5_password_2002_40_xor.xls", true, u"password", "File encrypted with XOR obfuscation, which this build can not read."},
        {"password_2002_128_strong.xls", true, u"password", "File encrypted with CryptoAPI RC4, which this build can not read."},
        {"password_2002_40_basecrypto.xls", false, u"", "File encrypted with CryptoAPI RC4, which this build can not read."},
    };
    for (const Case& c : cases) {
        TTabrix2 book;
        const std::string path = testcommon::CorpusFile("sheetjs/") + c.file;
        const std::string failure = c.handler ? ReadWithPassword(book, path, c.password) : ReadBookFile(book, path);
        EXPECT_NE(failure.find(std::string("\r\n") + c.message), std::string::npos) << c.file << ": " << failure;
        EXPECT_EQ(book.WritePassword, u"");
        EXPECT_EQ(book.Sheets().Count(), 1);  // the empty workbook, nothing half-read
    }
}

// A workbook of every kind of value, large enough to span many 1024-byte blocks.
void FillBook(TTabrix2& book) {
    book.Sheets().Add(0);
    TSheet& a = *book.Sheets()[0];
    TSheet& b = *book.Sheets()[1];
    a.SetName(u"Data");
    b.SetName(u"Zweite \u010c");
    for (int r = 0; r < 200; ++r) {
        a.SetCellAsFloat(0, r, r * 1.25);
        a.SetCellAsString(1, r, u"Confidential line " + Utf8ToWide(std::to_string(r)));
        a.SetCellAsInteger(2, r, r - 100);
    }
    a.SetCellAsBoolean(3, 0, true);
    b.SetCellAsString(0, 0, u"\u017Dlut\u00FD k\u016F\u0148 Secretword");
    b.SetCellAsFloat(1, 1, -42.5);
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(ProtectedSave, OthersDecryptItToTheSameValuesAndNoTextIsInClear) {
    const std::string dir = FreshDir("protected_save");
    const std::string path = dir + "/protected_values.xls";
    TTabrix2 book;
    FillBook(book);
    book.WritePassword = kOurPassword;
    testcommon::SaveBook(book, path);
    KeepSave(path, "protected_values.xls");

    const std::string expected = EngineDump(book);
    EXPECT_EQ(FirstDifference(CellsOf(MsoffcryptoDump(path, WideToUtf8(kOurPassword))), expected), "");

    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    for (const char* text : {"Confidential", "Secretword", "Zweite"}) EXPECT_FALSE(Contains(bytes, text)) << text;

    TTabrix2 again;
    ASSERT_EQ(ReadWithPassword(again, path, kOurPassword), "");
    EXPECT_EQ(FirstDifference(expected, EngineDump(again)), "");
    TTabrix2 wrong;
    EXPECT_NE(ReadWithPassword(wrong, path, u"our-secret").find("\r\nInvalid password"), std::string::npos);
}

// Saving never silently drops a file's protection: a workbook read with a password is
// saved with it until the caller clears it.
TEST(ProtectedSave, ReopenedWorkbookStaysProtectedUntilCleared) {
    const std::string dir = FreshDir("protected_resave");
    const std::string lo = kFixtures + "lo_protected.xls";
    const std::u16string password = Utf8ToWide(ReadFileText(lo + ".password"));
    TTabrix2 book;
    ASSERT_EQ(ReadWithPassword(book, lo, password), "");
    const std::string expected = EngineDump(book);

    const std::string resaved = dir + "/resaved.xls";
    testcommon::SaveBook(book, resaved);
    TTabrix2 noPassword;
    EXPECT_NE(ReadBookFile(noPassword, resaved).find("\r\nFile is encrypted. Password required."), std::string::npos);
    EXPECT_EQ(FirstDifference(CellsOf(MsoffcryptoDump(resaved, WideToUtf8(password))), expected), "");

    const std::string plain = dir + "/plain.xls";
    book.WritePassword.clear();
    testcommon::SaveBook(book, plain);
    TTabrix2 reread;
    ASSERT_EQ(ReadBookFile(reread, plain), "");
    EXPECT_EQ(reread.WritePassword, u"");
    EXPECT_EQ(FirstDifference(CellsOf(XlrdDumps({plain})[0]), expected), "");
}

TEST(ProtectedSave, OnlyExcel97FilesTakeAPassword) {
    const std::string dir = FreshDir("protected_biff5");
    const std::string path = dir + "/old.xls";
    WriteFileBytes(path, reinterpret_cast<const uint8_t*>("keep"), 4);
    TTabrix2 book;
    book.SetVersion(xvExcel50);
    book.WritePassword = u"pw";
    EXPECT_EQ(testcommon::WriteBookFile(book, path), "Saving with a password is possible in Excel 97 files only");
    EXPECT_EQ(ReadFileText(path), "keep");
}

}  // namespace
}  // namespace xls
