// Records as other writers put them: overlapping shared formulas, data tables, BIFF8
// streams under the BIFF5 name, long formula texts, workbook records inside a worksheet,
// cells described twice, cached booleans, rich text before BIFF8 and short FORMAT
// records. Each workbook is read, saved, and the copy read by xlrd (values and formats).
#include <gtest/gtest.h>

#include <cstring>

#include "engine/biff/record_bytes.h"
#include "engine/biff/stream.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/cfb/compound_file.h"
#include "record_builder.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;

Bytes Double(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// A BIFF8 FORMULA record; result is the 8-byte result field.
Rec Formula(uint16_t row, uint16_t col, uint16_t xf, const Bytes& result, uint16_t options, const Bytes& tokens) {
    Bytes d = Words({row, col, xf});
    d = Cat(d, result);
    d = Cat(d, Words({options, 0, 0, uint16_t(tokens.size())}));
    return {0x0006, Cat(d, tokens)};
}

Bytes Special(uint8_t type, uint8_t value) { return {type, 0, value, 0, 0, 0, 0xFF, 0xFF}; }

// ptgExp naming the first cell of a shared formula or an array.
Bytes Exp(uint16_t row, uint16_t col) { return Cat({0x01}, Words({row, col})); }

// A cell format of BIFF8 with the given number format.
Rec Xf(uint16_t format) { return {0x00E0, Cat(Words({0, format, 0x0001}), Bytes(14, 0))}; }

// Saves the book (in its version) and returns what xlrd reads from the copy.
std::string SavedAsXlrdSees(TTabrix2& book, const std::string& name, std::string* path = nullptr) {
    const std::string file = FreshDir("foreign_" + name) + "/" + name + ".xls";
    book.Filename = Utf8ToWide(file);
    book.Write();
    if (path) *path = file;
    return RunCommand("/usr/bin/python3 " + std::string(ORV2_ROOT) + "/tests/workbook/xlrd_cells.py '" + file +
                      "' 2>&1");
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
    if (RunCommand("command -v ssconvert").empty()) return "";
    RunCommand("ssconvert --recalc -S '" + path + "' '" + path + ".%n.csv' 2>/dev/null");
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
    ASSERT_EQ(ReadBook(book, std::string(ORV2_FIXTURES) + "/cell_records/xlwt_one_cell.xls"), "");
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

// The cached result of a formula reads as the value of its kind, a boolean too.
TEST(ForeignRecords, CachedBooleanOfAFormulaReads) {
    const Bytes tokens = {0x1D, 1};  // =TRUE
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet({Formula(0, 0, 15, Special(1, 1), 0, tokens),
                                        Formula(1, 0, 15, Special(1, 0), 0, {0x1D, 0})})),
              "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    EXPECT_EQ(sheet.GetCellAsBoolean(0, 0), 1);
    EXPECT_EQ(sheet.GetCellAsBoolean(0, 1), 0);
    ExpectLines(SavedAsXlrdSees(book, "boolean"), {"0 0 0 bool 1 | General", "0 1 0 bool 0 | General"});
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
