// Row operations refused through both libraries, before anything changes. The last row of
// a sheet: an insert that would push a value or a formula past it is refused, one that
// pushes only empty or formatted rows goes on; a workbook of BIFF2 to BIFF5 takes no cell
// past its row 16384, by a write, a format, an insert or a copy, and xlrd opens what it
// saves. A CopyRow whose copies would cut a merged area or an array formula, or pass the
// last row, is refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "automation/stand_in.h"
#include "common/xlrd_cells.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/formula_value.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"

namespace xls::testing {
namespace {

namespace fs = std::filesystem;

const char* const kInsertFailed = "Error during changing rows in .XLS file. <InsertRows>\r\n\r\n";

// A new workbook whose A1 holds a text and whose last row, row 65536, holds in A65536 what
// the case names: a number, a formula (with its result, 2), a bold blank cell, or nothing.
void WriteLastRowBook(const std::string& path, const std::string& last) {
    TTabrix2 book;
    TSheet& sheet = *book.Sheets()[0];
    sheet.SetCellAsString(0, 0, u"top");
    if (last == "value") {
        sheet.SetCellAsFloat(0, 65535, 7);
    } else if (last == "formula") {
        sheet.SetCellAsFormula(0, 65535, "1+1");
        TFormulaValue two;
        FVSetFloat(two, 2);
        sheet.StoreFormulaResult(0, 65535, two);
    } else if (last == "format") {
        sheet.SetBlankCell(0, 65535, sheet.DefaultFormatOf(0, 65535));
        sheet.GetCell(0, 65535)->SetFontStyle(StyleBit(xfsBold));
    }
    book.Filename = Utf8ToWide(path);
    book.Write();
}

// An export's result and the message it showed ("" for none): ORV2EXCEL, linked in, shows
// its messages to the capture; ORV2XLS, loaded as a host loads it, writes its to standard
// error as "Error: TEXT".
struct Shown {
    int32_t Result;
    std::string Message;
};
Shown CallShowing(const HostExports& lib, bool linked, testcommon::MessageCapture& capture, const char* name,
                  Record record) {
    testcommon::CapturedStderr written;
    Shown shown{lib.Call(name, record), written.Text()};
    if (linked) {
        const std::vector<std::string> texts = capture.Utf8Texts();
        shown.Message = texts.empty() ? "" : texts[0];
        capture.Clear();
    } else if (shown.Message.rfind("Error: ", 0) == 0) {
        shown.Message = shown.Message.substr(7, shown.Message.size() - 8);
    }
    return shown;
}

// The cells of the first sheet as xlrd reads them: "row col value" (1-based).
std::vector<std::string> CellsOf(const testcommon::XlrdBook& book) {
    std::vector<std::string> lines;
    for (const testcommon::XlrdCell& c : book.Cells)
        if (c.Sheet == 0)
            lines.push_back(std::to_string(c.Row + 1) + " " + std::to_string(c.Col + 1) + " " +
                            testcommon::XlrdValueText(c));
    return lines;
}

// Every insert pushes row 65536 off the sheet: a number or formula there refuses it through
// both libraries, before anything changes, and the saved file keeps every cell; a bold blank
// cell there goes with its row, as the application lets it go. ORV2XLS refuses more rows
// than the sheet has room for (65535 before row 5, 1000 before row 65000); ORV2EXCEL inserts
// the rows up to 65536, and its refusal names the count asked for, not the rows that fit.
TEST_F(StandIn, AnInsertThatWouldPushAValueOffTheSheetIsRefused) {
    struct Case {
        int32_t row, count;
        const char* last;  // what A65536 holds
    };
    std::vector<Case> cases;
    for (int32_t row : {1, 5})
        for (int32_t count : {1, 65535})
            for (const char* last : {"value", "formula", "format", "nothing"}) cases.push_back({row, count, last});
    for (const char* last : {"value", "formula", "format", "nothing"}) cases.push_back({65000, 1000, last});
    struct Outcome {
        int32_t result;
        std::string message;
        std::string path;
    };
    std::map<std::string, Outcome> outcomes;
    std::vector<std::string> paths;
    auto key = [](const Case& c, const std::string& way) {
        return way + " " + std::to_string(c.row) + " " + std::to_string(c.count) + " " + c.last;
    };
    for (const Case& c : cases) {
        for (auto [way, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
            const std::string path = dir_ + "/" + key(c, way) + ".xls";
            WriteLastRowBook(path, c.last);
            ASSERT_EQ(FileCall(*lib, "FileOpen", path), 0);
            const Shown shown = CallShowing(*lib, lib == &excel_, messages_, "InsertRows",
                                            RecordBuilder(14).I32(2, 1).I32(6, c.row).I32(10, c.count).Done());
            const Outcome o{shown.Result, shown.Message, path};
            EXPECT_EQ(lib->Call("FileSave"), 0);
            EXPECT_EQ(lib->Call("FileClose"), 0);
            outcomes[key(c, way)] = o;
            paths.push_back(path);
        }
    }
    std::map<std::string, testcommon::XlrdBook> reports = testcommon::ReadWithXlrd(paths);
    for (const Case& c : cases) {
        for (const std::string way : {"xls", "excel"}) {
            SCOPED_TRACE(key(c, way));
            const Outcome& o = outcomes[key(c, way)];
            const bool content = std::string(c.last) == "value" || std::string(c.last) == "formula";
            const bool noRoom = way == "xls" && c.count > 65536 - c.row + 1;
            const std::string asked = "Can not insert " + std::to_string(c.count) + " rows before row " +
                                      std::to_string(c.row);
            std::vector<std::string> expected;
            if (noRoom) {
                EXPECT_EQ(o.message, kInsertFailed + asked);
            } else if (content) {
                EXPECT_EQ(o.message, kInsertFailed + (asked +
                                                      ": cell A65536 would be pushed past row 65536, the last row "
                                                      "of the sheet"));
            } else {
                EXPECT_EQ(o.message, "");
            }
            // Refused, the sheet is as it was; else the text moved with its row, if below.
            const bool refused = noRoom || content;
            EXPECT_EQ(o.result, refused ? 1 : 0);
            expected = {std::to_string(c.row == 1 && !refused ? 1 + c.count : 1) + " 1 s top"};
            if (content) expected.push_back(std::string("65536 1 n ") + (std::string(c.last) == "value" ? "7" : "2"));
            const testcommon::XlrdBook& report = reports[o.path];
            ASSERT_TRUE(report.Read) << report.Failure;
            EXPECT_EQ(CellsOf(report), expected);
        }
    }
}

// A plain BIFF2, BIFF3 or BIFF4 file (saved as BIFF4) or a BIFF5 workbook has 16,384 rows:
// a cell written, formatted, pushed or copied past row 16384 is refused with a message
// through both libraries, nothing changed; within it the same calls work, and xlrd opens
// the file saved.
TEST_F(StandIn, WorkbooksOfOlderVersionsTakeNoCellPastRow16384) {
    const std::string fixtures = std::string(ORV2_FIXTURES) + "/old_versions/";
    struct Call {
        const char* name;
        Record record;
        const char* xlsMessage;    // "" where the call works
        const char* excelMessage;  // where ORV2EXCEL's differs from ORV2XLS's
    };
    const char* const write = "Error during writing data in .XLS file. <CellWriteString256>\r\n\r\n";
    const std::string pastWrite = std::string(write) + "Cell A16385 lies past row 16384, the last row of a sheet of this "
                                                        "file version";
    const std::string pastFormat = "Error during writing font data in .XLS file. <FontColor>\r\n\r\nCell B16385 lies "
                                   "past row 16384, the last row of a sheet of this file version";
    const std::string pastInsert = kInsertFailed + std::string("Can not insert 1 rows before row 1: cell A16384 would be "
                                                               "pushed past row 16384, the last row of the sheet");
    const std::string pastCopy = "Error during copy data in .XLS file. <CopyCell>\r\n\r\nThe copy would reach row "
                                 "16385, past row 16384, the last row of a sheet of this file version";
    const std::string pastRowCopy = "Error during changing rows in .XLS file. <CopyRow>\r\n\r\n";
    const std::vector<Call> calls = {
        {"CellWriteString256", CellRecord(274, 1, 1, 16383).Text(14, 18, "edge").Done(), "", ""},
        // Row 16383 goes to 16384: within the sheet.
        {"InsertRows", RecordBuilder(14).I32(2, 1).I32(6, 16383).I32(10, 1).Done(), "", ""},
        {"CellWriteString256", CellRecord(274, 1, 1, 16385).Text(14, 18, "past").Done(), pastWrite.c_str(), ""},
        {"FontColor", CellRecord(26, 1, 2, 16385).I32(14, 255).Done(), pastFormat.c_str(), ""},
        {"InsertRows", RecordBuilder(14).I32(2, 1).I32(6, 1).I32(10, 1).Done(), pastInsert.c_str(), ""},
        {"CopyCell", RecordBuilder(26).I32(2, 1).I32(6, 1).I32(10, 16384).I32(14, 1).I32(18, 1).I32(22, 16385).Done(),
         pastCopy.c_str(), ""},
        {"CopyRow", RecordBuilder(14).I32(2, 1).I32(6, 16383).I32(10, 2).Done(),
         "2 copies of row 16383 would pass row 16384", "The copy would reach row 16385, past row 16384, the last row of "
                                                        "a sheet of this file version"},
        {"CopyCell", RecordBuilder(26).I32(2, 1).I32(6, 1).I32(10, 16384).I32(14, 1).I32(18, 2).I32(22, 16384).Done(), "",
         ""},
    };
    std::vector<std::string> paths;
    for (const char* version : {"biff2", "biff3", "biff4", "biff5"}) {
        for (auto [way, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
            SCOPED_TRACE(std::string(version) + " " + way);
            const std::string path = dir_ + "/" + version + " " + way + ".xls";
            fs::copy_file(fixtures + "sheetjs_" + version + ".xls", path, fs::copy_options::overwrite_existing);
            ASSERT_EQ(FileCall(*lib, "FileOpen", path), 0);
            for (const Call& c : calls) {
                SCOPED_TRACE(c.name);
                std::string expected = c.xlsMessage;
                if (*c.excelMessage && lib == &excel_) expected = c.excelMessage;
                if (std::string(c.name) == "CopyRow") expected = pastRowCopy + expected;
                const Shown shown = CallShowing(*lib, lib == &excel_, messages_, c.name, c.record);
                EXPECT_EQ(shown.Result, expected.empty() ? 0 : 1);
                EXPECT_EQ(shown.Message, expected);
            }
            EXPECT_EQ(lib->Call("FileSave"), 0);
            EXPECT_EQ(lib->Call("FileClose"), 0);
            paths.push_back(path);
        }
    }
    // Each save opens in xlrd, with the text at the last row and its copy beside it, and
    // nothing past it.
    std::map<std::string, testcommon::XlrdBook> reports = testcommon::ReadWithXlrd(paths);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const testcommon::XlrdBook& report = reports[path];
        ASSERT_TRUE(report.Read) << report.Failure;
        int lastRow = 0;
        for (const testcommon::XlrdCell& c : report.Cells) lastRow = std::max(lastRow, c.Row + 1);
        EXPECT_EQ(lastRow, 16384);
        for (int col : {0, 1}) {
            const testcommon::XlrdCell* edge = testcommon::FindCell(report, 0, 16383, col);
            ASSERT_NE(edge, nullptr);
            EXPECT_EQ(testcommon::XlrdValueText(*edge), "s edge");
        }
        EXPECT_EQ(testcommon::FindCell(report, 0, 16382, 0), nullptr);
    }
}

// A workbook for the CopyRow cases: A1 holds a text and A2:A12 the numbers 2 to 12; row 5,
// 30 points high, holds besides B5 =A5*2 (with its result) and C5 a text; and, by the case,
// a merged area or an array formula ({=A8:A9*2} over B8:B9, say), or numbers in the rows
// from 65530 on.
void WriteCopyRowBook(const std::string& path, const std::string& kind) {
    TTabrix2 book;
    TSheet& sheet = *book.Sheets()[0];
    std::vector<uint8_t> row;
    for (uint16_t w : {4, 0, 3, 600, 0, 0, 0, 15}) PutU16(row, w);
    sheet.Rows().SetRecROW(row.data(), row.size(), 15);
    sheet.SetCellAsString(0, 0, u"top");
    for (int r = 1; r < 12; ++r) sheet.SetCellAsFloat(0, r, r + 1);
    sheet.SetCellAsFormula(1, 4, "A5*2");
    TFormulaValue ten;
    FVSetFloat(ten, 10);
    sheet.StoreFormulaResult(1, 4, ten);
    sheet.SetCellAsString(2, 4, u"five");
    if (kind == "merged A4:I5") sheet.MergedCells().AddArea(0, 3, 8, 4);
    if (kind == "merged B5:C5") sheet.MergedCells().AddArea(1, 4, 2, 4);
    if (kind == "merged D8:E9") sheet.MergedCells().AddArea(3, 7, 4, 8);
    if (kind == "array B8:B9" || kind == "array B7:B8") {
        const uint8_t first = kind == "array B8:B9" ? 7 : 6;
        // The ARRAY record's data (range, options, tokens A8:A9*2) and each member's
        // pointer at the first cell.
        const uint8_t block[] = {first, 0, uint8_t(first + 1), 0, 1, 1, 0, 0, 0, 0, 0, 0, 13, 0,
                                 0x65, first, 0, uint8_t(first + 1), 0, 0, 0xC0, 0, 0xC0, 0x1E, 2, 0, 0x05};
        const uint8_t tokens[] = {0x01, first, 0, 1, 0};
        for (int r = first; r <= first + 1; ++r) {
            uint8_t result[8];
            const double value = 2.0 * (r + 1);
            std::memcpy(result, &value, sizeof result);
            sheet.SetArrayFormulaCell(1, r, r == first ? 0 : 1, int32_t(sizeof block), block, result, 5, 5, tokens, 15);
        }
    }
    if (kind == "last rows")
        for (int r = 65529; r < 65536; ++r) sheet.SetCellAsFloat(0, r, r + 1);
    book.Filename = Utf8ToWide(path);
    book.Write();
}

// What xlrd reads of the first sheet: its cells, the heights of its rows and its merged
// areas, a line each.
std::vector<std::string> SheetLines(const testcommon::XlrdBook& book) {
    std::vector<std::string> lines = CellsOf(book);
    for (const testcommon::XlrdRow& r : book.Rows)
        if (r.Sheet == 0) lines.push_back("row " + std::to_string(r.Row + 1) + " " + std::to_string(r.Height));
    for (const testcommon::XlrdMerged& m : book.Merged)
        if (m.Sheet == 0)
            lines.push_back("merged " + std::to_string(m.Row1 + 1) + ":" + std::to_string(m.Row2) + " " +
                            std::to_string(m.Col1 + 1) + ":" + std::to_string(m.Col2));
    return lines;
}

// CopyRow copies the row onto the rows below it through both libraries alike: ORV2EXCEL
// with one copy onto the block of rows, which the server fills with the row repeated. A
// call whose copies would cut a merged area (one the copied row belongs to, or one below)
// or an array formula, or pass the last row, is refused before the first copy: xlrd reads
// the saved sheet as the original. Calls that copy come out the same through both.
TEST_F(StandIn, ACopyRowEitherCopiesAlikeThroughBothLibrariesOrChangesNothing) {
    const std::string merged = "Can not change part of a merged cell";
    const std::string array = "Can not change part of an array formula";
    struct Case {
        const char* book;
        int32_t row, count;
        std::string xlsMessage;    // "" where the copies are made
        std::string excelMessage;  // where ORV2EXCEL's differs from ORV2XLS's
    };
    const std::vector<Case> cases = {
        {"plain", 5, 3, "", ""},
        {"merged B5:C5", 5, 3, "", ""},
        // Row 5 is copied with row 4, the rows its merged area covers: once it fits ...
        {"merged A4:I5", 5, 1, "", ""},
        // ... but the second copy would cut the first.
        {"merged A4:I5", 5, 3, merged, ""},
        {"merged D8:E9", 5, 3, merged, ""},
        {"merged D8:E9", 5, 2, "", ""},
        {"array B8:B9", 5, 3, array, ""},
        // The block of copies covers the whole array, which it replaces.
        {"array B8:B9", 5, 4, "", ""},
        {"array B7:B8", 5, 3, "", ""},
        {"last rows", 65530, 7, "7 copies of row 65530 would pass row 65536", "Row 65537 is outside 1 to 65536"},
        {"last rows", 65530, 6, "", ""},
    };
    const std::string failed = "Error during changing rows in .XLS file. <CopyRow>\r\n\r\n";
    auto pathOf = [&](size_t i, const std::string& way) { return dir_ + "/" + std::to_string(i) + " " + way + ".xls"; };
    std::vector<std::string> paths;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        paths.push_back(pathOf(i, "original"));
        WriteCopyRowBook(paths.back(), c.book);
        for (auto [way, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
            SCOPED_TRACE(std::string(c.book) + " " + std::to_string(c.count) + " " + way);
            paths.push_back(pathOf(i, way));
            WriteCopyRowBook(paths.back(), c.book);
            ASSERT_EQ(FileCall(*lib, "FileOpen", paths.back()), 0);
            const std::string expected = lib == &excel_ && !c.excelMessage.empty() ? c.excelMessage : c.xlsMessage;
            const Shown shown = CallShowing(*lib, lib == &excel_, messages_, "CopyRow",
                                            RecordBuilder(14).I32(2, 1).I32(6, c.row).I32(10, c.count).Done());
            EXPECT_EQ(shown.Result, expected.empty() ? 0 : 1);
            EXPECT_EQ(shown.Message, expected.empty() ? "" : failed + expected);
            EXPECT_EQ(lib->Call("FileSave"), 0);
            EXPECT_EQ(lib->Call("FileClose"), 0);
        }
    }
    std::map<std::string, testcommon::XlrdBook> reports = testcommon::ReadWithXlrd(paths, {.Layout = true});
    auto lines = [&](size_t i, const std::string& way) { return SheetLines(reports[pathOf(i, way)]); };
    // Column B below row 5 but for the copies' formulas: ORV2XLS saves a copied formula
    // without its result (the application computes it on opening), where the server
    // computes it.
    auto results = [](std::vector<std::string> l) {
        std::erase_if(l, [](const std::string& line) {
            return std::atoi(line.c_str()) > 5 && line.find(" 2 n ") != std::string::npos;
        });
        return l;
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.book) + " " + std::to_string(c.count));
        for (const std::string way : {"original", "xls", "excel"})
            ASSERT_TRUE(reports[pathOf(i, way)].Read) << way << " " << reports[pathOf(i, way)].Failure;
        const std::vector<std::string> original = lines(i, "original"), xls = lines(i, "xls");
        if (!c.xlsMessage.empty()) {
            EXPECT_EQ(xls, original);
            EXPECT_EQ(lines(i, "excel"), original);
        } else {
            EXPECT_NE(xls, original);
            EXPECT_EQ(results(lines(i, "excel")), results(xls));
        }
    }
    // The copies of row 5: its cells, its height and its merged area, its formula moved
    // with it (=A6*2 is 10); an array the copies covered is gone; the rows a merged area of
    // the row covers go together.
    auto has = [](const std::vector<std::string>& l, const std::string& line) {
        return std::find(l.begin(), l.end(), line) != l.end();
    };
    for (int r = 6; r <= 8; ++r) {
        const std::string n = std::to_string(r);
        EXPECT_TRUE(has(lines(0, "xls"), n + " 1 n 5")) << n;
        EXPECT_TRUE(has(lines(0, "excel"), n + " 2 n 10")) << n;
        EXPECT_TRUE(has(lines(0, "xls"), n + " 3 s five")) << n;
        EXPECT_TRUE(has(lines(0, "xls"), "row " + n + " 600")) << n;
        EXPECT_TRUE(has(lines(1, "xls"), "merged " + n + ":" + n + " 2:3")) << n;
        EXPECT_TRUE(has(lines(8, "excel"), n + " 2 n 10")) << n;
    }
    EXPECT_EQ(results(lines(2, "xls")),
              (std::vector<std::string>{"1 1 s top", "2 1 n 2", "3 1 n 3", "4 1 n 4", "5 1 n 5", "5 2 n 10",
                                        "5 3 s five", "6 1 n 4", "7 1 n 5", "7 3 s five", "8 1 n 8", "9 1 n 9",
                                        "10 1 n 10", "11 1 n 11", "12 1 n 12", "row 5 600", "row 7 600",
                                        "merged 4:5 1:9", "merged 6:7 1:9"}));
}

}  // namespace
}  // namespace xls::testing
