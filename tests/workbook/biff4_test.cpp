// Workbooks saved as Excel 4.0 files: xlrd reads their values and formats, our reader reads
// them back, and the BIFF4 files of the corpus save and read as before. LibreOffice and
// Gnumeric read them too (tests/fixtures/encryption/other_readers.txt, made by its script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/workbook_files.h"
#include "engine/biff/record_bytes.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
namespace fs = std::filesystem;

// An xlrd dump without its version line, the one sheet's name left out: xlrd names the
// worksheet of a plain file "Sheet 1".
std::string CellsOnly(const std::string& dump) {
    std::string out;
    size_t start = dump.find('\n');
    while (start != std::string::npos && start + 1 < dump.size()) {
        const size_t end = dump.find('\n', start + 1);
        const std::string line = dump.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (line.rfind("sheet ", 0) != 0) out += line + "\n";
        start = end;
    }
    return out;
}

void KeepSave(const std::string& path, const std::string& name) {
    if (const char* keep = std::getenv("ORV2_KEEP_SAVES")) fs::copy_file(path, fs::path(keep) / name, fs::copy_options::overwrite_existing);
}

void FillFormattedSheet(TTabrix2& book) {
    TSheet& s = *book.Sheets()[0];
    s.SetCellAsInteger(0, 0, 42);
    s.SetCellAsInteger(1, 0, -70000);
    s.SetCellAsFloat(2, 0, 3.14159265358979);
    s.SetCellAsFloat(3, 0, 1e300);
    s.SetCellAsString(0, 1, u"Plain text");
    s.SetCellAsString(1, 1, u"\u00C0 bient\u00F4t \u20AC");  // characters of code page 1252
    s.SetCellAsString(2, 1, u"");
    s.SetCellAsBoolean(0, 2, 1);
    s.SetCellAsBoolean(1, 2, 0);
    s.SetErrorCell(2, 2, kErrDiv0, book.DefaultCellFormatIndex());
    s.SetCellAsDateTime(0, 3, 45000.5);
    for (int c = 0; c < 4; ++c) s.SetCellAsFloat(c, 4, c * 1.5);  // a run of numbers
    s.SetBlankCell(0, 5, book.DefaultCellFormatIndex());
    s.SetBlankCell(1, 5, book.DefaultCellFormatIndex());

    s.GetCell(2, 0)->SetNumberFormat(u"0.000");
    s.GetCell(0, 3)->SetNumberFormat(u"dd/mm/yyyy hh:mm");
    s.GetCell(0, 1)->SetFontStyle(StyleBit(xfsBold));
    s.GetCell(0, 1)->SetFontSize(14);
    s.GetCell(1, 1)->SetFontName(u"Courier New");
    s.GetCell(1, 1)->SetFontStyle(StyleBit(xfsItalic));
    s.GetCell(1, 4)->SetBorderTopStyle(TCellBorderStyle(2));
    s.GetCell(2, 4)->SetHorizAlignment(2);

    for (const std::vector<uint8_t>& colinfo : {std::vector<uint8_t>{0, 0, 0, 0, 0x88, 0x13, 15, 0, 2, 0, 0, 0},
                                                std::vector<uint8_t>{3, 0, 3, 0, 0xB0, 0x04, 15, 0, 2, 0, 0, 0}})
        s.Columns().SetRecCOLINFO(colinfo.data(), colinfo.size());  // 5000 and 1200
    const uint8_t row[16] = {1, 0, 0, 0, 4, 0, 0x58, 0x02, 0, 0, 0, 0, 0x40, 0x01, 0x0F, 0};  // row 2, 30 points
    s.Rows().SetRecROW(row, sizeof row, 15);
    s.PrintSettings().Header = u"&LLeft head&RRight";
    s.PrintSettings().Footer = u"Page &P";
    s.PrintSettings().SetPaperSize(TPaperSize(9));
    s.PrintSettings().MarginLeft = 1.25;
}

TEST(Biff4Save, XlrdReadsValuesAndFormatsAndOurReaderReadsItBack) {
    const std::string dir = FreshDir("biff4_save");
    const std::string path = dir + "/biff4_formatted.xls";
    TTabrix2 book;
    FillFormattedSheet(book);
    book.SetVersion(xvExcel40);
    testcommon::SaveBook(book, path);
    KeepSave(path, "biff4_formatted.xls");

    const std::string xlrd = XlrdDumps({path})[0];
    EXPECT_EQ(xlrd.rfind("biff 40\n", 0), 0u) << xlrd;
    EXPECT_EQ(FirstDifference(CellsOnly("biff\n" + EngineDump(book)), CellsOnly(xlrd)), "");

    const testcommon::XlrdBook styled = testcommon::ReadWithXlrd({path}, {.Styles = true, .Layout = true})[path];
    const struct {
        int row, col;
        const char *format, *font;
        int height;
        bool bold, italic;
    } cells[] = {{0, 2, "0.000", "Arial", 200, false, false},         {3, 0, "dd/mm/yyyy hh:mm", "Arial", 200, false, false},
                 {1, 0, "General", "Arial", 280, true, false},        {1, 1, "General", "Courier New", 200, false, true},
                 {0, 0, "General", "Arial", 200, false, false}};
    for (const auto& want : cells) {
        SCOPED_TRACE(std::to_string(want.row) + " " + std::to_string(want.col));
        const testcommon::XlrdCell* c = testcommon::FindCell(styled, 0, want.row, want.col);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Format, want.format);
        EXPECT_EQ(c->Style.FontName, want.font);
        EXPECT_EQ(c->Style.Height, want.height);
        EXPECT_EQ(c->Style.Bold, want.bold);
        EXPECT_EQ(c->Style.Italic, want.italic);
    }
    for (auto [col, width] : {std::pair{0, 5000}, std::pair{3, 1200}}) {
        const testcommon::XlrdColumn* c = testcommon::FindColumn(styled, 0, col);
        ASSERT_NE(c, nullptr) << col;
        EXPECT_EQ(c->Width, width) << col;
    }
    const testcommon::XlrdRow* row1 = testcommon::FindRow(styled, 0, 1);
    ASSERT_NE(row1, nullptr);
    EXPECT_EQ(row1->Height, 600);

    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, path), "");
    EXPECT_EQ(again.GetVersion(), xvExcel40);
    EXPECT_EQ(FirstDifference(CellsOnly("biff\n" + EngineDump(book)), CellsOnly("biff\n" + EngineDump(again))), "");
}

// The 1904 date system goes into a BIFF4 file and comes back from it.
TEST(Biff4Save, DateSystemIsKept) {
    const std::string dir = FreshDir("biff4_1904");
    const std::string path = dir + "/biff4_1904.xls";
    TTabrix2 book;
    book.GlobalStorage().EditDefault(0x0022)->SetWord(0, 1);
    book.Sheets()[0]->SetCellAsDateTime(0, 0, 1000.25);
    book.SetVersion(xvExcel40);
    testcommon::SaveBook(book, path);
    EXPECT_EQ(testcommon::ReadWithXlrd({path})[path].DateMode, 1);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, path), "");
    EXPECT_TRUE(again.Workbook().GetDate1904());
}

// The plain files of the corpus save again, BIFF2 and BIFF3 ones as BIFF4, and read in
// xlrd as before.
TEST(Biff4Save, CorpusPlainFilesSaveAsTheyRead) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("biff4_corpus");
    int saved = 0, older = 0;
    for (const std::string& f : CorpusXlsFiles()) {
        const std::vector<uint8_t> head = ReadFileBytes(f, uint64_t(1) << 31);
        if (head.size() < 2 || head[0] != 0x09 || (head[1] != 0x00 && head[1] != 0x02 && head[1] != 0x04)) continue;
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, f), "") << f;
        const std::string copy = dir + "/" + fs::path(f).filename().string();
        WriteFileBytes(copy, reinterpret_cast<const uint8_t*>("keep"), 4);
        if (head[1] != 0x04) ++older;
        testcommon::SaveBook(book, copy);
        const std::vector<std::string> dumps = XlrdDumps({f, copy});
        EXPECT_EQ(dumps[1].rfind("biff 40\n", 0), 0u) << dumps[1];
        EXPECT_EQ(FirstDifference(CellsOnly(dumps[0]), CellsOnly(dumps[1])), "") << f;
        ++saved;
    }
    EXPECT_GE(saved, 5);
    EXPECT_GE(older, 2);
}

}  // namespace
}  // namespace xls
