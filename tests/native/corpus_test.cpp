// The corpus through the exports: every workbook that xlrd reads opens, and the values
// read by CellReadDouble, CellReadString32k and CellReadBoolean equal xlrd's; opened and
// saved through the exports, it reads the same in xlrd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/xlrd_cells.h"
#include "native/cells.h"
#include "native/host_calls.h"
#include "platform/codepage.h"

namespace xls::hostcalls {
namespace {

using testcommon::FindCell;
using testcommon::ReadWithXlrd;
using testcommon::XlrdBook;
using testcommon::XlrdCell;

namespace fs = std::filesystem;

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The text as the library hands it to a host whose code page is 1252.
std::string HostText(const std::string& utf8) {
    std::string ansi = WideToAnsi(Utf8ToWide(utf8), 1252);
    return ansi.substr(0, 32766);
}

// Compares every cell xlrd read with what the exports read from the open workbook.
// Differences of formula cells (the exports read a formula there) are listed apart, as
// they show the formula beside the cached result.
struct Comparison {
    std::vector<std::string> cells;
    std::vector<std::string> formulas;
};

Comparison Compare(const Cells& cells, const XlrdBook& book) {
    Comparison out;
    for (const XlrdCell& c : book.Cells) {
        std::ostringstream where;
        where << "sheet " << c.Sheet + 1 << " R" << c.Row + 1 << "C" << c.Col + 1 << " (" << c.Kind << "): ";
        int sheet = c.Sheet + 1, col = c.Col + 1, row = c.Row + 1;
        std::string difference;
        if (c.Kind == 'n' || c.Kind == 'd') {
            double v = 0;
            if (cells.ReadDouble(sheet, col, row, v) != 0 || !SameNumber(v, c.Number))
                difference = "CellReadDouble " + std::to_string(v) + ", xlrd " + std::to_string(c.Number);
        } else if (c.Kind == 's' || c.Kind == 'e') {
            std::string text;
            std::string expected = c.Kind == 's' ? HostText(c.Text) : c.Text;
            if (cells.ReadString32k(sheet, col, row, text) != 0 || text != expected)
                difference = "CellReadString32k '" + text + "', xlrd '" + expected + "'";
        } else if (c.Kind == 'b') {
            uint8_t b = 9;
            std::string text;
            // A formula's boolean result is no boolean cell: its text is the result.
            if (cells.ReadBoolean(sheet, col, row, b) == 0) {
                if (b != (c.Boolean ? 1 : 0)) difference = "CellReadBoolean " + std::to_string(b);
            } else if (cells.ReadString32k(sheet, col, row, text) != 0 || text != (c.Boolean ? "TRUE" : "FALSE")) {
                difference = "neither CellReadBoolean nor CellReadString32k: '" + text + "'";
            }
        }
        if (difference.empty()) continue;
        std::string formula;
        if (cells.ReadFormula32k(sheet, col, row, formula) == 0)
            out.formulas.push_back(where.str() + difference + " of formula " + formula);
        else
            out.cells.push_back(where.str() + difference);
    }
    return out;
}

class CorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new std::vector<std::string>(testcommon::CorpusXlsFiles());
        books_ = new std::map<std::string, XlrdBook>(ReadWithXlrd(*files_));
    }
    static void TearDownTestSuite() {
        delete files_;
        delete books_;
    }
    static std::vector<std::string>* files_;
    static std::map<std::string, XlrdBook>* books_;
};

std::vector<std::string>* CorpusTest::files_ = nullptr;
std::map<std::string, XlrdBook>* CorpusTest::books_ = nullptr;

TEST_F(CorpusTest, ValuesReadThroughTheExportsEqualXlrds) {
    ORV2_SKIP_WITHOUT_CORPUS();
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    if (!ReadsWorkbooks(lib)) GTEST_SKIP() << "this build of the engine reads no workbook files";
    lib.SetLanguage(1);
    Cells cells(lib);
    int compared = 0, cellsCompared = 0;
    std::vector<std::string> formulaNotes;
    for (const std::string& file : *files_) {
        const XlrdBook& book = (*books_)[file];
        if (!book.Read) continue;
        CapturedStderr err;
        if (lib.FileCall("FileOpen", file) != 0) {
            ADD_FAILURE() << file << ": xlrd reads it, FileOpen fails: " << err.Text();
            continue;
        }
        Comparison diffs = Compare(cells, book);
        EXPECT_EQ(lib.Call("FileClose"), 0);
        err.Text();
        ++compared;
        cellsCompared += int(book.Cells.size());
        for (size_t i = 0; i < diffs.cells.size() && i < 5; ++i) ADD_FAILURE() << file << ": " << diffs.cells[i];
        if (diffs.cells.size() > 5) ADD_FAILURE() << file << ": " << diffs.cells.size() << " differences in all";
        for (const std::string& d : diffs.formulas) formulaNotes.push_back(fs::path(file).filename().string() + ": " + d);
    }
    EXPECT_GT(compared, 90);
    std::cout << "compared " << cellsCompared << " cells of " << compared << " workbooks with xlrd; "
              << formulaNotes.size() << " cached formula results differ:\n";
    for (const std::string& note : formulaNotes) std::cout << "  " << note << "\n";
    EXPECT_TRUE(formulaNotes.empty()) << "cached formula results differ from xlrd's";
}

TEST_F(CorpusTest, WorkbooksSavedThroughTheExportsReadTheSameInXlrd) {
    ORV2_SKIP_WITHOUT_CORPUS();
    Library lib;
    ASSERT_TRUE(lib.Loaded());
    if (!ReadsWorkbooks(lib)) GTEST_SKIP() << "this build of the engine reads no workbook files";
    lib.SetLanguage(1);
    TempDir dir;
    std::map<std::string, std::string> saved;  // copy -> original
    int n = 0;
    for (const std::string& file : *files_) {
        if (!(*books_)[file].Read) continue;
        std::string copy = dir.Path() + "/" + std::to_string(++n) + ".xls";
        fs::copy_file(file, copy);
        CapturedStderr err;
        if (lib.FileCall("FileOpen", copy) != 0 || lib.Call("FileSave") != 0) {
            std::string why = err.Text();
            lib.Call("FileClose");
            ADD_FAILURE() << file << ": open and save failed: " << why;
            continue;
        }
        EXPECT_EQ(lib.Call("FileClose"), 0);
        saved[copy] = file;
    }
    std::vector<std::string> copies;
    for (const auto& [copy, original] : saved) copies.push_back(copy);
    std::map<std::string, XlrdBook> again = ReadWithXlrd(copies);
    for (const auto& [copy, original] : saved) {
        const XlrdBook& before = (*books_)[original];
        const XlrdBook& after = again[copy];
        if (!after.Read) {
            ADD_FAILURE() << original << ": xlrd cannot read it after saving";
            continue;
        }
        EXPECT_EQ(after.SheetNames, before.SheetNames) << original;
        EXPECT_EQ(after.DateMode, before.DateMode) << original;
        int shown = 0;
        if (after.Cells.size() != before.Cells.size())
            ADD_FAILURE() << original << ": " << before.Cells.size() << " cells before, " << after.Cells.size()
                          << " after";
        for (size_t i = 0; i < std::min(before.Cells.size(), after.Cells.size()) && shown < 5; ++i) {
            const XlrdCell& a = before.Cells[i];
            const XlrdCell& b = after.Cells[i];
            bool same = a.Sheet == b.Sheet && a.Row == b.Row && a.Col == b.Col && a.Kind == b.Kind &&
                        SameNumber(a.Number, b.Number) && a.Text == b.Text && a.Boolean == b.Boolean &&
                        a.DateFields == b.DateFields;
            if (!same) {
                ++shown;
                ADD_FAILURE() << original << ": sheet " << a.Sheet << " R" << a.Row + 1 << "C" << a.Col + 1 << " "
                              << a.Kind << " became sheet " << b.Sheet << " R" << b.Row + 1 << "C" << b.Col + 1 << " "
                              << b.Kind;
            }
        }
    }
    EXPECT_GT(saved.size(), 90u);
    std::cout << "saved " << saved.size() << " workbooks through the exports and read them with xlrd\n";
}

}  // namespace
}  // namespace xls::hostcalls
