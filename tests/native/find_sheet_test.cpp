// FindSheet through the exports on workbooks of every version: the number it gives is the
// one the cell calls take, sheets counted in their order and chart sheets not, so the cell
// call after it reads what xlrd reads of that sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/xlrd_cells.h"
#include "native/host_calls.h"

namespace xls {
namespace {

using hostcalls::Library;
using hostcalls::Record;
using testcommon::XlrdBook;

int32_t FindSheetNumber(const Library& lib, const std::string& name) {
    Record r(266, 0);
    Library::PutText(r, 6, 10, name, int32_t(name.size()));
    EXPECT_EQ(lib.Call("FindSheet", r), 0) << name;
    return Library::GetInt32(r, 2);
}

// The cell's text as CellReadString256 gives it, or "(failed)".
std::string CellText(const Library& lib, int32_t sheet, int32_t col, int32_t row) {
    Record r = Library::CellRecord(274, sheet, col, row);
    if (lib.Call("CellReadString256", r) != 0) return "(failed)";
    return Library::GetText(r, 14, 18);
}

TEST(FindSheet, GivesTheNumberOfTheCellCallsInEveryVersion) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string old = std::string(ORV2_FIXTURES) + "/old_versions/";
    const std::string corpus = testcommon::CorpusDir() + "/";
    struct Case {
        std::string file;
        int biff;  // 21 to 80
        std::vector<std::string> charts;  // chart sheets: FindSheet finds no worksheet of theirs
    } cases[] = {
        {old + "sheetjs_biff2.xls", 21, {}},
        {old + "plain_formulas_biff2.xls", 21, {}},
        {old + "sheetjs_biff3.xls", 30, {}},
        {corpus + "sheetjs/crlf_CRLFX5_3.XLS", 30, {}},
        {corpus + "sheetjs/crlf_CRLFX5_4.XLS", 40, {}},
        {corpus + "xlrd/biff4_no_format_no_window2.xls", 40, {}},
        {old + "gnumeric_biff5.xls", 50, {}},
        {old + "gnumeric_chart_sheet_biff5.xls", 50, {"Plot"}},
        {old + "chart_only_biff5.xls", 50, {"Plot"}},
        {std::string(ORV2_FIXTURES) + "/charts/chart_sheet_between.xls", 80, {"Plot"}},
        {corpus + "sheetjs/BlankSheetTypes.xls", 80, {}},
    };
    std::vector<std::string> files;
    for (const Case& c : cases) files.push_back(c.file);
    testcommon::XlrdOptions options;
    options.Encoding = "cp1252";
    const auto books = testcommon::ReadWithXlrd(files, options);
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    lib.SetLanguage(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const XlrdBook& xlrd = books.at(c.file);
        ASSERT_TRUE(xlrd.Read) << xlrd.Failure;
        testcommon::CapturedStderr err;
        ASSERT_EQ(lib.FileCall("FileOpen", c.file), 0) << err.Text();
        int32_t previous = 0;
        for (size_t s = 0; s < xlrd.SheetNames.size(); ++s) {
            // A plain file's one sheet is "Sheet1" (xlrd makes "Sheet 1").
            const std::string name = c.biff < 50 ? "Sheet1" : xlrd.SheetNames[s];
            // xlrd lists the worksheets; the host's numbers count macro sheets too.
            const int32_t number = FindSheetNumber(lib, name);
            EXPECT_GT(number, previous) << name;
            previous = number;
            for (const testcommon::XlrdCell& cell : xlrd.Cells)
                if (cell.Sheet == int(s) && (cell.Kind == 's' || cell.Kind == 'n')) {
                    std::string want = cell.Text;
                    if (cell.Kind == 'n') {
                        Record r = Library::CellRecord(22, number, cell.Col + 1, cell.Row + 1);
                        ASSERT_EQ(lib.Call("CellReadDouble", r), 0) << name;
                        EXPECT_EQ(Library::GetDouble(r, 14), cell.Number) << name;
                    } else {
                        EXPECT_EQ(CellText(lib, number, cell.Col + 1, cell.Row + 1), want) << name;
                    }
                    break;
                }
        }
        for (const std::string& chart : c.charts) EXPECT_EQ(FindSheetNumber(lib, chart), 0) << chart;
        EXPECT_EQ(lib.Call("FileClose"), 0);
        err.Text();
    }
}

// A BIFF5 workbook of a chart sheet alone opens and saves through the exports with its
// chart sheet, which Gnumeric reads from the saved file.
TEST(FindSheet, AWorkbookOfAChartSheetAloneSavesIt) {
    hostcalls::TempDir dir;
    const std::string copy = dir.Path() + "/chart_only.xls";
    std::filesystem::copy_file(std::string(ORV2_FIXTURES) + "/old_versions/chart_only_biff5.xls", copy);
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    testcommon::CapturedStderr err;
    ASSERT_EQ(lib.FileCall("FileOpen", copy), 0) << err.Text();
    EXPECT_EQ(FindSheetNumber(lib, "Plot"), 0);
    EXPECT_EQ(lib.Call("FileSave"), 0) << err.Text();
    EXPECT_EQ(lib.Call("FileClose"), 0);
    const std::string xml = testcommon::GnumericXml(copy);
    EXPECT_NE(xml.find("gnm:SheetType=\"object\" gnm:Cols=\"256\" gnm:Rows=\"16384\">Plot<"), std::string::npos);
    EXPECT_NE(xml.find("GogBarColPlot"), std::string::npos);
}

}  // namespace
}  // namespace xls
