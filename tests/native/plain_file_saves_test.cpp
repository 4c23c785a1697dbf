// BIFF2 and BIFF3 workbooks opened and saved through the exports, as a host does: the file
// comes back as a BIFF4 one that xlrd reads with the same values, formats and columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "native/host_calls.h"
#include "platform/files.h"

namespace xls::hostcalls {
namespace {

namespace fs = std::filesystem;

// A format as xlrd reads it: number format, font, alignment and borders (the colours, which
// BIFF2 files do not have, are left out).
std::string FormatText(const std::string& numberFormat, const testcommon::XlrdStyle& s) {
    std::ostringstream out;
    out << numberFormat << " | " << s.FontName << " " << s.Height << " " << s.Weight << " " << s.Italic << " "
        << s.Underline << " | " << s.Horizontal << " " << s.Left << " " << s.Right << " " << s.Top << " " << s.Bottom;
    return out.str();
}

std::vector<std::string> LinesOf(const testcommon::XlrdBook& book) {
    std::vector<std::string> lines;
    for (const testcommon::XlrdCell& c : book.Cells)
        lines.push_back(std::to_string(c.Row) + " " + std::to_string(c.Col) + " " + testcommon::XlrdValueText(c) +
                        " | " + FormatText(c.Format, c.Style));
    for (const testcommon::XlrdColumn& c : book.Columns)
        lines.push_back("col " + std::to_string(c.Col) + " " + std::to_string(c.Width) + " " +
                        FormatText(c.Format, c.Style));
    return lines;
}

TEST(PlainFileSaves, Biff2AndBiff3FilesComeBackAsBiff4InXlrd) {
    ORV2_SKIP_WITHOUT_CORPUS();
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    if (!ReadsWorkbooks(lib)) GTEST_SKIP() << "this build of the engine reads no workbook files";
    const std::string fixtures = std::string(ORV2_FIXTURES) + "/old_versions/";
    const std::string corpus = testcommon::CorpusFile("sheetjs/");
    const std::vector<std::string> files = {
        fixtures + "sheetjs_biff2.xls", fixtures + "biff2_columns.xls", fixtures + "biff2_columns_attributes.xls",
        fixtures + "sheetjs_biff3.xls", corpus + "crlf_CRLFX5_2.XLS", corpus + "crlf_CRLFX5_3.XLS"};
    TempDir dir;
    std::vector<std::string> copies;
    for (const std::string& file : files) {
        const std::string copy = dir.Path() + "/" + fs::path(file).filename().string();
        fs::copy_file(file, copy);
        CapturedStderr err;
        ASSERT_EQ(lib.FileCall("FileOpen", copy), 0) << file << err.Text();
        ASSERT_EQ(lib.Call("FileSave"), 0) << file << err.Text();
        ASSERT_EQ(lib.Call("FileClose"), 0) << file << err.Text();
        const std::vector<uint8_t> head = ReadFileBytes(copy);
        EXPECT_TRUE(head.size() > 2 && head[0] == 0x09 && head[1] == 0x04) << file;  // a BIFF4 BOF
        copies.push_back(copy);
    }
    std::vector<std::string> all = files;
    all.insert(all.end(), copies.begin(), copies.end());
    std::map<std::string, testcommon::XlrdBook> read =
        testcommon::ReadWithXlrd(all, {.Styles = true, .Layout = true, .Encoding = "cp1252"});
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const testcommon::XlrdBook& before = read[files[i]];
        const testcommon::XlrdBook& after = read[copies[i]];
        ASSERT_TRUE(before.Read && after.Read) << after.Failure;
        EXPECT_EQ(after.Biff, 40);
        EXPECT_FALSE(before.Cells.empty());
        EXPECT_EQ(LinesOf(after), LinesOf(before));
    }
}

// A name added to a BIFF3 workbook through the export goes into its BIFF4 file as a NAME
// record of the file's layout, which Gnumeric reads (xlrd reads no names before BIFF5).
TEST(PlainFileSaves, NamesAddedToABiff3WorkbookReachGnumeric) {
    if (!testcommon::HasProgram("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    if (!ReadsWorkbooks(lib)) GTEST_SKIP() << "this build of the engine reads no workbook files";
    TempDir dir;
    const std::string copy = dir.Path() + "/named.xls";
    fs::copy_file(std::string(ORV2_FIXTURES) + "/old_versions/sheetjs_biff3.xls", copy);
    CapturedStderr err;
    ASSERT_EQ(lib.FileCall("FileOpen", copy), 0) << err.Text();
    Record name(210, 0);
    Library::PutText(name, 2, 6, "Corner", 6);
    Library::PutText(name, 106, 110, "Sheet1!$A$1:$B$2", 16);
    ASSERT_EQ(lib.Call("NamedRangeAdd", name), 0) << err.Text();
    ASSERT_EQ(lib.Call("FileSave"), 0) << err.Text();
    ASSERT_EQ(lib.Call("FileClose"), 0) << err.Text();
    const std::vector<uint8_t> head = ReadFileBytes(copy);
    EXPECT_TRUE(head.size() > 2 && head[0] == 0x09 && head[1] == 0x04);
    const std::string xml = testcommon::GnumericXml(copy);
    const size_t at = xml.find("<gnm:name>Corner</gnm:name>");
    ASSERT_NE(at, std::string::npos) << xml;
    EXPECT_EQ(xml.find("<gnm:value>$A$1:$B$2</gnm:value>", at), xml.find("<gnm:value>", at));
}

// NamedCellPosition gives the cell of a plain workbook's name, whether the file brought it or
// NamedRangeAdd added it, and follows inserted rows; a name the workbook lacks gives 0, 0, 0.
TEST(PlainFileSaves, NamedCellsOfPlainWorkbooksAreFound) {
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    if (!ReadsWorkbooks(lib)) GTEST_SKIP() << "this build of the engine reads no workbook files";
    struct Case {
        const char* fixture;
        const char* added;  // a definition NamedRangeAdd gives the name first, or nullptr
        const char* name;
        int32_t sheet, col, row;
    } cases[] = {
        {"plain_formulas_biff3.xls", nullptr, "Total", 1, 1, 1},
        {"plain_formulas_biff4.xls", nullptr, "TOTAL", 1, 1, 1},
        {"plain_formulas_biff4.xls", nullptr, "Nothing", 0, 0, 0},
        {"sheetjs_biff2.xls", "Sheet1!$C$4", "Corner", 1, 3, 4},
        {"sheetjs_biff3.xls", "Sheet1!B2:D9", "Block", 1, 2, 2},
        {"plain_formulas_biff4.xls", "Sheet1!$E$3", "Total", 1, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.name);
        TempDir dir;
        const std::string copy = dir.Path() + "/named.xls";
        fs::copy_file(std::string(ORV2_FIXTURES) + "/old_versions/" + c.fixture, copy);
        CapturedStderr err;
        ASSERT_EQ(lib.FileCall("FileOpen", copy), 0) << err.Text();
        if (c.added) {
            Record name(210, 0);
            Library::PutText(name, 2, 6, c.name, int32_t(std::string(c.name).size()));
            Library::PutText(name, 106, 110, c.added, int32_t(std::string(c.added).size()));
            ASSERT_EQ(lib.Call("NamedRangeAdd", name), 0) << err.Text();
        }
        Record position(274, 0);
        Library::PutInt32(position, 2, 9);
        Library::PutText(position, 14, 18, c.name, int32_t(std::string(c.name).size()));
        ASSERT_EQ(lib.Call("NamedCellPosition", position), 0) << err.Text();
        EXPECT_EQ(Library::GetInt32(position, 2), c.sheet);
        EXPECT_EQ(Library::GetInt32(position, 6), c.col);
        EXPECT_EQ(Library::GetInt32(position, 10), c.row);
        if (c.sheet > 0) {
            // Two rows inserted before the name's first row move it down by two.
            Record insert(14, 0);
            Library::PutInt32(insert, 2, 1);
            Library::PutInt32(insert, 6, c.row);
            Library::PutInt32(insert, 10, 2);
            ASSERT_EQ(lib.Call("InsertRows", insert), 0) << err.Text();
            ASSERT_EQ(lib.Call("NamedCellPosition", position), 0) << err.Text();
            EXPECT_EQ(Library::GetInt32(position, 6), c.col);
            EXPECT_EQ(Library::GetInt32(position, 10), c.row + 2);
        }
        ASSERT_EQ(lib.Call("FileClose"), 0) << err.Text();
    }
}

}  // namespace
}  // namespace xls::hostcalls
