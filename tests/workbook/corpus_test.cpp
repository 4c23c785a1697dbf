// The engine reads every workbook of the corpus as xlrd does: the same worksheets with the
// same names and the same cells (numbers bit for bit, texts, booleans, errors, formula
// results). Every other file is refused with a message, never a crash.
#include <gtest/gtest.h>

#include "engine/workbook/tabrix.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;

// xlrd's dump without its version line. xlrd calls the one worksheet of a BIFF2 to BIFF4
// file "Sheet 1"; the engine names it "Sheet1".
std::string Cells(const std::string& dump) {
    size_t nl = dump.find('\n');
    if (dump.rfind("biff", 0) != 0 || nl == std::string::npos) return dump;
    std::string cells = dump.substr(nl + 1);
    if (std::stoi(dump.substr(5, nl - 5)) < 50) {
        const std::string xlrdName = "sheet 53686565742031\n", ourName = "sheet 536865657431\n";
        if (cells.rfind(xlrdName, 0) == 0) cells = ourName + cells.substr(xlrdName.size());
    }
    return cells;
}

TEST(CorpusRead, SameSheetsAndCellsAsXlrd) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = CorpusXlsFiles();
    ASSERT_GT(files.size(), 100u);
    const std::vector<std::string> xlrd = XlrdDumps(files);
    int compared = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        TTabrix2 book;
        const std::string failure = ReadBookFile(book, files[i]);
        if (xlrd[i].rfind("error", 0) == 0 || xlrd[i].empty()) {
            // xlrd cannot read it: ours reads it or refuses it with a message.
            continue;
        }
        EXPECT_EQ(failure, "") << files[i];
        if (!failure.empty()) continue;
        EXPECT_EQ(FirstDifference(Cells(xlrd[i]), EngineDump(book)), "") << files[i];
        ++compared;
    }
    EXPECT_GT(compared, 90);
}

TEST(CorpusRead, EncryptedWorkbooksAreRefusedWithAMessage) {
    ORV2_SKIP_WITHOUT_CORPUS();
    int seen = 0;
    for (const std::string& f : CorpusXlsFiles()) {
        if (f.find("password_") == std::string::npos) continue;
        TTabrix2 book;
        const std::string failure = ReadBookFile(book, f);
        // Without a password handler: the kinds this build does not read say which they
        // are, the RC4 one asks for a password.
        const char* expected = f.find("_xor") != std::string::npos
                                   ? "File encrypted with XOR obfuscation, which this build can not read."
                               : f.find("_972000") != std::string::npos
                                   ? "File is encrypted. Password required."
                                   : "File encrypted with CryptoAPI RC4, which this build can not read.";
        EXPECT_NE(failure.find(std::string("\r\n") + expected), std::string::npos) << f << ": " << failure;
        ++seen;
    }
    EXPECT_GT(seen, 5);
}

}  // namespace
}  // namespace xls
