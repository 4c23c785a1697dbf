// Error cells and cached error results of a code that names none of the seven errors (a
// damaged file's, or a writer's that knows more): they open, read as "#???", and every save
// writes the code back as it came, so that other readers read the same from the copy as
// from the original. The calculation of a formula over one keeps the result the file holds.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/record_builder.h"
#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/biff/xls_utils.h"
#include "engine/model/sheet.h"
#include "engine/workbook/book_calculation.h"
#include "engine/workbook/tabrix.h"
#include "platform/files.h"

namespace xls {
namespace {

using namespace testcommon;

constexpr uint8_t kUnknown = 0x55;  // no error's code

// The record layouts of the versions: BOF id, cell head (row, column, XF or BIFF2's three
// attribute bytes), FORMULA id and the field between its result and its tokens.
struct Layout {
    const char* name;
    uint16_t bof;  // 0 for BIFF8 in a compound file, 0x0809 for BIFF5
    bool biff2;
};

// A plain file has no XF records: its cells name the first format.
Bytes Head(const Layout& l, uint16_t row, uint16_t col) {
    const bool compound = l.bof == 0 || l.bof == 0x0809;
    return l.biff2 ? Cat(Words({row, col}), {0, 0, 0}) : Words({row, col, uint16_t(compound ? 15 : 0)});
}

// BOOLERR of an error code.
Rec ErrorCell(const Layout& l, uint16_t row, uint16_t col, uint8_t code) {
    return {uint16_t(l.biff2 ? 0x0005 : 0x0205), Cat(Head(l, row, col), {code, 1})};
}

// FORMULA of the tokens with a cached error result, or a number when code is 0xFFFF.
Rec FormulaCell(const Layout& l, uint16_t row, uint16_t col, const Bytes& tokens, int code, double number = 0) {
    const Bytes result = code < 0 ? Double(number) : Special(2, uint8_t(code));
    if (l.bof == 0 || l.bof == 0x0809)  // BIFF5 and BIFF8: options, 4 reserved bytes, token count
        return {0x0006, Cat(Cat(Cat(Head(l, row, col), result), Words({0, 0, 0, uint16_t(tokens.size())})), tokens)};
    if (l.biff2) return {0x0006, Cat(Cat(Cat(Head(l, row, col), result), {0, uint8_t(tokens.size())}), tokens)};
    return {uint16_t(l.bof == 0x0209 ? 0x0206 : 0x0406), Cat(Cat(Cat(Head(l, row, col), result), Words({0, uint16_t(tokens.size())})), tokens)};
}

// A1 = an error of no known code, B1 = #DIV/0!, C1 = A1 (cached as read: the unknown code),
// D1 = A1+1 (cached: 5), E1 = the error constant of no known code (cached: that code).
Bytes Book(const Layout& l) {
    const bool biff8 = l.bof == 0;
    const Bytes a1 = biff8 ? Bytes{0x44, 0, 0, 0, 0} : Bytes{0x44, 0, 0, 0};  // $A$1
    std::vector<Rec> cells = {ErrorCell(l, 0, 0, kUnknown), ErrorCell(l, 0, 1, kErrDiv0),
                              FormulaCell(l, 0, 2, a1, kUnknown), FormulaCell(l, 0, 3, Cat(a1, {0x1E, 1, 0, 0x03}), -1, 5)};
    if (l.bof != 0x0009 && l.bof != 0x0209) cells.push_back(FormulaCell(l, 0, 4, {0x1C, kUnknown}, kUnknown));
    if (biff8 || l.bof == 0x0809) {
        // A BIFF8 workbook of one sheet, or SheetJS's BIFF5 one, the cells at the end of its
        // first sheet; the BOUNDSHEET records name their sheets' offsets, as xlrd needs them.
        std::vector<std::vector<Rec>> parts;
        if (biff8) {
            cells.push_back(Window2(0x06B6, 0, 0));
            parts = Substreams(Records(OneSheet(cells)));
        } else {
            const std::string text = ReadFileText(std::string(ORV2_FIXTURES) + "/writers/sheetjs_biff5.xls");
            parts = Substreams(Records(Bytes(text.begin(), text.end()), u"Book"));
            parts[1].insert(parts[1].end() - 1, cells.begin(), cells.end());
        }
        const std::vector<Rec> globals = parts.front();
        parts.erase(parts.begin());
        std::vector<size_t> order(parts.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        return Compound(Arranged(globals, parts, order), biff8 ? u"Workbook" : u"Book");
    }
    std::vector<Rec> recs = {{l.bof, l.biff2 ? Words({2, 0x10}) : Words({0, 0x10, 0})}};
    recs.insert(recs.end(), cells.begin(), cells.end());
    recs.push_back(Eof());
    return Stream(recs);
}

const Layout kLayouts[] = {
    {"biff8", 0, false}, {"biff5", 0x0809, false}, {"biff4", 0x0409, false}, {"biff3", 0x0209, false}, {"biff2", 0x0009, true},
};

// The error codes of the BOOLERR records and of the FORMULA records' error results of a
// saved file, in record order (BIFF5 and BIFF8 in a compound file, the older ones plain).
std::vector<int> ErrorCodes(const std::string& path, bool compound, bool biff5) {
    const std::string text = ReadFileText(path);
    const Bytes bytes(text.begin(), text.end());
    const std::vector<Rec> recs = compound ? Records(bytes, biff5 ? u"Book" : u"Workbook") : StreamRecords(bytes);
    std::vector<int> codes;
    for (const Rec& r : recs) {
        if (r.data.size() < 8 || r.data[0] != 0 || r.data[1] != 0) continue;  // the first row's
        if (r.id == 0x0205 && r.data[7] == 1) codes.push_back(r.data[6]);
        if ((r.id & 0xFF) == 0x06 && r.data.size() >= 14 && r.data[6] == 2 && r.data[12] == 0xFF) codes.push_back(r.data[8]);
    }
    return codes;
}

// What xlrd reads of the first row: one "<kind> <value>" a cell.
std::vector<std::string> XlrdRow(const XlrdBook& book) {
    std::vector<std::string> values;
    for (const XlrdCell& c : book.Cells) values.push_back(XlrdValueText(c));
    return values;
}

// The layout's workbook written to dir and opened into book: the reader's message, "" when
// it opened. original is the file's path.
std::string OpenLayout(const std::string& dir, const Layout& l, TTabrix2& book, std::string& original) {
    const Bytes bytes = Book(l);
    original = dir + "/" + l.name + ".xls";
    WriteFileBytes(original, bytes.data(), bytes.size());
    return ReadBookFile(book, original);
}

// Each layout's workbook written to dir, opened, computed as the stand-in computes it before
// a save, and saved beside it: the original and the copy, in pairs.
std::vector<std::string> SavedPairs(const std::string& dir) {
    std::vector<std::string> files;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        TTabrix2 book;
        std::string original;
        EXPECT_EQ(OpenLayout(dir, l, book, original), "");
        TBookCalculation(book).StoreResults();
        const std::string copy = dir + "/" + l.name + "_copy.xls";
        EXPECT_EQ(WriteBookFile(book, copy), "");
        files.push_back(original);
        files.push_back(copy);
    }
    return files;
}

// The cells Gnumeric reads: each cell element up to its end.
std::vector<std::string> GnumericCells(const std::string& path) {
    const std::string xml = GnumericXml(path);
    std::vector<std::string> cells;
    for (size_t at = xml.find("<gnm:Cell "); at != std::string::npos; at = xml.find("<gnm:Cell ", at + 1))
        cells.push_back(xml.substr(at, xml.find("</gnm:Cell>", at) - at));
    return cells;
}

TEST(ErrorCodes, CodesThatNameNoErrorOpenAndAreSavedAsTheyCame) {
    const std::string dir = FreshDir("error_codes");
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        TTabrix2 book;
        std::string original;
        ASSERT_EQ(OpenLayout(dir, l, book, original), "");
        TSheet& sheet = *book.Sheets().GetItem(0);
        EXPECT_EQ(sheet.GetCellAsString(0, 0), u"#???");
        EXPECT_EQ(sheet.GetCellAsString(1, 0), u"#DIV/0!");
        EXPECT_EQ(sheet.GetCellAsString(2, 0), u"#???");
        const bool constant = l.bof != 0x0009 && l.bof != 0x0209;
        if (constant) {
            EXPECT_EQ(sheet.GetCellAsFormula(4, 0), "#???");
        }
        TFormulaValue value;
        sheet.GetCellValue(0, 0, value);
        EXPECT_EQ(value.Kind, fvkError);
        EXPECT_EQ(value.Flag, 0);
        // The formulas computed as the stand-in computes them before a save: over the
        // unknown error they keep the results the file holds, never one made up.
        TBookCalculation(book).StoreResults();
        EXPECT_EQ(sheet.ErrorCodeAt(2, 0), kUnknown);
        EXPECT_EQ(sheet.GetCellAsFloat(3, 0), 5.0);
        if (constant) {
            EXPECT_EQ(sheet.ErrorCodeAt(4, 0), kUnknown);
        }
        const std::string copy = dir + "/" + l.name + "_copy.xls";
        ASSERT_EQ(WriteBookFile(book, copy), "");
        std::vector<int> codes = {kUnknown, kErrDiv0, kUnknown};
        if (constant) codes.push_back(kUnknown);
        EXPECT_EQ(ErrorCodes(copy, l.bof == 0 || l.bof == 0x0809, l.bof == 0x0809), codes);
    }
}

// xlrd and Gnumeric read the same cells from each copy as from its original: the unknown
// code as it stands (xlrd), "#UNKNOWN!" (Gnumeric); POI refuses both BIFF8 files alike.
TEST(ErrorCodes, OtherReadersReadTheSameFromTheCopy) {
    const std::vector<std::string> files = SavedPairs(FreshDir("error_codes_readers"));
    std::map<std::string, XlrdBook> read = ReadWithXlrd(files);
    for (size_t i = 0; i < files.size(); i += 2) {
        SCOPED_TRACE(files[i]);
        ASSERT_TRUE(read[files[i]].Read) << read[files[i]].Failure;
        ASSERT_TRUE(read[files[i + 1]].Read) << read[files[i + 1]].Failure;
        const std::vector<std::string> cells = XlrdRow(read[files[i]]);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells[0], "e 85");
        EXPECT_EQ(XlrdRow(read[files[i + 1]]), cells);
        if (!HasProgram("ssconvert")) continue;
        const std::vector<std::string> gnumeric = GnumericCells(files[i]);
        ASSERT_FALSE(gnumeric.empty());
        EXPECT_NE(gnumeric[0].find("#UNKNOWN!"), std::string::npos) << gnumeric[0];
        EXPECT_EQ(GnumericCells(files[i + 1]), gnumeric);
    }
    // POI knows the seven errors alone: it refuses the original and the copy with the same words.
    std::istringstream poi(PoiCells({files[0], files[1]}));
    std::vector<std::string> lines;
    for (std::string line; std::getline(poi, line);)
        if (line.rfind("== ", 0) != 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"sheet Data", "error java.lang.IllegalArgumentException: Unknown error type: 85",
                                               "sheet Data", "error java.lang.IllegalArgumentException: Unknown error type: 85"}));
}

}  // namespace
}  // namespace xls
