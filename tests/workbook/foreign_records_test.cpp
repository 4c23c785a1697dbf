// Records as other writers put them: overlapping shared formulas, data tables, BIFF8
// streams under the BIFF5 name, long formula texts, workbook records inside a worksheet,
// cells described twice, cached booleans, rich text before BIFF8 and short FORMAT
// records. Each workbook is read, saved, and the copy read by xlrd (values and formats).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/biff/record_bytes.h"
#include "engine/biff/stream.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/cfb/compound_file.h"
#include "common/record_builder.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

// ptgExp naming the first cell of a shared formula or an array.
Bytes Exp(uint16_t row, uint16_t col) { return Cat({0x01}, Words({row, col})); }

// A cell format of BIFF8 with the given number format.
Rec Xf(uint16_t format) { return {0x00E0, Cat(Words({0, format, 0x0001}), Bytes(14, 0))}; }

// A number as Python writes it: the shortest digits that read back, in fixed notation from
// 1e-4 up to 1e16 (with ".0" when whole), else as "1.5e+16".
std::string PythonFloat(double v) {
    char buffer[40];
    const std::string s(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific).ptr);
    const size_t e = s.find('e');
    const int exponent = std::stoi(s.substr(e + 1));
    const std::string sign = s[0] == '-' ? "-" : "";
    std::string digits = s.substr(sign.size(), e - sign.size());
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    if (exponent < -4 || exponent >= 16) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return sign + digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + tail;
    }
    if (exponent < 0) return sign + "0." + std::string(size_t(-exponent - 1), '0') + digits;
    if (digits.size() <= size_t(exponent) + 1) return sign + digits + std::string(exponent + 1 - digits.size(), '0') + ".0";
    return sign + digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
}

// Saves the book (in its version) and returns what xlrd reads from the copy with the cell
// formats: "<sheet> <row> <col> <kind> <value> | <number format>" for every cell that is not
// empty, a rich text's followed by "runs (<position>, <bold>) ...", or "error <message>".
std::string SavedAsXlrdSees(TTabrix2& book, const std::string& name, std::string* path = nullptr) {
    const std::string file = FreshDir("foreign_" + name) + "/" + name + ".xls";
    testcommon::SaveBook(book, file);
    if (path) *path = file;
    const testcommon::XlrdBook read = testcommon::ReadWithXlrd({file}, {.Formats = true})[file];
    if (!read.Read) return "error " + read.Failure + "\n";
    std::string out;
    for (const testcommon::XlrdCell& c : read.Cells) {
        std::string kind, value;
        switch (c.Kind) {
            case 'n': kind = "number", value = PythonFloat(c.Number); break;
            case 'd': kind = "date", value = PythonFloat(c.Number); break;
            case 's': kind = "text", value = c.Text; break;
            case 'b': kind = "bool", value = c.Boolean ? "1" : "0"; break;
            case 'e': kind = "error", value = std::to_string(c.Error); break;
            default: kind = "blank"; break;
        }
        out += std::to_string(c.Sheet) + " " + std::to_string(c.Row) + " " + std::to_string(c.Col) + " " + kind + " " +
               value + " | " + c.Format + "\n";
        if (c.Runs.empty()) continue;
        out += "runs";
        for (const auto& [position, bold] : c.Runs) out += " (" + std::to_string(position) + ", " + std::to_string(bold) + ")";
        out += "\n";
    }
    return out;
}

void ExpectLines(const std::string& out, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

std::vector<Rec> SheetRecords(const Bytes& file, const char16_t* stream = u"Workbook") {
    std::vector<Rec> all = Records(file, stream), sheet;
    int bofs = 0;
    for (const Rec& r : all) {
        if (r.id == 0x0809) ++bofs;
        if (bofs == 2) sheet.push_back(r);
    }
    return sheet;
}

Bytes Saved(TTabrix2& book) {
    TMemoryStream target;
    book.WriteToStream(&target);
    return target.Bytes();
}

// Gnumeric's recalculated values of the first sheet as CSV lines; "" without ssconvert.
std::string GnumericRecalc(const std::string& path) {
    if (!testcommon::HasProgram("ssconvert")) return "";
    testcommon::RunOracle({"ssconvert", "--recalc", "-S", path, path + ".%n.csv"}, nullptr, testcommon::Stderr::Dropped);
    return ReadFileText(path + ".0.csv");
}

// Two shared formulas whose ranges overlap: B1:B3 computes A+1, B2:B3 computes A*10.
// B3 names B2 as its anchor, so it takes the second one.
TEST(ForeignRecords, SharedFormulaIsPickedByTheAnchorItsCellNames) {
    const Bytes plusOne = {0x2C, 0, 0, 0xFF, 0xC0, 0x1E, 1, 0, 0x03};    // A(row)+1
    const Bytes timesTen = {0x2C, 0, 0, 0xFF, 0xC0, 0x1E, 10, 0, 0x05};  // A(row)*10
    const Rec shared1 = {0x00BC, Cat(Cat(Words({0, 2}), {1, 1, 0, 3}), Cat(Words({uint16_t(plusOne.size())}), plusOne))};
    const Rec shared2 = {0x00BC, Cat(Cat(Words({1, 2}), {1, 1, 0, 2}), Cat(Words({uint16_t(timesTen.size())}), timesTen))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Number(0, 0, 1), Number(1, 0, 2), Number(2, 0, 3),
                                        Formula(0, 1, 15, Double(2), 0x0008, Exp(0, 1)), shared1,
                                        Formula(1, 1, 15, Double(20), 0x0008, Exp(1, 1)), shared2,
                                        Formula(2, 1, 15, Double(30), 0x0008, Exp(1, 1))})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFormula(1, 0), "A1+1");
    EXPECT_EQ(sheet.GetCellAsFormula(1, 1), "A2*10");
    EXPECT_EQ(sheet.GetCellAsFormula(1, 2), "A3*10");

    std::string path;
    ExpectLines(SavedAsXlrdSees(book, "shared", &path), {"0 2 1 number 30.0 | General"});
    // Gnumeric computes the formulas of the copy anew.
    const std::string csv = GnumericRecalc(path);
    if (csv.empty()) GTEST_SKIP() << "ssconvert is not installed";
    EXPECT_EQ(csv, "1,2\n2,20\n3,30\n");
}

// A data table's first cell: its FORMULA (ptgTbl) is followed by the TABLE record.
TEST(ForeignRecords, DataTableCellKeepsItsResultAndItsTableRecord) {
    const Bytes table = Cat(Words({2, 3, 0x0201, 0x0000, 0, 0, 0, 0}), {});  // rows 2-3, columns 1-2
    const Rec tableRec = {0x0236, table};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Number(0, 0, 5), Formula(2, 1, 15, Double(7.5), 0, Cat({0x02}, Words({2, 1}))),
                                        tableRec, Formula(2, 2, 15, Double(8.5), 0, Cat({0x02}, Words({2, 1}))),
                                        Number(3, 0, 9)})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFloat(1, 2), 7.5);
    EXPECT_EQ(sheet.GetCellAsFloat(2, 2), 8.5);

    const std::vector<Rec> recs = SheetRecords(Saved(book));
    size_t formula = recs.size();
    for (size_t i = 0; i < recs.size(); ++i)
        if (recs[i].id == 0x0006 && GetU16(recs[i].data.data()) == 2 && GetU16(recs[i].data.data() + 2) == 1) formula = i;
    ASSERT_LT(formula + 1, recs.size());
    EXPECT_EQ(recs[formula + 1].id, 0x0236);
    EXPECT_EQ(recs[formula + 1].data, table);
    int tables = 0;
    for (const Rec& r : recs) tables += r.id == 0x0236;
    EXPECT_EQ(tables, 1);
    ExpectLines(SavedAsXlrdSees(book, "table"), {"0 2 1 number 7.5 | General", "0 2 2 number 8.5 | General"});
}

// Some writers put a BIFF8 workbook stream under the name "Book": the BOF tells.
TEST(ForeignRecords, VersionComesFromTheBofNotTheStreamName) {
    std::vector<Rec> recs = Formats();
    recs.insert(recs.begin(), Bof(5));
    for (const Rec& r : {Boundsheet("Zahlen", 0), Eof(), Bof(0x10), Number(0, 0, 4.25), Eof()}) recs.push_back(r);
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, Compound(Stream(recs), u"Book")), "");
    EXPECT_EQ(book.GetVersion(), xvExcel97);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetName(), u"Zahlen");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 0), 4.25);
    ExpectLines(SavedAsXlrdSees(book, "book_stream"), {"0 0 0 number 4.25 | General"});
}

// A formula text longer than its STRING record goes on in CONTINUE records, each with its
// own option byte (here 8-bit, then UTF-16).
TEST(ForeignRecords, FormulaTextGoesOnInContinueRecords) {
    const Bytes tokens = {0x17, 1, 0, 'x'};  // ="x" stands for any formula with a text result
    Bytes wide = {1};
    for (char16_t c : std::u16string(u"ef\u0107hij")) PutU16(wide, uint16_t(c));
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Formula(0, 0, 15, Special(0, 0), 0, tokens),
                                        {0x0207, Cat(Words({10}), {0, 'a', 'b', 'c', 'd'})},
                                        {0x003C, wide},
                                        Number(1, 0, 1)})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsString(0, 0), u"abcdef\u0107hij");
    EXPECT_EQ(sheet.GetCellAsFloat(0, 1), 1.0);
    ExpectLines(SavedAsXlrdSees(book, "string_continue"),
                {"0 0 0 text abcdef\xC4\x87hij | General", "0 1 0 number 1.0 | General"});
}

// xlwt puts WINDOWPROTECT (a workbook record) into every worksheet: it is kept in its place.
TEST(ForeignRecords, WorkbookRecordInsideAWorksheetIsKeptRaw) {
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, std::string(ORV2_FIXTURES) + "/cell_records/xlwt_one_cell.xls"), "");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 0), 42.5);
    ExpectLines(SavedAsXlrdSees(book, "xlwt"), {"0 0 0 number 42.5 | General"});

    TTabrix2 built;
    ASSERT_EQ(ReadBytes(built, OneSheet({{0x0019, Words({1})}, {0x0063, Words({0})}, Number(0, 0, 1)})), "");
    const std::vector<Rec> recs = SheetRecords(Saved(built));
    size_t windowProtect = recs.size(), objProtect = recs.size();
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].id == 0x0019) windowProtect = i;
        if (recs[i].id == 0x0063) objProtect = i;
    }
    ASSERT_LT(windowProtect, recs.size());
    EXPECT_EQ(recs[windowProtect].data, Words({1}));
    EXPECT_EQ(objProtect, windowProtect + 1);
}

// A MULBLANK and then a MULRK for the same cells: the numbers keep the MULRK's date format.
TEST(ForeignRecords, LaterCellRecordWinsWithItsFormat) {
    const Rec mulblank = {0x00BE, Words({0, 0, 15, 15, 1})};
    const Rec mulrk = {0x00BD, Cat(Words({0, 0, 16}), Cat(Words({0x0002, 0x0001, 16}), Words({0x0002, 0x0002, 1})))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({mulblank, mulrk}, {Xf(14)})), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFloat(0, 0), 16384.0);
    EXPECT_EQ(sheet.GetCell(0, 0)->GetFormatIndex(), 16);
    EXPECT_EQ(sheet.GetCell(1, 0)->GetFormatIndex(), 16);
    const std::string out = SavedAsXlrdSees(book, "twice");
    EXPECT_NE(out.find("0 0 0 date 16384.0 | "), std::string::npos) << out;
    EXPECT_NE(out.find("0 0 1 date 32768.0 | "), std::string::npos) << out;
}

// The cached result of a formula reads as the value of its kind, a boolean too. A result
// that no reader takes, as a damaged file holds it (a number that is not finite, the bytes
// FF of a special result of no known type), is saved as #NUM!, asking readers to compute
// the formula; an array formula's too. xlrd reads the copy.
TEST(ForeignRecords, CachedResultsOfFormulasAreSavedAsReadersTakeThem) {
    auto bits = [](uint64_t b) { return Double(std::bit_cast<double>(b)); };
    const struct {
        Bytes result;
        const char* xlrd;
    } cases[] = {
        {Special(1, 1), "bool 1"},
        {Special(1, 0), "bool 0"},
        {Double(2.5), "number 2.5"},
        {bits(~uint64_t(0)), "error 36"},          // a NaN, or a special result of type 0xFF
        {bits(0x7FF8000000000000), "error 36"},    // a NaN
        {bits(0x7FF0000000000000), "error 36"},    // infinity
        {bits(0xFFF0000000000000), "error 36"},    // minus infinity
        {Special(4, 0), "error 36"},               // a special result of type 4
    };
    const Bytes tokens = {0x1D, 1};  // =TRUE
    std::vector<Rec> cells;
    uint16_t row = 0;
    for (const auto& c : cases) cells.push_back(Formula(row++, 0, 15, c.result, 0, tokens));
    // {=TRUE} in A9 alone.
    cells.push_back(Formula(row, 0, 15, bits(~uint64_t(0)), 0, Exp(row, 0)));
    cells.push_back({0x0221, Cat(Cat(Words({row, row}), {0, 0}), Cat(Words({0, 0, 0, uint16_t(tokens.size())}), tokens))});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet(cells)), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsBoolean(0, 0), 1);
    EXPECT_EQ(sheet.GetCellAsBoolean(0, 1), 0);
    std::string expected, options;
    row = 0;
    for (const auto& c : cases) expected += "0 " + std::to_string(row++) + " 0 " + c.xlrd + " | General\n";
    expected += "0 " + std::to_string(row) + " 0 error 36 | General\n";
    EXPECT_EQ(SavedAsXlrdSees(book, "results"), expected);
    // The option that asks readers to compute a formula, by row.
    for (const Rec& r : SheetRecords(Saved(book)))
        if (r.id == 0x0006) options += char('0' + (r.data[14] & 1));
    EXPECT_EQ(options, "000111111");
}

// A LABELSST replaced by a NUMBER does not take its string away from a later LABELSST.
TEST(ForeignRecords, StringsOfTheFileStayWhileItIsRead) {
    const Rec sst = {0x00FC, Cat(Cat(Words({3, 0, 1, 0}), Words({4})), {0, 'o', 'n', 'c', 'e'})};
    const Rec first = {0x00FD, Cat(Words({0, 0, 15}), Words({0, 0}))};
    const Rec again = {0x00FD, Cat(Words({0, 1, 15}), Words({0, 0}))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({first, Number(0, 0, 3), again}, {sst})), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFloat(0, 0), 3.0);
    EXPECT_EQ(sheet.GetCellAsString(1, 0), u"once");
    ExpectLines(SavedAsXlrdSees(book, "sst"), {"0 0 0 number 3.0 | General", "0 0 1 text once | General"});
    // Emptying the cell afterwards gives the string back.
    sheet.DeleteCell(1, 0);
    EXPECT_EQ(book.Sheets().SST().UniqueCount(), 0);
}

// A string the SST holds twice is one entry read at both indexes: it stays for the cell
// of one index when a later record replaces the cell of the other, and a string no cell
// takes stays in the table.
TEST(ForeignRecords, RepeatedStringsOfTheFileStayWhileItIsRead) {
    const Bytes dup = {0, 'd', 'u', 'p'};
    const Rec sst = {0x00FC, Cat(Cat(Cat(Words({3, 0, 3, 0}), Cat(Words({3}), dup)), Cat(Words({3}), dup)),
                                 Cat(Words({4}), {0, 'k', 'e', 'p', 't'}))};
    const Rec first = {0x00FD, Cat(Words({0, 0, 15}), Words({0, 0}))};
    const Rec second = {0x00FD, Cat(Words({1, 0, 15}), Words({1, 0}))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({first, second, Number(0, 0, 3)}, {sst})), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFloat(0, 0), 3.0);
    EXPECT_EQ(sheet.GetCellAsString(0, 1), u"dup");
    EXPECT_EQ(book.Sheets().SST().UniqueCount(), 2);
    ExpectLines(SavedAsXlrdSees(book, "sst"), {"0 0 0 number 3.0 | General", "0 1 0 text dup | General"});
}

// A read that fails leaves a workbook whose strings go with their last reference again.
TEST(ForeignRecords, AFailedReadHoldsNoStringBack) {
    const Rec sst = {0x00FC, Cat(Cat(Words({1, 0, 1, 0}), Words({4})), {0, 'o', 'n', 'c', 'e'})};
    const Rec none = {0x00FD, Cat(Words({0, 0, 15}), Words({5, 0}))};
    TTabrix2 book;
    EXPECT_NE(ReadBytes(book, OneSheet({none}, {sst})), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    sheet.SetCellAsString(0, 0, u"again");
    EXPECT_EQ(book.Sheets().SST().UniqueCount(), 1);
    sheet.DeleteCell(0, 0);
    EXPECT_EQ(book.Sheets().SST().UniqueCount(), 0);
}

// A FORMAT that announces one character more than it holds reads what is there.
TEST(ForeignRecords, ShortFormatRecordReadsWhatItHolds) {
    const Rec format = {0x041E, Cat(Words({164, 5}), {0, '0', '.', '0', '0'})};
    const Rec cell = {0x0203, Cat(Words({0, 0, 16}), Double(2.5))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({cell}, {format, Xf(164)})), "");
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCell(0, 0)->GetNumberFormat(), u"0.00");
    ExpectLines(SavedAsXlrdSees(book, "format"), {"0 0 0 number 2.5 | 0.00"});
}

// ---- BIFF5

Rec Biff5Font(const std::string& name, uint16_t weight) {
    // Option bit 0 marks a bold font, as the spreadsheet application writes it.
    Bytes d = Words({200, uint16_t(weight >= 700 ? 1 : 0), 0x7FFF, weight, 0});
    d = Cat(d, {0, 0, 0, 0, uint8_t(name.size())});
    return {0x0031, Cat(d, Bytes(name.begin(), name.end()))};
}

Bytes Biff5Book(const std::vector<Rec>& sheetRecords) {
    std::vector<Rec> recs = {{0x0809, Words({0x0500, 5, 0x096C, 0x07C9})}};
    for (int i = 0; i < 6; ++i) recs.push_back(Biff5Font("Arial", i == 4 ? 700 : 400));
    for (int i = 0; i < 16; ++i) recs.push_back({0x00E0, Bytes(16, 0)});
    Bytes sheet = Words({0, 0, 0});
    sheet.push_back(4);
    for (char c : std::string("Text")) sheet.push_back(uint8_t(c));
    recs.push_back({0x0085, sheet});
    recs.push_back(Eof());
    recs.push_back({0x0809, Words({0x0500, 0x10, 0x096C, 0x07C9})});
    recs.insert(recs.end(), sheetRecords.begin(), sheetRecords.end());
    recs.push_back(Eof());
    return Compound(Stream(recs), u"Book");
}

// A BIFF5 rich-text cell keeps its runs: it is written as RSTRING again.
TEST(ForeignRecords, Biff5RichTextKeepsItsRuns) {
    // "plain bold": font 0, then font 5 (the fifth FONT record, the bold one) from 6.
    const std::string text = "plain bold";
    Bytes d = Cat(Words({0, 0, 15, uint16_t(text.size())}), Bytes(text.begin(), text.end()));
    d = Cat(d, {2, 0, 0, 6, 5});
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, Biff5Book({{0x00D6, d}})), "");
    ASSERT_EQ(book.GetVersion(), xvExcel50);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsString(0, 0), u"plain bold");

    bool rich = false;
    for (const Rec& r : SheetRecords(Saved(book), u"Book")) {
        if (r.id != 0x00D6) continue;
        rich = true;
        ASSERT_EQ(r.data.size(), 8 + text.size() + 5);
        EXPECT_EQ(Bytes(r.data.end() - 5, r.data.end()), Bytes({2, 0, 0, 6, 5}));
    }
    EXPECT_TRUE(rich);
    ExpectLines(SavedAsXlrdSees(book, "rstring5"), {"0 0 0 text plain bold | General", "runs (0, 0) (6, 1)"});
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

// What Gnumeric reads from the first sheet as CSV lines (cached results, no
// recalculation); "" without ssconvert.
std::string GnumericValues(const std::string& path) {
    if (!testcommon::HasProgram("ssconvert")) return "";
    testcommon::RunOracle({"ssconvert", "-S", path, path + ".%n.csv"}, nullptr, testcommon::Stderr::Dropped);
    return ReadFileText(path + ".0.csv");
}

// The STRING record of a text result and the CONTINUE records right after it.
std::vector<Rec> StringPieces(const std::vector<Rec>& recs) {
    std::vector<Rec> pieces;
    for (size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].id != 0x0207) continue;
        pieces.push_back(recs[i]);
        for (size_t j = i + 1; j < recs.size() && recs[j].id == 0x003C; ++j) pieces.push_back(recs[j]);
        break;
    }
    return pieces;
}

// A text result longer than one record is written over CONTINUE records, whole: BIFF8
// with UTF-16 characters and an option byte in every piece, BIFF5 with 8-bit characters
// that simply go on. xlrd and Gnumeric read the whole text of the copy.
TEST(ForeignRecords, LongTextResultIsWrittenOverContinueRecords) {
    // BIFF8: ="a€" repeated 5000 times, 10,000 characters read from three pieces.
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text += u"a\u20AC";
    const Bytes tokens = {0x17, 2, 1, 'a', 0, 0xAC, 0x20, 0x1E, 0x88, 0x13, 0x41, 30, 0};  // REPT("a€",5000)
    std::vector<Rec> recs = {Formula(0, 0, 15, Special(0, 0), 0, tokens)};
    Bytes piece = Cat(Words({uint16_t(text.size())}), {1});
    size_t done = 0;
    for (size_t room : {4110u, 4111u, 4111u}) {
        for (size_t i = 0; i < room && done < text.size(); ++i) PutU16(piece, uint16_t(text[done++]));
        recs.push_back({uint16_t(recs.size() == 1 ? 0x0207 : 0x003C), piece});
        piece = {1};
        if (done == text.size()) break;
    }
    recs.push_back(Number(1, 0, 1));
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet(recs)), "");
    ASSERT_EQ(book.Sheets().GetItem(0)->GetCellAsString(0, 0), text);
    std::string path;
    const std::string utf8 = WideToUtf8(text);
    ExpectLines(SavedAsXlrdSees(book, "long_result8", &path), {("0 0 0 text " + utf8 + " | General").c_str()});
    const std::vector<Rec> pieces = StringPieces(SheetRecords(Saved(book)));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(GetU16(pieces[0].data.data()), 10000);
    EXPECT_EQ(pieces[0].data.size(), 8223u);  // count, option byte, 4,110 characters
    EXPECT_EQ(pieces[1].data.size(), 8223u);  // option byte, 4,111 characters
    EXPECT_EQ(pieces[2].data.size(), 1u + 2 * (10000 - 4110 - 4111));
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].data[i == 0 ? 2 : 0], 1) << i;
    const std::string csv = GnumericValues(path);
    if (!csv.empty()) {
        EXPECT_EQ(csv, utf8 + "\n1\n");
    }

    // BIFF5: REPT("ab",1500), 3,000 8-bit characters: 2,078 in STRING, the rest after.
    const std::string ab = [] { std::string s; for (int i = 0; i < 1500; ++i) s += "ab"; return s; }();
    Bytes f5 = Cat(Cat(Words({0, 0, 15}), Special(0, 0)), Words({0, 0, 0}));
    const Bytes tokens5 = {0x17, 2, 'a', 'b', 0x1E, 0xDC, 0x05, 0x41, 30, 0};
    f5 = Cat(Cat(f5, Words({uint16_t(tokens5.size())})), tokens5);
    TTabrix2 book5;
    ASSERT_EQ(ReadBytes(book5, Biff5Book({{0x0006, f5},
                                          {0x0207, Cat(Words({3000}), Bytes(ab.begin(), ab.begin() + 2078))},
                                          {0x003C, Bytes(ab.begin() + 2078, ab.end())}})),
              "");
    ASSERT_EQ(book5.GetVersion(), xvExcel50);
    ASSERT_EQ(book5.Sheets().GetItem(0)->GetCellAsString(0, 0), Utf8ToWide(ab));
    ExpectLines(SavedAsXlrdSees(book5, "long_result5", &path), {("0 0 0 text " + ab + " | General").c_str()});
    const std::vector<Rec> pieces5 = StringPieces(SheetRecords(Saved(book5), u"Book"));
    ASSERT_EQ(pieces5.size(), 2u);
    EXPECT_EQ(pieces5[0].data, Cat(Words({3000}), Bytes(ab.begin(), ab.begin() + 2078)));
    EXPECT_EQ(pieces5[1].data, Bytes(ab.begin() + 2078, ab.end()));
    const std::string csv5 = GnumericValues(path);
    if (!csv5.empty()) {
        EXPECT_EQ(csv5, ab + "\n");
    }
}

// Other writers put cell records of a BIFF8 substream under the ids of older versions:
// FORMULA as 0x0206 or 0x0406, NUMBER, BLANK, BOOLERR and LABEL under their BIFF2 ids with
// the BIFF8 layout, STRING as 0x0007. Each is read as what it is and saved under its own id.
TEST(ForeignRecords, CellRecordsUnderOlderIdsReadAsWhatTheyAre) {
    const Bytes timesTwo = {0x44, 0, 0, 0, 0xC0, 0x1E, 2, 0, 0x05};  // A1*2
    const Bytes text = {0x17, 2, 0, 'h', 'i'};                        // ="hi"
    Rec f1 = Formula(0, 1, 15, Double(6), 0, timesTwo), f2 = Formula(0, 2, 15, Special(0, 0), 0, text);
    f1.id = 0x0406;
    f2.id = 0x0206;
    const Rec number = {0x0003, Cat(Words({1, 0, 15}), Double(2.5))};
    const Rec blank = {0x0001, Words({1, 1, 15})};
    const Rec boolerr = {0x0005, Cat(Words({1, 2, 15}), {1, 0})};
    const Rec label = {0x0004, Cat(Words({1, 3, 15, 3}), {0, 'a', 'b', 'c'})};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Number(0, 0, 3), f1, f2, {0x0007, Cat(Words({2}), {0, 'h', 'i'})}, number,
                                        blank, boolerr, label})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFormula(1, 0), "A1*2");
    EXPECT_EQ(sheet.GetCellAsFloat(1, 0), 6.0);
    EXPECT_EQ(sheet.GetCellAsFormula(2, 0), "\"hi\"");
    EXPECT_EQ(sheet.GetCellAsString(2, 0), u"hi");
    EXPECT_EQ(sheet.GetCellAsFloat(0, 1), 2.5);
    EXPECT_NE(sheet.GetCell(1, 1), nullptr);
    EXPECT_EQ(sheet.GetCellAsBoolean(2, 1), 1);
    EXPECT_EQ(sheet.GetCellAsString(3, 1), u"abc");

    int formulas = 0;
    for (const Rec& r : SheetRecords(Saved(book))) {
        EXPECT_TRUE(r.id != 0x0406 && r.id != 0x0206 && r.id != 0x0007 && r.id > 0x0005) << std::hex << r.id;
        formulas += r.id == 0x0006;
    }
    EXPECT_EQ(formulas, 2);
    std::string path;
    ExpectLines(SavedAsXlrdSees(book, "old_ids", &path),
                {"0 0 1 number 6.0 | General", "0 0 2 text hi | General", "0 1 0 number 2.5 | General",
                 "0 1 1 blank  | General", "0 1 2 bool 1 | General", "0 1 3 text abc | General"});
    // Gnumeric computes the copy's formulas anew.
    const std::string csv = GnumericRecalc(path);
    if (csv.empty()) GTEST_SKIP() << "ssconvert is not installed";
    EXPECT_EQ(csv, "3,6,hi,\n2.5,,TRUE,abc\n");
}

// ROW, ARRAY and TABLE of a BIFF8 substream under their BIFF2 ids (0x0008, 0x0021, 0x0036)
// with the BIFF8 layout: row 1 is 30 points high, B1:B2 holds the array formula
// {=A1:A2*10} and B3:C3 a data table. Each is read as what it is and saved under its own
// id; Gnumeric computes the same from the file and from its copy, and xlrd reads the
// copy's row height.
TEST(ForeignRecords, RowArrayAndTableUnderBiff2IdsReadAsWhatTheyAre) {
    const Bytes area = {0x65, 0, 0, 1, 0, 0, 0xC0, 0, 0xC0, 0x1E, 10, 0, 0x05};  // A1:A2*10
    const Bytes array = Cat(Cat(Words({0, 1}), {1, 1}), Cat(Words({0, 0, 0, uint16_t(area.size())}), area));
    const Bytes table = Words({2, 2, 0x0201, 0x0000, 0, 0, 0, 0});  // row 3, columns B-C
    const Bytes row = Words({0, 0, 3, 600, 0, 0, 0x0140, 15});      // 600 twips, custom height
    TTabrix2 book;
    const Bytes file = OneSheet({{0x0008, row}, Number(0, 0, 2), Formula(0, 1, 15, Double(20), 0, Exp(0, 1)),
                                 {0x0021, array}, Number(1, 0, 3), Formula(1, 1, 15, Double(30), 0, Exp(0, 1)),
                                 Formula(2, 1, 15, Double(7.5), 0, Cat({0x02}, Words({2, 1}))), {0x0036, table},
                                 Formula(2, 2, 15, Double(8.5), 0, Cat({0x02}, Words({2, 1})))});
    ASSERT_EQ(ReadBytes(book, file), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    ASSERT_NE(sheet.Rows().FindRow(0), nullptr);
    EXPECT_EQ(sheet.Rows().FindRow(0)->Height, 600);
    for (int r : {0, 1}) {
        ASSERT_NE(dynamic_cast<TArrayFormulaCell*>(sheet.GetCell(1, r)), nullptr) << r;
        EXPECT_EQ(sheet.GetCellAsFormula(1, r), "A1:A2*10");
    }
    EXPECT_EQ(sheet.GetCellAsFloat(1, 1), 30.0);
    EXPECT_EQ(sheet.GetCellAsFloat(2, 2), 8.5);

    const std::vector<Rec> recs = SheetRecords(Saved(book));
    std::vector<uint16_t> ids;
    for (const Rec& r : recs) {
        EXPECT_TRUE(r.id != 0x0008 && r.id != 0x0021 && r.id != 0x0036) << std::hex << r.id;
        if (r.id == 0x0208) {
            EXPECT_EQ(r.data, row);
        } else if (r.id == 0x0221) {
            EXPECT_EQ(r.data, array);
        } else if (r.id == 0x0236) {
            EXPECT_EQ(r.data, table);
        }
        ids.push_back(r.id);
    }
    for (uint16_t id : {0x0208, 0x0221, 0x0236}) EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << std::hex << id;

    const std::string dir = FreshDir("foreign_old_ids_rows_original");
    std::ofstream(dir + "/original.xls", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::string path;
    ExpectLines(SavedAsXlrdSees(book, "old_ids_rows", &path),
                {"0 0 1 number 20.0 | General", "0 1 1 number 30.0 | General", "0 2 2 number 8.5 | General"});
    const testcommon::XlrdBook layout = testcommon::ReadWithXlrd({path}, {.Layout = true})[path];
    const testcommon::XlrdRow* row0 = testcommon::FindRow(layout, 0, 0);
    ASSERT_NE(row0, nullptr);
    EXPECT_EQ(row0->Height, 600);
    const std::string original = GnumericRecalc(dir + "/original.xls");
    if (original.empty()) GTEST_SKIP() << "ssconvert is not installed";
    EXPECT_EQ(GnumericRecalc(path), original);
    EXPECT_EQ(original.substr(0, 11), "2,20,\n3,30,");
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

// A block of more than three conditions (later versions of the application write such
// blocks into BIFF8) and a sheet drawing that can not be parsed stay as they were read,
// in their place; the file opens, its cells read, and the caller is told.
TEST(ForeignRecords, WhatTheModelCanNotHoldIsKeptRawAndNoted) {
    // CONDFMT announcing 4 conditions over B2:B5, each CF "cell value = 1" with a fill.
    const Rec condfmt = {0x01B0, Cat(Words({4, 1, 1, 4, 1, 1, 1}), Words({1, 4, 1, 1}))};
    Bytes cf = Cat({1, 3}, Words({3, 0}));
    cf = Cat(cf, Words({0xFFFF, 0x203F, 0}));
    cf = Cat(cf, Cat(Words({0x0400, 0x000A}), {0x1E, 1, 0}));
    const Rec cfRec = {0x01B1, cf};
    // An MSODRAWING whose drawing container announces more than the record holds.
    const Rec drawing = {0x00EC, Cat(Words({0x000F, 0xF002, 100, 0}), Words({0x0010, 0xF008, 8, 0}))};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Number(1, 1, 1), condfmt, cfRec, cfRec, cfRec, cfRec, drawing,
                                        Number(2, 1, 2)})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsFloat(1, 2), 2.0);
    EXPECT_EQ(sheet.ConditionalFormats().Count(), 0);
    EXPECT_EQ(sheet.Drawing().ShapeCount(), 0);
    ASSERT_EQ(book.ReadNotes.size(), 2u);
    EXPECT_EQ(book.ReadNotes[0], "Sheet \"Data\": a conditional format of 4 conditions is kept as it was read");
    EXPECT_EQ(book.ReadNotes[1].rfind("Sheet \"Data\": its drawing is kept as it was read (", 0), 0u)
        << book.ReadNotes[1];

    std::vector<uint16_t> kept;
    for (const Rec& r : SheetRecords(Saved(book))) {
        if (r.id == 0x01B0) {
            EXPECT_EQ(r.data, condfmt.data);
        }
        if (r.id == 0x01B1) {
            EXPECT_EQ(r.data, cf);
        }
        if (r.id == 0x00EC) {
            EXPECT_EQ(r.data, drawing.data);
        }
        if (r.id == 0x01B0 || r.id == 0x01B1 || r.id == 0x00EC) kept.push_back(r.id);
    }
    EXPECT_EQ(kept, std::vector<uint16_t>({0x01B0, 0x01B1, 0x01B1, 0x01B1, 0x01B1, 0x00EC}));
    std::string path;
    ExpectLines(SavedAsXlrdSees(book, "kept_raw", &path),
                {"0 1 1 number 1.0 | General", "0 2 1 number 2.0 | General"});
    const std::string csv = GnumericValues(path);
    if (!csv.empty()) {
        EXPECT_EQ(csv, "1\n2\n");
    }
    // The next read starts with no notes.
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, OneSheet({Number(0, 0, 1)})), "");
    EXPECT_TRUE(again.ReadNotes.empty());
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

std::vector<uint16_t> Ids(const std::vector<Rec>& recs) {
    std::vector<uint16_t> ids;
    for (const Rec& r : recs) ids.push_back(r.id);
    return ids;
}

// Custom views (USERBVIEW in the globals, USERSVIEWBEGIN .. USERSVIEWEND with the view's
// own SETUP, margins and selection in the sheet) are kept in their place; the sheet's own
// settings stay the sheet's.
TEST(ForeignRecords, CustomViewsAreKeptInTheirPlace) {
    const Rec userBView = {0x01A9, Bytes(0x27 + 10, 0x11)};
    const Rec begin = {0x01AA, Bytes(64, 0x22)};
    const Rec viewSetup = {0x00A1, Cat(Words({9, 55, 1, 1, 1, 0x0002, 300, 300}), Bytes(18, 0))};
    const Rec viewMargin = {0x0026, Double(2.5)};
    const Rec viewSelection = {0x001D, {3, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1}};
    const Rec end = {0x01AB, {}};
    const Rec margin = {0x0026, Double(0.25)};
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({margin, Number(0, 0, 1), begin, viewSetup, viewMargin, viewSelection, end},
                                       {userBView})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.PrintSettings().MarginLeft, 0.25);
    const Bytes saved = Saved(book);
    const std::vector<Rec> recs = SheetRecords(saved);
    const std::vector<uint16_t> ids = Ids(recs);
    const auto at = std::find(ids.begin(), ids.end(), 0x01AA);
    ASSERT_NE(at, ids.end());
    const size_t i = size_t(at - ids.begin());
    ASSERT_LT(i + 4, recs.size());
    EXPECT_EQ(std::vector<uint16_t>(ids.begin() + long(i), ids.begin() + long(i) + 5),
              std::vector<uint16_t>({0x01AA, 0x00A1, 0x0026, 0x001D, 0x01AB}));
    EXPECT_EQ(recs[i].data, begin.data);
    EXPECT_EQ(recs[i + 1].data, viewSetup.data);
    EXPECT_EQ(recs[i + 2].data, viewMargin.data);
    int views = 0;
    for (const Rec& r : Records(saved)) views += r.id == 0x01A9 && r.data == userBView.data;
    EXPECT_EQ(views, 1);
    std::string path;
    ExpectLines(SavedAsXlrdSees(book, "custom_views", &path), {"0 0 0 number 1.0 | General"});
    const std::string csv = GnumericValues(path);
    if (!csv.empty()) {
        EXPECT_EQ(csv, "1\n");
    }
}

// DEFCOLWIDTH and DEFAULTROWHEIGHT are written where the file had them or the sheet's
// defaults were changed, not added to sheets that had none (other readers then size
// columns and rows by their own defaults). COLINFO keeps its option bits (best fit).
TEST(ForeignRecords, DefaultSizesAndColumnFlagsAreKeptAsRead) {
    auto count = [](const std::vector<Rec>& recs, uint16_t id) {
        return std::count_if(recs.begin(), recs.end(), [id](const Rec& r) { return r.id == id; });
    };
    const Rec colinfo = {0x007D, Words({2, 3, 0x0C00, 15, 0x0006, 0})};  // best fit, custom width
    TTabrix2 none;
    ASSERT_EQ(ReadBytes(none, OneSheet({colinfo, Number(0, 0, 1)})), "");
    std::vector<Rec> recs = SheetRecords(Saved(none));
    EXPECT_EQ(count(recs, 0x0055), 0);
    EXPECT_EQ(count(recs, 0x0225), 0);
    ASSERT_EQ(count(recs, 0x007D), 1);
    for (const Rec& r : recs)
        if (r.id == 0x007D) {
            EXPECT_EQ(r.data, colinfo.data);
        }
    // Changed defaults are written.
    none.Sheets().GetItem(0)->SetDefaultColWidth(12);
    none.Sheets().GetItem(0)->SetDefaultRowHeight(600);
    recs = SheetRecords(Saved(none));
    EXPECT_EQ(count(recs, 0x0055), 1);
    EXPECT_EQ(count(recs, 0x0225), 1);

    TTabrix2 had;
    ASSERT_EQ(ReadBytes(had, OneSheet({{0x0225, Words({0, 255})}, {0x0055, Words({8})}, Number(0, 0, 1)})), "");
    recs = SheetRecords(Saved(had));
    EXPECT_EQ(count(recs, 0x0055), 1);
    EXPECT_EQ(count(recs, 0x0225), 1);
    // A new sheet has its defaults.
    had.Sheets().Add(0)->SetName(u"New");
    std::vector<Rec> all = Records(Saved(had));
    EXPECT_EQ(count(all, 0x0055), 2);
}

}  // namespace
}  // namespace xls
