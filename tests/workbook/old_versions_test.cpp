// Workbooks of BIFF2 to BIFF5 read, edited and saved: the plain files of SheetJS and of
// the corpus open with their formats, fonts and widths, save as BIFF4 and read the same in
// xlrd; formulas go into BIFF5 and BIFF4 workbooks; every version converts to BIFF8 and
// BIFF5. The fixtures were made by tests/fixtures/old_versions/make_fixtures.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/biff/biff_records.h"
#include "engine/drawing/charts.h"
#include "engine/formula/formula_handler.h"
#include "engine/formula/internal_names.h"
#include "engine/formula/worksheet_functions.h"
#include "engine/model/cells.h"
#include "engine/workbook/biff5_links.h"
#include "engine/workbook/plain_names.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "readwrite_support.h"
#include "common/record_builder.h"

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;
namespace fs = std::filesystem;

const std::string kFixtures = std::string(ORV2_FIXTURES) + "/old_versions/";

// What xlrd reads of each file with its formats, fonts, alignment, borders and layout;
// 8-bit text as code page 1252 (Gnumeric's BIFF5 files name code page 1200).
std::vector<std::string> XlrdFormats(const std::vector<std::string>& files) {
    return XlrdDumps(files, {.Styles = true, .Layout = true, .Names = true, .Encoding = "cp1252"});
}

// What xlrd reads of each file's list of sheets: its BIFF version, the number of BOUNDSHEET
// entries (chart sheets included) and of worksheets.
std::vector<std::string> XlrdSheetCounts(const std::vector<std::string>& files) {
    std::vector<std::string> counts;
    for (const std::string& f : files) {
        std::string out = testcommon::RunPython(
            {"-c",
             "import sys, xlrd\n"
             "b = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252', on_demand=True)\n"
             "print('biff %d entries %d worksheets %d' % (b.biff_version, b._all_sheets_count, b.nsheets))",
             f});
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        counts.push_back(out);
    }
    return counts;
}

// A dump without its names, which xlrd does not read from plain files.
std::string WithoutNames(std::string dump) {
    for (size_t at; (at = dump.find("\nname ")) != std::string::npos;) dump.erase(at + 1, dump.find('\n', at + 1) - at);
    return dump;
}

// A dump without its version line; plain files have one sheet whose name xlrd makes.
std::string WithoutVersion(const std::string& dump) {
    const size_t eol = dump.find('\n');
    return eol == std::string::npos ? dump : dump.substr(eol + 1);
}

// The plain files of every writer at hand: SheetJS's, which hold no XF, FONT or FORMAT
// record and write BIFF2 cell records into BIFF3 and BIFF4 files, BIFF2 files written byte
// by byte with the column widths and formats SheetJS does not write, files of each version
// with rows of the default height and of their own, and those of the corpus.
std::vector<std::string> PlainFiles() {
    std::vector<std::string> files = {kFixtures + "sheetjs_biff2.xls", kFixtures + "sheetjs_biff3.xls",
                                      kFixtures + "sheetjs_biff4.xls", kFixtures + "biff2_columns.xls",
                                      kFixtures + "biff2_columns_attributes.xls", kFixtures + "plain_rows_biff2.xls",
                                      kFixtures + "plain_rows_biff3.xls", kFixtures + "plain_rows_biff4.xls"};
    for (const std::string& f : CorpusXlsFiles()) {
        const std::vector<uint8_t> head = ReadFileBytes(f);
        if (head.size() >= 2 && head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04))
            files.push_back(f);
    }
    return files;
}

TEST(OldVersions, PlainFilesOpenWithTheirValues) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = PlainFiles();
    ASSERT_GE(files.size(), 7u);
    const std::vector<std::string> dumps = XlrdDumps(files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, files[i]), "");
        ASSERT_EQ(book.Sheets().Count(), 1);
        int index = -1, count = 0;
        book.GetSheetIndex(u"Sheet1", index, count);
        EXPECT_EQ(index, 0);
        // xlrd names the sheet of a plain file "Sheet 1".
        std::string ours = EngineDump(book);
        const std::string hexName = testcommon::HexOf("Sheet1");
        ASSERT_EQ(ours.rfind("sheet " + hexName + "\n", 0), 0u) << ours;
        ours.replace(0, 6 + hexName.size(), "sheet " + testcommon::HexOf("Sheet 1"));
        EXPECT_EQ(FirstDifference(WithoutVersion(dumps[i]), ours), "");
    }
}

// Every plain file saves as BIFF4 (BIFF2 and BIFF3 ones too) and reads in xlrd with the
// same values, number formats, fonts, alignment, borders, widths and heights.
TEST(OldVersions, PlainFilesSaveAsBiff4WithTheirFormats) {
    const std::string dir = FreshDir("old_versions_plain");
    std::vector<std::string> files, saved;
    for (const std::string& f : PlainFiles()) {
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, f), "") << f;
        const std::string copy = dir + "/" + fs::path(f).filename().string();
        testcommon::SaveBook(book, copy);
        const std::vector<uint8_t> head = ReadFileBytes(copy);
        EXPECT_TRUE(head.size() > 2 && head[0] == 0x09 && head[1] == 0x04) << f;
        files.push_back(f);
        saved.push_back(copy);
    }
    const std::vector<std::string> before = XlrdFormats(files), after = XlrdFormats(saved);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FirstDifference(WithoutVersion(before[i]), WithoutVersion(after[i])), "") << files[i];
}

// The sizes Gnumeric shows on the first sheet of a file, a tag a line: the default column
// width and row height, and each column and row of another size, in points (whether a size
// was set by hand is left out: Gnumeric takes no such flag from BIFF2); the columns only
// where withColumns is set.
std::string GnumericSizes(const std::string& path, bool withColumns) {
    const std::string xml = testcommon::GnumericXml(path);
    std::string out;
    for (size_t at = xml.find("<gnm:"); at != std::string::npos; at = xml.find("<gnm:", at + 1)) {
        const std::string tag = xml.substr(at, xml.find('>', at) - at);
        const bool column = tag.rfind("<gnm:Col", 0) == 0;  // Cols and ColInfo
        if ((column && !withColumns) || (!column && tag.rfind("<gnm:Row", 0) != 0)) continue;
        std::string line = tag.substr(0, tag.find(' '));
        for (const std::string name : {"DefaultSizePts", "No", "Unit", "Count", "Hidden"}) {
            const size_t p = tag.find(" " + name + "=\"");
            if (p != std::string::npos) line += tag.substr(p, tag.find('"', p + name.size() + 3) + 1 - p);
        }
        out += line + "\n";
    }
    return out;
}

// Gnumeric shows the BIFF4 copy of every plain file with the file's sizes: its default
// column width and row height, rows of the default height and of their own, columns with
// and without a width. Gnumeric takes no widths from BIFF2's COLWIDTH records: the columns
// of those files are compared in xlrd above and in the next test.
TEST(OldVersions, PlainFilesSaveAsBiff4WithTheirSizesInGnumeric) {
    if (!testcommon::HasProgram("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
    const std::string dir = FreshDir("old_versions_plain_sizes");
    for (const std::string& f : PlainFiles()) {
        SCOPED_TRACE(f);
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, f), "");
        const std::string name = fs::path(f).filename().string();
        const std::string copy = testcommon::SaveBook(book, dir + "/" + name);
        // Gnumeric writes beside the file it reads: the original goes to the folder first.
        const std::string original = dir + "/original_" + name;
        fs::copy_file(f, original);
        const std::vector<Rec> records = StreamRecords(ReadFileBytes(f));
        const bool widths = std::none_of(records.begin(), records.end(), [](const Rec& r) { return r.id == BIFFRECID_COLWIDTH; });
        const std::string sizes = GnumericSizes(original, widths);
        ASSERT_NE(sizes.find("<gnm:Rows DefaultSizePts="), std::string::npos) << sizes;
        EXPECT_EQ(GnumericSizes(copy, widths), sizes);
    }
}

// A BIFF2 file's column widths (COLWIDTH) and column formats (COLUMNDEFAULT) saved as
// BIFF4 COLINFO records: xlrd reads them above; Gnumeric, which takes no widths from BIFF2,
// reads the saved widths in proportion to their values (the columns with a format only
// have the sheet's standard width of 10 characters).
TEST(OldVersions, Biff2ColumnWidthsSavedAsBiff4ReachGnumeric) {
    if (!testcommon::HasProgram("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, kFixtures + "biff2_columns.xls"), "");
    const std::string saved = FreshDir("old_versions_biff2_columns") + "/columns.xls";
    testcommon::SaveBook(book, saved);
    const std::string xml = testcommon::GnumericXml(saved);
    std::map<int, double> units;  // column -> Gnumeric's width in points
    for (size_t at = 0; (at = xml.find("<gnm:ColInfo ", at)) != std::string::npos; ++at) {
        const std::string tag = xml.substr(at, xml.find('>', at) - at);
        auto attribute = [&](const std::string& name, const std::string& otherwise) {
            const size_t p = tag.find(" " + name + "=\"");
            return p == std::string::npos ? otherwise : tag.substr(p + name.size() + 3, tag.find('"', p + name.size() + 3) - p - name.size() - 3);
        };
        const int first = std::stoi(attribute("No", "0")), count = std::stoi(attribute("Count", "1"));
        for (int c = first; c < first + count; ++c) units[c] = std::stod(attribute("Unit", "0"));
    }
    const std::map<int, int> widths = {{0, 5000}, {1, 5000}, {2, 2560}, {3, 3000}, {4, 2560}, {6, 1200}};
    ASSERT_EQ(units.size(), widths.size()) << xml;
    for (const auto& [column, width] : widths) {
        ASSERT_EQ(units.count(column), 1u) << column;
        EXPECT_NEAR(units[column] / width, units[0] / 5000, units[0] / 5000 * 0.01) << column;
    }
}

namespace xls {
namespace {

// What Gnumeric computes for the first sheet of a file, as CSV.
std::string GnumericValues(const std::string& path) {
    const std::string csv = path + ".csv";
    testcommon::RunOracle({"ssconvert", "--recalc", path, csv}, nullptr, testcommon::Stderr::Dropped);
    return ReadFileText(csv);
}

// What Gnumeric computes for every sheet of a file, as CSV.
std::string GnumericSheets(const std::string& path) {
    testcommon::RunOracle({"ssconvert", "--recalc", "-S", path, path + ".%n.csv"}, nullptr, testcommon::Stderr::Dropped);
    std::string all;
    for (int i = 0; fs::exists(path + "." + std::to_string(i) + ".csv"); ++i)
        all += "== sheet\n" + ReadFileText(path + "." + std::to_string(i) + ".csv");
    return all;
}

// The same edit on a BIFF5 workbook and on its BIFF8 copy: a formula written, rows
// inserted above and deleted, the file saved. Gnumeric computes the same values from both,
// and our reader reads the formula back moved with its rows.
TEST(OldVersions, FormulasAndRowsOfBiff5WorkbooksAsInBiff8Ones) {
    const std::string dir = FreshDir("old_versions_biff5");
    for (const std::string& f : {kFixtures + "sheetjs_biff5.xls", kFixtures + "gnumeric_biff5.xls"}) {
        SCOPED_TRACE(f);
        std::string saved[2];
        for (const TExcelVersion version : {xvExcel50, xvExcel97}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, f), "");
            ASSERT_EQ(book.GetVersion(), xvExcel50);
            book.SetVersion(version);
            TSheet& sheet = *book.Sheets()[0];
            sheet.SetCellAsFormula(5, 1, "A2*2+SUM(A1:A3)-ROUND(1.5,0)&\"\"");
            sheet.SetCellAsFormula(6, 1, "IF(A3>1,\"big\",\"small\")");
            book.InsertRows(0, 1, 2);  // above row 2: the formulas move to row 4
            book.DeleteRows(0, 0, 0);  // and up to row 3, A1:A5 shrinking to A1:A4
            EXPECT_EQ(sheet.GetCellAsFormula(5, 2), "A3*2+SUM(A1:A4)-ROUND(1.5,0)&\"\"");
            saved[version == xvExcel97] = dir + "/" + fs::path(f).stem().string() + (version == xvExcel97 ? "_8.xls" : "_5.xls");
            testcommon::SaveBook(book, saved[version == xvExcel97]);
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, saved[version == xvExcel97]), "");
            EXPECT_EQ(again.GetVersion(), version);
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(6, 2), "IF(A4>1,\"big\",\"small\")");
        }
        const std::string biff5 = GnumericValues(saved[0]);
        EXPECT_TRUE(biff5.find("big") != std::string::npos || biff5.find("small") != std::string::npos) << biff5;
        EXPECT_EQ(biff5, GnumericValues(saved[1]));
    }
}

// The plain files' own formulas (BIFF2, BIFF3 and BIFF4 token layouts) follow inserted and
// deleted rows as a BIFF8 copy's do: references move, one into a deleted row becomes #REF!,
// the whole column of the 16384-row grid stays whole and a range down to its last row keeps
// reaching it; so do the names of BIFF3 and BIFF4 files. Gnumeric computes the same from the
// saved BIFF4 file as from the BIFF8 copy, xlrd reads the file, and our reader reads the
// formulas back as they were moved.
TEST(OldVersions, RowsOfPlainFilesMoveTheirFormulas) {
    const std::string dir = FreshDir("old_versions_plain_rows");
    const std::pair<int, const char*> moved[] = {
        {0, "A1*2"},         {3, "SUM(A1:A8)"},     {4, "$A$8+A7"},        {5, "SUM(A4:A5)"},
        {6, "IF(A1>0,10,20)"}, {7, "SUM(A1:A16384)"}, {8, "SUM(A6:A16384)"}, {9, "LEN(\"abc\")+A1"},
        {10, "#REF!+0"},
    };
    const std::pair<const char*, TExcelVersion> files[] = {
        {"plain_formulas_biff2.xls", xvExcel21}, {"plain_formulas_biff3.xls", xvExcel30},
        {"plain_formulas_biff4.xls", xvExcel40}};
    for (const auto& [file, read] : files) {
        SCOPED_TRACE(file);
        std::string saved[2];
        for (const bool copy : {false, true}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, kFixtures + file), "");
            ASSERT_EQ(book.GetVersion(), read);
            if (copy) book.SetVersion(xvExcel97);
            book.InsertRows(0, 1, 2);  // A2:A7 go to A4:A9
            book.DeleteRows(0, 5, 5);  // and the old A4 goes, with its formula
            TSheet& sheet = *book.Sheets()[0];
            if (!copy) {
                for (const auto& [row, text] : moved) EXPECT_EQ(sheet.GetCellAsFormula(1, row), text) << row;
            }
            saved[copy] = dir + "/" + fs::path(file).stem().string() + (copy ? "_8.xls" : "_4.xls");
            testcommon::SaveBook(book, saved[copy]);
        }
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, saved[0]), "");
        EXPECT_EQ(again.GetVersion(), xvExcel40);
        for (const auto& [row, text] : moved) EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(1, row), text) << row;
        const std::string plain = GnumericValues(saved[0]);
        EXPECT_NE(plain.find("1,2\n"), std::string::npos) << plain;
        EXPECT_NE(plain.find("2,24\n3,13\n5,5\n6,10\n7,24\n,18\n,4\n,#REF!"), std::string::npos) << plain;
        EXPECT_EQ(plain, GnumericValues(saved[1]));
        const std::string xlrd = XlrdDumps({saved[0]})[0];
        EXPECT_EQ(xlrd.rfind("biff 40\n", 0), 0u) << xlrd;
        // The name of a BIFF3 or BIFF4 file, $A$1:$A$7, follows the rows too (xlrd reads no
        // names of these versions).
        if (read != xvExcel21) {
            const std::string xml = testcommon::GnumericXml(saved[0]);
            const size_t name = xml.find("<gnm:name>Total</gnm:name>");
            ASSERT_NE(name, std::string::npos) << xml;
            const std::string moved = "<gnm:value>$A$1:$A$8</gnm:value>";
            EXPECT_EQ(xml.substr(xml.find("<gnm:value>", name), moved.size()), moved);
        }
    }
}

// A BIFF3 file's own formula over its own name, SUM(Total) (a one-byte function id), reads
// as such and is written in BIFF4 tokens, with the name, when the file is saved as BIFF4;
// Gnumeric computes it from the saved file.
TEST(OldVersions, Biff3FormulaOverItsNameSavesAsBiff4) {
    const std::string dir = FreshDir("old_versions_plain_names");
    // Total is $A$1:$A$2, B1 is SUM(Total).
    const Bytes total = {0x25, 0, 0, 1, 0, 0, 0};
    const Bytes sumOfTotal = {0x23, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x42, 1, 4};
    const Bytes biff3 = Stream({{0x0209, Words({0, 0x10, 0})},
                                {0x0218, Cat(Cat(Words({0}), {0, 5, uint8_t(total.size()), 0, 'T', 'o', 't', 'a', 'l'}), total)},
                                {0x0203, Cat(Words({0, 0, 0}), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
                                {0x0203, Cat(Words({1, 0, 0}), {0, 0, 0, 0, 0, 0, 0, 0x40})},
                                {0x0206, Cat(Cat(Words({0, 1, 0}), Bytes(8, 0)), Cat(Words({0, uint16_t(sumOfTotal.size())}), sumOfTotal))},
                                Eof()});
    const std::string file = dir + "/named_biff3.xls";
    WriteFileBytes(file, biff3.data(), biff3.size());
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, file), "");
    ASSERT_EQ(book.GetVersion(), xvExcel30);
    TSheet& sheet = *book.Sheets()[0];
    EXPECT_EQ(sheet.GetCellAsFormula(1, 0), "SUM(Total)");
    const std::string saved = dir + "/biff3.xls";
    testcommon::SaveBook(book, saved);
    EXPECT_EQ(book.GetVersion(), xvExcel40);
    EXPECT_EQ(sheet.GetCellAsFormula(1, 0), "SUM(Total)");
    EXPECT_EQ(GnumericValues(saved), "1,3\n2,\n");
}

// A BIFF2 file's names (NAME records of its own layout: a one-byte token length, and again
// after the tokens) are read, so that a formula over one reads by the name and saves as
// BIFF4 with it, which Gnumeric computes, the name's tokens in BIFF4's layout.
TEST(OldVersions, Biff2FormulaOverItsNameSavesAsBiff4) {
    const std::string dir = FreshDir("old_versions_biff2_names");
    auto biff2 = [](const Bytes& definition) {
        // B1 is SUM(Total), its name token 7 bytes in BIFF2.
        const Bytes sumOfTotal = {0x23, 1, 0, 0, 0, 0, 0, 0, 0x42, 1, 4};
        return Stream({{0x0009, Words({2, 0x10})},
                       {0x0018, Cat(Cat(Words({0}), {0, 5, uint8_t(definition.size()), 'T', 'o', 't', 'a', 'l'}),
                                    Cat(definition, {uint8_t(definition.size())}))},
                       {0x0003, Cat(Words({0, 0}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
                       {0x0003, Cat(Words({1, 0}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40})},
                       {0x0006, Cat(Cat(Words({0, 1}), Bytes(11, 0)), Cat({0, uint8_t(sumOfTotal.size())}, sumOfTotal))},
                       Eof()});
    };
    // Total is $A$1:$A$2.
    const Bytes kept = biff2({0x25, 0, 0, 1, 0, 0, 0});
    const std::string file = dir + "/named_biff2.xls";
    WriteFileBytes(file, kept.data(), kept.size());
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, file), "");
    ASSERT_EQ(book.GetVersion(), xvExcel21);
    EXPECT_EQ(book.Sheets()[0]->GetCellAsFormula(1, 0), "SUM(Total)");
    const std::string saved = dir + "/biff2.xls";
    testcommon::SaveBook(book, saved);
    EXPECT_EQ(book.GetVersion(), xvExcel40);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, saved), "");
    EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(1, 0), "SUM(Total)");
    // Gnumeric reads the same name from the BIFF2 file as we do, and computes the save.
    if (testcommon::HasProgram("ssconvert")) {
        const std::string xml = testcommon::GnumericXml(file);
        const size_t at = xml.find("<gnm:name>Total</gnm:name>");
        ASSERT_NE(at, std::string::npos) << xml;
        EXPECT_EQ(xml.find("<gnm:value>$A$1:$A$2</gnm:value>", at), xml.find("<gnm:value>", at));
        EXPECT_EQ(GnumericValues(saved), "1,3\n2,\n");
    }
    // Total is ROUND(1.4,0), a function id of one byte in BIFF2 and two in BIFF4: the name
    // is read, and its tokens widened in the BIFF4 file.
    const Bytes widened = biff2({0x1F, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xF6, 0x3F, 0x1E, 0, 0, 0x41, 27});
    const std::string other = dir + "/function_biff2.xls";
    WriteFileBytes(other, widened.data(), widened.size());
    TTabrix2 function;
    ASSERT_EQ(ReadBookFile(function, other), "");
    EXPECT_EQ(function.Sheets()[0]->GetCellAsFormula(1, 0), "SUM(Total)");
    const std::string functionSaved = dir + "/function_saved.xls";
    testcommon::SaveBook(function, functionSaved);
    TTabrix2 functionAgain;
    ASSERT_EQ(ReadBookFile(functionAgain, functionSaved), "");
    EXPECT_EQ(functionAgain.Sheets()[0]->GetCellAsFormula(1, 0), "SUM(Total)");
    if (testcommon::HasProgram("ssconvert")) {
        EXPECT_EQ(GnumericValues(functionSaved), "1,1\n2,\n");
    }
}

// The formulas of BIFF2 and BIFF3 files go to the BIFF4 file they are saved as token by
// token, their jumps and lengths counted anew, which Gnumeric computes as it computes the file
// itself where it reads it. BIFF2 writers give CHOOSE's jump table and a memory token's
// length a byte each or, as the later versions, a word each: Gnumeric reads the words (and
// LibreOffice the bytes); both go over whole. One whose tokens have no BIFF4 form (a BIFF2
// reference to another file) opens, and a save of it is refused naming the cell, the file on
// disk as it was.
TEST(OldVersions, PlainFormulasGoToBiff4TokenByToken) {
    const std::string dir = FreshDir("old_versions_plain_tokens");
    const Bytes a1 = {0x44, 0x00, 0xC0, 0x00};
    // IF(A1>0,10,20) and CHOOSE(1,A1): the attribute data of BIFF2 and of BIFF3.
    const Bytes if2 = Cat(a1, {0x1E, 0, 0, 0x0D, 0x19, 0x02, 6, 0x1E, 10, 0, 0x19, 0x08, 8, 0x1E, 20, 0, 0x19, 0x08, 2,
                               0x42, 3, 1});
    const Bytes choose2 = Cat(Cat({0x1E, 1, 0, 0x19, 0x04, 1, 2, 9}, a1), {0x19, 0x08, 2, 0x42, 2, 100});
    const Bytes if3 = Cat(a1, {0x1E, 0, 0, 0x0D, 0x19, 0x02, 7, 0, 0x1E, 10, 0, 0x19, 0x08, 9, 0, 0x1E, 20, 0, 0x19,
                               0x08, 2, 0, 0x42, 3, 1});
    const Bytes choose3 = Cat(Cat({0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 12, 0}, a1), {0x19, 0x08, 2, 0, 0x42, 2, 100});
    // BIFF2 CHOOSE(A1,10,20,30), its count and jump table in words, and SUM(A1:A2) under a
    // memory token whose length is a word, then a byte.
    const Bytes chooseWords = Cat(Cat(a1, {0x19, 0x04, 3, 0, 8, 0, 14, 0, 20, 0, 26, 0}),
                                  {0x1E, 10, 0, 0x19, 0x08, 14, 0x1E, 20, 0, 0x19, 0x08, 8, 0x1E, 30, 0, 0x19, 0x08,
                                   2, 0x42, 4, 100});
    const Bytes a1a2 = {0x24, 0, 0xC0, 0, 0x24, 1, 0xC0, 0, 0x11};
    const Bytes memWord = Cat(Cat({0x29, 9, 0}, a1a2), {0x42, 1, 4}), memByte = Cat(Cat({0x29, 9}, a1a2), {0x42, 1, 4});
    // A1 = 1, A2 = 2, and the formulas in B1, B2, ...
    auto biff2 = [](const std::vector<Bytes>& formulas) {
        std::vector<Rec> records = {{0x0009, Words({2, 0x10})},
                                    {0x0003, Cat(Words({0, 0}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
                                    {0x0003, Cat(Words({1, 0}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40})}};
        for (size_t r = 0; r < formulas.size(); ++r)
            records.push_back({0x0006, Cat(Cat(Words({uint16_t(r), 1}), Bytes(11, 0)),
                                           Cat({0, uint8_t(formulas[r].size())}, formulas[r]))});
        records.push_back(Eof());
        return Stream(records);
    };
    auto biff3 = [](const std::vector<Bytes>& formulas) {
        std::vector<Rec> records = {{0x0209, Words({0, 0x10, 0})},
                                    {0x0203, Cat(Words({0, 0, 0}), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
                                    {0x0203, Cat(Words({1, 0, 0}), {0, 0, 0, 0, 0, 0, 0, 0x40})}};
        for (size_t r = 0; r < formulas.size(); ++r)
            records.push_back({0x0206, Cat(Cat(Words({uint16_t(r), 1, 0}), Bytes(8, 0)),
                                           Cat(Words({0, uint16_t(formulas[r].size())}), formulas[r]))});
        records.push_back(Eof());
        return Stream(records);
    };
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> texts;  // B1, B2, ...
        std::vector<double> results;     // ours, of the file as read
        std::string values;              // Gnumeric's, of the copy
        bool gnumericReadsFile;          // and the same of the file
    };
    const Case cases[] = {
        {"biff2", biff2({if2, choose2, memByte}), {"IF(A1>0,10,20)", "CHOOSE(1,A1)", "SUM(A1:A2)"}, {10, 1, 3},
         "1,10\n2,1\n,3\n", false},
        {"biff2 words", biff2({chooseWords, memWord}), {"CHOOSE(A1,10,20,30)", "SUM(A1:A2)"}, {10, 3},
         "1,10\n2,3\n", true},
        {"biff3", biff3({if3, choose3}), {"IF(A1>0,10,20)", "CHOOSE(1,A1)"}, {10, 1}, "1,10\n2,1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/" + c.name + ".xls", saved = dir + "/" + c.name + "_saved.xls";
        WriteFileBytes(file, c.file.data(), c.file.size());
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, file), "");
        book.OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args, TFormulaValue& result,
                             TFunctionContext& context) { ComputeWorksheetFunction(context, name, args, result); };
        for (size_t r = 0; r < c.results.size(); ++r) {
            TFormulaValue v;
            std::vector<TCellRef> chain;
            book.Sheets()[0]->CalcFormulaCell(1, int(r), v, chain);
            EXPECT_TRUE(v.Kind == fvkNumber && v.Number == c.results[r]) << r;
        }
        testcommon::SaveBook(book, saved);
        EXPECT_EQ(book.GetVersion(), xvExcel40);
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, saved), "");
        for (TTabrix2* b : {&book, &again})
            for (size_t r = 0; r < c.texts.size(); ++r) EXPECT_EQ(b->Sheets()[0]->GetCellAsFormula(1, int(r)), c.texts[r]);
        if (testcommon::HasProgram("ssconvert")) {
            EXPECT_EQ(GnumericValues(saved), c.values);
            if (c.gnumericReadsFile) {
                EXPECT_EQ(GnumericValues(file), c.values);
            }
        }
    }
    const struct {
        const char* name;
        Bytes b1;
        const char* why;
    } refused[] = {
        {"external", Cat(Cat({0x1A, 0, 0, 0, 0, 1, 0, 0}, a1), {0x1B, 0, 0, 0}),  // =[other file]Sheet!A1
         "The Excel 2.1 token 1A of a reference to another file has no Excel 4.0 form known here"},
        {"memory area", Cat(Cat({0x26, 0, 0, 0, 9}, a1a2), {0x42, 1, 4}),  // SUM(A1:A2) under a memory area
         "The Excel 2.1 memory token 26 has no Excel 4.0 form known here"},
        // Tokens after a 0, and a jump into a token: not read as written.
        {"after the end", {0x1E, 1, 0, 0, 0x1E, 2, 0, 0x03}, "The formula's tokens end at byte 3 of its 8"},
        {"jump", Cat(a1, {0x1E, 0, 0, 0x0D, 0x19, 0x02, 5, 0x1E, 10, 0, 0x19, 0x08, 8, 0x1E, 20, 0, 0x19, 0x08, 2, 0x42,
                          3, 1}),
         "A jump of the formula leads to byte 16, inside a token"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const Bytes bytes = biff2({r.b1, choose2});
        const std::string file = dir + "/refused.xls";
        WriteFileBytes(file, bytes.data(), bytes.size());
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, file), "");
        EXPECT_EQ(book.Sheets()[0]->GetCellAsFormula(1, 1), "CHOOSE(1,A1)");
        EXPECT_EQ(WriteBookFile(book, file), std::string("The formula of cell B1 has no form in an Excel 4.0 file\r\n") + r.why);
        EXPECT_EQ(book.GetVersion(), xvExcel21);
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

// The array formulas of BIFF3 and BIFF4 files (their ARRAY records lack the 4-byte field
// before the token length that BIFF5 added) are read as arrays, follow inserted rows and are
// written back in the layout of BIFF4, which xlrd reads and Gnumeric computes anew:
// {=A1:A3*2} over B1:B3.
TEST(OldVersions, ArrayFormulasOfPlainFiles) {
    const std::string dir = FreshDir("old_versions_plain_arrays");
    for (const uint16_t bof : {uint16_t(0x0209), uint16_t(0x0409)}) {
        SCOPED_TRACE(bof);
        const Bytes shared = {0x65, 0, 0xC0, 2, 0xC0, 0, 0, 0x1E, 2, 0, 0x05};
        const Bytes member = {0x01, 0, 0, 1, 0};
        std::vector<Rec> records = {{bof, Words({0, 0x10, 0})}};
        for (uint16_t r = 0; r < 3; ++r) {
            Bytes number = Words({r, 0, 0});
            const double value = r + 1.0;
            PutBytes(number, &value, 8);
            records.push_back({0x0203, number});
        }
        for (uint16_t r = 0; r < 3; ++r) {
            Bytes formula = Words({r, 1, 0});
            const double result = 2.0 * (r + 1);
            PutBytes(formula, &result, 8);
            records.push_back({uint16_t(bof == 0x0209 ? 0x0206 : 0x0406), Cat(Cat(formula, Words({0, 5})), member)});
            if (r == 0) records.push_back({0x0221, Cat(Cat(Words({0, 2}), {1, 1}), Cat(Words({0, 11}), shared))});
        }
        records.push_back(Eof());
        const Bytes bytes = Stream(records);
        const std::string file = dir + "/array" + std::to_string(bof) + ".xls";
        WriteFileBytes(file, bytes.data(), bytes.size());
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, file), "");
        TSheet& sheet = *book.Sheets()[0];
        EXPECT_EQ(sheet.GetCellType(1, 2), ckArrayFormula);
        EXPECT_EQ(sheet.GetCellAsFormula(1, 2), "A1:A3*2");
        book.InsertRows(0, 0, 1);
        EXPECT_EQ(sheet.GetCellAsFormula(1, 3), "A2:A4*2");
        sheet.SetCellAsFloat(0, 1, 10);  // the array computes anew from it
        const std::string saved = dir + "/saved" + std::to_string(bof) + ".xls";
        testcommon::SaveBook(book, saved);
        EXPECT_EQ(GnumericValues(saved), "10,20\n2,4\n3,6\n");
        EXPECT_EQ(XlrdDumps({saved})[0].rfind("biff 40\n", 0), 0u);
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, saved), "");
        EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(1, 1), "A2:A4*2");
    }
}

// BIFF5 references to another sheet keep the last row of their grid, 16384, as BIFF8 ones
// keep row 65536: a whole column stays whole, a range down to the last row keeps reaching it.
TEST(OldVersions, Biff5ReferencesToOtherSheetsKeepTheLastRow) {
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, kFixtures + "gnumeric_biff5.xls"), "");
    ASSERT_EQ(book.Sheets()[1]->GetName(), u"Other");
    TSheet& sheet = *book.Sheets()[0];
    sheet.SetCellAsFormula(9, 0, "SUM(Other!A1:A16384)+SUM(Other!B3:B16384)+Other!C3");
    book.InsertRows(1, 0, 2);
    EXPECT_EQ(sheet.GetCellAsFormula(9, 0), "SUM(Other!A1:A16384)+SUM(Other!B5:B16384)+Other!C5");
    book.DeleteRows(1, 0, 0);
    EXPECT_EQ(sheet.GetCellAsFormula(9, 0), "SUM(Other!A1:A16384)+SUM(Other!B4:B16384)+Other!C4");
}

// The sheets Gnumeric reads from a file, in order, each with its kind (a chart sheet is an
// object sheet), and the kinds of the plots of its charts.
std::string GnumericSheetList(const std::string& path) {
    const std::string xml = testcommon::GnumericXml(path);
    std::string list;
    for (size_t at = 0; (at = xml.find("<gnm:SheetName ", at)) != std::string::npos; ++at) {
        const size_t end = xml.find('>', at);
        const bool object = xml.substr(at, end - at).find("gnm:SheetType=\"object\"") != std::string::npos;
        list += xml.substr(end + 1, xml.find('<', end) - end - 1) + (object ? " (chart sheet)\n" : "\n");
    }
    for (size_t at = 0; (at = xml.find("type=\"Gog", at)) != std::string::npos; ++at)
        if (const std::string type = xml.substr(at + 6, xml.find('"', at + 6) - at - 6); type.find("Plot") != std::string::npos)
            list += type + "\n";
    return list;
}

// A BIFF5 workbook of a chart sheet and no worksheet (made by make_chart_only_biff5.py) saves
// with its chart sheet: our reader, xlrd (which lists no chart sheet among its sheets but
// counts its entry) and Gnumeric read the same list of sheets from the copy as from the file.
TEST(OldVersions, Biff5WorkbookOfAChartSheetOnlySavesIt) {
    const std::string dir = FreshDir("old_versions_chart_only");
    const std::string file = dir + "/chart_only_biff5.xls", copy = dir + "/copy.xls";
    fs::copy_file(kFixtures + "chart_only_biff5.xls", file);
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, file), "");
    ASSERT_EQ(book.GetVersion(), xvExcel50);
    ASSERT_EQ(book.Sheets().Count(), 0);
    ASSERT_EQ(book.SheetCharts().Count(), 1);
    testcommon::SaveBook(book, copy);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, copy), "");
    EXPECT_EQ(again.GetVersion(), xvExcel50);
    EXPECT_EQ(again.Sheets().Count(), 0);
    ASSERT_EQ(again.SheetCharts().Count(), 1);
    EXPECT_EQ(again.SheetCharts().GetItem(0)->Name, u"Plot");
    EXPECT_EQ(GnumericSheetList(file), "Plot (chart sheet)\nGogBarColPlot\n");
    EXPECT_EQ(GnumericSheetList(copy), GnumericSheetList(file));
    const std::vector<std::string> xlrd = XlrdSheetCounts({file, copy});
    EXPECT_EQ(xlrd[0], "biff 50 entries 1 worksheets 0");
    EXPECT_EQ(xlrd[1], xlrd[0]);
}

// A BIFF8 workbook's formulas go to BIFF4 and BIFF5 in their tokens: cell formulas, and the
// shared tokens of array formulas in their ARRAY records (relative to the array's first
// cell, in the array class); Gnumeric computes the same from the three files. What the older
// version has no form for is refused, naming the cell, and the workbook keeps its version:
// the functions Excel 5.0 added (in BIFF4) and Excel 97 added, and names (in BIFF4, whose
// files keep none of a BIFF8 workbook).
TEST(OldVersions, Biff8FormulasGoToBiff4AndBiff5OrAreRefused) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("old_versions_biff8_formulas");
    const char* formulas[] = {"ROUND(A1/3,2)+SUM(A1:A3)", "IF(ISERROR(1/0),\"err\",\"ok\")&A2",
                              "MAX(A1:A3)-MIN(A1:A3)*2^2", "COUNT(A1:A3,5,\"x\")", "#N/A"};
    for (const std::string& source : {testcommon::CorpusFile("sheetjs/formulae_test_simple.xls"), std::string()}) {
        SCOPED_TRACE(source);
        std::string values[3];
        int i = 0;
        for (const TExcelVersion version : {xvExcel97, xvExcel40, xvExcel50}) {
            TTabrix2 book;
            if (!source.empty()) {
                ASSERT_EQ(ReadBookFile(book, source), "");
            } else {
                TSheet& sheet = *book.Sheets()[0];
                for (int r = 0; r < 3; ++r) sheet.SetCellAsFloat(0, r, r * 2 + 1);
                for (int r = 0; r < int(std::size(formulas)); ++r) sheet.SetCellAsFormula(1, r, formulas[r]);
            }
            book.SetVersion(version);
            ASSERT_EQ(book.GetVersion(), version);
            const std::string out = dir + "/" + (source.empty() ? "new" : "corpus") + std::to_string(int(version)) + ".xls";
            testcommon::SaveBook(book, out);
            values[i++] = GnumericValues(out);
            // xlrd reads the cells with their formats (a new workbook's XF indexes are its
            // own in every version).
            const testcommon::XlrdBook xlrd = testcommon::ReadWithXlrd({out}).at(out);
            ASSERT_TRUE(xlrd.Read) << xlrd.Failure;
            const testcommon::XlrdCell* a1 = testcommon::FindCell(xlrd, 0, 0, 0);
            ASSERT_NE(a1, nullptr);
            EXPECT_EQ(a1->Number, 1);
        }
        EXPECT_NE(values[0].find(source.empty() ? "1,9.33\n3,err3\n5,1\n,4\n,#N/A" : "#VALUE!,55,#VALUE!,55"),
                  std::string::npos)
            << values[0];
        EXPECT_EQ(values[1], values[0]);
        EXPECT_EQ(values[2], values[0]);
    }
    // Where BIFF5 takes the formula, the saved file holds it: our reader reads its text
    // back, xlrd reads the cell and Gnumeric computes the value given (Sheet2!A1 holds 7);
    // references to the workbook's sheets go through the link table the workbook gains.
    const struct {
        const char* formula;
        const char* biff5;  // the value Gnumeric computes from the BIFF5 file; nullptr: refused
    } refused[] = {{"SUMIF(A1:A3,\">1\")", "0"},
                   {"CONCATENATE(\"a\",A1)", "a"},
                   {"Sheet2!A1+1", "8"},
                   {"SUM(Sheet2!A1:B2)*Sheet2!$A$1", "49"},
                   {"AVERAGEA(A1:A3)", nullptr},
                   {"Total+1", nullptr}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.formula);
        for (const TExcelVersion version : {xvExcel40, xvExcel50}) {
            TTabrix2 book;
            TInternalName* name = book.GetInternalNames()->Add();
            name->SetName(u"Total");
            name->SetDefinition(u"Sheet1!$A$1");
            book.Sheets().Add(0)->SetName(u"Sheet2");
            book.Sheets()[1]->SetCellAsFloat(0, 0, 7);
            book.Sheets()[0]->SetCellAsFormula(2, 4, c.formula);
            const std::string message = testcommon::MessageOf([&] { book.SetVersion(version); });
            if (version == xvExcel50 && c.biff5) {
                EXPECT_EQ(message, "(no exception)");
                const std::string out = dir + "/biff5_takes_" + std::to_string(&c - refused) + ".xls";
                testcommon::SaveBook(book, out);
                TTabrix2 again;
                ASSERT_EQ(ReadBookFile(again, out), "");
                EXPECT_EQ(again.GetVersion(), xvExcel50);
                EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(2, 4), c.formula);
                const testcommon::XlrdBook xlrd = testcommon::ReadWithXlrd({out}).at(out);
                ASSERT_TRUE(xlrd.Read) << xlrd.Failure;
                EXPECT_NE(testcommon::FindCell(xlrd, 0, 4, 2), nullptr);
                EXPECT_EQ(GnumericSheets(out), std::string("== sheet\n") + c.biff5 + "\n== sheet\n7\n");
                continue;
            }
            EXPECT_EQ(message.rfind("The formula of cell C5 of sheet 1 has no form in this file version\r\n", 0), 0u)
                << message;
            EXPECT_EQ(book.GetVersion(), xvExcel97);
        }
    }
}

// A BIFF5 workbook refuses what its tokens can not hold (a reference to another book)
// and what BIFF5 does not have (a function of Excel 97), keeping the cell. A workbook
// going back to BIFF5 carries its references to its own sheets, through a link table of
// its sheets made anew.
TEST(OldVersions, Biff5RefusesWhatItsTokensDoNotHold) {
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, kFixtures + "gnumeric_biff5.xls"), "");
    TSheet& sheet = *book.Sheets()[0];
    EXPECT_NE(testcommon::MessageOf([&] { sheet.SetCellAsFormula(9, 9, "AVERAGEA(A1:A3)"); }).find("AVERAGEA"),
              std::string::npos);
    EXPECT_EQ(testcommon::MessageOf([&] { sheet.SetCellAsFormula(9, 9, "'C:\\dir\\[book.xls]Data'!A1"); }),
              "References to other sheets can be written only into Excel 5.0 and 97 workbooks");
    EXPECT_EQ(sheet.GetCell(9, 9), nullptr);

    TTabrix2 later;
    ASSERT_EQ(ReadBookFile(later, kFixtures + "gnumeric_biff5.xls"), "");
    later.SetVersion(xvExcel97);
    const std::string other = WideToUtf8(later.Sheets()[1]->GetName());
    later.Sheets()[0]->SetCellAsFormula(9, 9, other + "!A1+1");
    later.Sheets()[1]->SetCellAsFormula(9, 9, "SUM(" + WideToUtf8(later.Sheets()[0]->GetName()) + "!B2:C3)");
    later.SetVersion(xvExcel50);
    EXPECT_EQ(later.Sheets()[0]->GetCellAsFormula(9, 9), other + "!A1+1");
    const std::string path = FreshDir("old_versions_back_to_biff5") + "/back.xls";
    testcommon::SaveBook(later, path);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, path), "");
    EXPECT_EQ(again.GetVersion(), xvExcel50);
    EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(9, 9), other + "!A1+1");
    EXPECT_EQ(again.Sheets()[1]->GetCellAsFormula(9, 9), "SUM(" + WideToUtf8(again.Sheets()[0]->GetName()) + "!B2:C3)");
}

// A name of the whole workbook defined or defined anew, as the host does it: a BIFF5
// workbook takes a NAME record of its own layout, a BIFF8 one a name of its list.
void DefineName(TTabrix2& book, const std::u16string& name, const std::u16string& definition) {
    if (book.GetVersion() == xvExcel50) {
        DefineBiff5Name(book, name, definition);
        return;
    }
    if (book.GetVersion() <= xvExcel40) {
        DefinePlainName(book, name, definition);
        return;
    }
    TInternalNames& names = *book.GetInternalNames();
    const int found = names.FindName(name);
    TInternalName* added = found >= 0 ? names.GetItem(found) : names.Add();
    if (found < 0) added->SetName(name);
    added->SetDefinition(definition);
}

// A new workbook made BIFF5 takes names and references to other sheets before its
// record lists exist: they are made first, and the names read back.
TEST(OldVersions, NewBiff5WorkbookTakesNames) {
    const std::string path = FreshDir("old_versions_new_biff5") + "/new.xls";
    TTabrix2 book;
    book.Sheets().Add(0);
    book.Sheets().Add(0);
    book.SetVersion(xvExcel50);
    const std::string other = WideToUtf8(book.Sheets()[1]->GetName());
    DefineName(book, u"Place", Utf8ToWide(other + "!$C$3"));
    book.Sheets()[0]->SetCellAsFormula(0, 0, other + "!A1+Place");
    testcommon::SaveBook(book, path);
    TTabrix2 again;
    ASSERT_EQ(ReadBookFile(again, path), "");
    EXPECT_EQ(again.GetVersion(), xvExcel50);
    EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(0, 0), other + "!A1+Place");
    int position = -1, col = -1, row = -1;
    ASSERT_TRUE(Biff5NamedCell(again, u"Place", position, col, row));
    EXPECT_EQ(std::vector<int>({position, col, row}), std::vector<int>({1, 2, 2}));
}

// Names and references to other sheets in a BIFF5 workbook as in its BIFF8 copy: a sheet
// added, formulas over it (one sheet, a span of sheets, names of an area and a cell of it
// and of a span), rows inserted in it and deleted. Our reader reads the formulas back moved, xlrd reads
// the same names and areas, and Gnumeric computes the same values from both files.
TEST(OldVersions, NamesAndSheetReferencesOfBiff5WorkbooksAsInBiff8Ones) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("old_versions_biff5_names");
    // A file of SheetJS (no link table) and one of Gnumeric (tables in the globals and in
    // every sheet).
    for (const std::string& f : {kFixtures + "sheetjs_biff5.xls", kFixtures + "gnumeric_biff5.xls"}) {
        SCOPED_TRACE(f);
        std::string saved[2];
        int sheets = 0;
        for (const TExcelVersion version : {xvExcel50, xvExcel97}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, f), "");
            book.SetVersion(version);
            const std::string first = WideToUtf8(book.Sheets()[0]->GetName());
            TSheet& extra = *book.Sheets().Add(0);
            sheets = book.Sheets().Count();
            const std::string name = WideToUtf8(extra.GetName());
            extra.SetCellAsFloat(0, 0, 7);
            extra.SetCellAsFloat(1, 1, 5);
            DefineName(book, u"Total", Utf8ToWide(name + "!$A$1:$B$2"));
            DefineName(book, u"Corner", Utf8ToWide(name + "!$B$2"));
            DefineName(book, u"Span", Utf8ToWide(first + ":" + name + "!$A$1"));
            TSheet& sheet = *book.Sheets()[0];
            // A span of sheets is read back by us and, in the name, by xlrd: Gnumeric takes
            // the last sheet of a BIFF5 span from the wrong EXTERNSHEET.
            sheet.SetCellAsFormula(6, 1, "SUM(" + first + ":" + name + "!A1)");
            EXPECT_EQ(sheet.GetCellAsFormula(6, 1), "SUM(" + first + ":" + name + "!A1)");
            sheet.SetCellAsFormula(6, 1, "1");
            sheet.SetCellAsFormula(7, 1, name + "!A1*2+SUM(" + first + "!A1)");
            sheet.SetCellAsFormula(8, 1, "SUM(Total)+Corner");
            DefineName(book, u"Corner", Utf8ToWide(name + "!$A$1"));  // a new definition
            book.InsertRows(sheets - 1, 0, 2);
            book.DeleteRows(sheets - 1, 0, 0);  // A1 is at A2 now; a span of sheets stays
            EXPECT_EQ(sheet.GetCellAsFormula(7, 1), name + "!A2*2+SUM(" + first + "!A1)");
            if (version == xvExcel50) {
                int position = -1, col = -1, row = -1;
                ASSERT_TRUE(Biff5NamedCell(book, u"corner", position, col, row));
                EXPECT_EQ(std::vector<int>({position, col, row}), std::vector<int>({sheets - 1, 0, 1}));
                EXPECT_FALSE(Biff5NamedCell(book, u"Nowhere", position, col, row));
                EXPECT_EQ(testcommon::MessageOf([&] { Biff5NamedCell(book, u"Span", position, col, row); }),
                          "Name does not refer to a sheet of this workbook.");
            }
            std::string& out = saved[version == xvExcel97];
            out = dir + "/" + fs::path(f).stem().string() + (version == xvExcel97 ? "_8.xls" : "_5.xls");
            testcommon::SaveBook(book, out);
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, out), "");
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(8, 1), "SUM(Total)+Corner");
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(7, 1), name + "!A2*2+SUM(" + first + "!A1)");
        }
        // The names defined here (a BIFF8 copy does not take the BIFF5 file's own names).
        const std::vector<std::string> dumps = XlrdFormats({saved[0], saved[1]});
        auto namesOf = [](const std::string& dump) {
            std::string lines;
            for (const char* name : {"\nname Total ", "\nname Corner ", "\nname Span "})
                if (const size_t at = dump.find(name); at != std::string::npos)
                    lines += dump.substr(at + 1, dump.find('\n', at + 1) - at);
            return lines;
        };
        const std::string sheet = std::to_string(sheets - 1) + ", " + std::to_string(sheets);
        EXPECT_EQ(namesOf(dumps[0]), "name Total -1 (" + sheet + ", 1, 3, 0, 2)\nname Corner -1 (" + sheet +
                                         ", 1, 2, 0, 1)\nname Span -1 (0, " + std::to_string(sheets) +
                                         ", 0, 1, 0, 1)\n");
        EXPECT_EQ(namesOf(dumps[0]), namesOf(dumps[1]));
        const std::string biff5 = GnumericSheets(saved[0]);
        EXPECT_NE(biff5.find(",19"), std::string::npos) << biff5;  // SUM(Total)+Corner: 7 + 5 + 7
        EXPECT_EQ(biff5, GnumericSheets(saved[1]));
    }
}

// BIFF5 files with names: of the workbook, of sheets, built-in ones (Gnumeric's), names used
// by formulas and a macro's name called as a function.
std::vector<std::string> Biff5FilesWithNames() {
    const std::string corpus = testcommon::CorpusFile("sheetjs/");
    return {kFixtures + "gnumeric_biff5.xls", corpus + "biff5_defined_names_simple.xls",
            corpus + "biff5_named_ranges_2011.xls", corpus + "defined_names_unicode.biff5.xls",
            corpus + "biff5_number_format.xls"};
}

// Every version read converts in the engine to BIFF8 and to BIFF5 with its sheets, values,
// number formats, fonts, widths and names as xlrd reads them.
TEST(OldVersions, EveryVersionConvertsToBiff8AndBiff5) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("old_versions_convert");
    std::vector<std::string> files = PlainFiles();
    files.push_back(kFixtures + "sheetjs_biff5.xls");
    for (const std::string& f : Biff5FilesWithNames()) files.push_back(f);
    std::vector<std::string> originals, converted;
    for (const std::string& f : files) {
        for (const TExcelVersion version : {xvExcel97, xvExcel50}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, f), "") << f;
            book.SetVersion(version);
            const std::string out = dir + "/" + fs::path(f).stem().string() + (version == xvExcel97 ? "_8.xls" : "_5.xls");
            testcommon::SaveBook(book, out);
            originals.push_back(f);
            converted.push_back(out);
        }
    }
    const std::vector<std::string> before = XlrdFormats(originals), after = XlrdFormats(converted);
    for (size_t i = 0; i < originals.size(); ++i) {
        // A plain file's one sheet is "Sheet1" in the copies; xlrd names it "Sheet 1".
        std::string expected = WithoutVersion(before[i]);
        const std::string xlrdName = "sheet " + testcommon::HexOf("Sheet 1") + "\n";
        if (expected.rfind(xlrdName, 0) == 0)
            expected = "sheet " + testcommon::HexOf("Sheet1") + "\n" + expected.substr(xlrdName.size());
        // xlrd reads no names before BIFF5: a plain file's names, which its BIFF8 copy
        // takes, are checked apart.
        std::string copy = WithoutVersion(after[i]);
        if (before[i].rfind("biff 2", 0) == 0 || before[i].rfind("biff 3", 0) == 0 || before[i].rfind("biff 4", 0) == 0)
            copy = WithoutNames(copy);
        EXPECT_EQ(FirstDifference(expected, copy), "") << converted[i];
    }
}

// A sheet of BIFF2 to BIFF5 has 16,384 rows: going to such a version, a workbook with a cell
// past them (a blank one too) is refused, naming the cell, and stays as it was; within them
// it goes. A BIFF5 or plain file that holds a row past them (as a writer may make one) opens
// and saves with it as read.
TEST(OldVersions, CellsPastRow16384RefuseAnOlderVersionAndStayAsRead) {
    for (const TExcelVersion to : {xvExcel50, xvExcel40}) {
        TTabrix2 book;
        book.Sheets().Add(0);
        book.Sheets()[0]->SetCellAsFloat(0, 16383, 1);
        book.Sheets()[1]->SetBlankCell(3, 16384, 15);  // D16385 of the second sheet
        book.Sheets()[1]->SetCellAsFloat(4, 20000, 2);
        EXPECT_EQ(MessageOf([&] { book.SetVersion(to); }),
                  "Cell D16385 of sheet 2 lies past row 16384, the last row of a sheet of that file version");
        EXPECT_EQ(book.GetVersion(), xvExcel97);
        EXPECT_EQ(book.Sheets()[1]->GetCellAsFloat(4, 20000), 2);
        book.Sheets()[1]->DeleteCell(3, 16384);
        book.Sheets()[1]->DeleteCell(4, 20000);
        book.SetVersion(to);
        EXPECT_EQ(book.GetVersion(), to);
        EXPECT_EQ(book.Sheets()[0]->GetCellAsFloat(0, 16383), 1);
    }
    // A number put at row 20001 of the sheet of a BIFF5 file and of a plain BIFF4 file.
    const Bytes biff5 = ReadFileBytes(kFixtures + "sheetjs_biff5.xls");
    std::vector<std::vector<Rec>> parts = Substreams(Records(biff5, u"Book"));
    ASSERT_GE(parts.size(), 2u);
    parts[1].insert(parts[1].end() - 1, Number(20000, 1, 7));
    std::vector<size_t> order;
    for (size_t i = 0; i + 1 < parts.size(); ++i) order.push_back(i);
    const Bytes biff5Far = Compound(Arranged(parts[0], {parts.begin() + 1, parts.end()}, order), u"Book");
    std::vector<Rec> plain = StreamRecords(ReadFileBytes(kFixtures + "plain_formulas_biff4.xls"));
    ASSERT_FALSE(plain.empty());
    plain.insert(plain.end() - 1, Number(20000, 1, 7));
    const std::string dir = FreshDir("old_versions_far_rows");
    for (const std::string& path : {SaveFile(biff5Far, "biff5_far"), SaveFile(Stream(plain), "biff4_far")}) {
        SCOPED_TRACE(path);
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, path), "");
        const TExcelVersion version = book.GetVersion();
        EXPECT_EQ(book.Sheets()[0]->GetCellAsFloat(1, 20000), 7);
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, testcommon::SaveBook(book, dir + "/" + fs::path(path).filename().string())), "");
        EXPECT_EQ(again.GetVersion(), version);
        EXPECT_EQ(again.Sheets()[0]->GetCellAsFloat(1, 20000), 7);
    }
}

// The names of a BIFF5 workbook going to BIFF8 join its list of names, and its formulas that
// use them are written anew with them: Gnumeric computes the same from the BIFF8 copy as
// from the file (a macro of the file it can not run), and a formula typed into the copy
// finds the names.
TEST(OldVersions, Biff5NamesComeIntoBiff8ForGnumeric) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = FreshDir("old_versions_biff5_names_to_8");
    for (const std::string& f : Biff5FilesWithNames()) {
        SCOPED_TRACE(f);
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, f), "");
        book.SetVersion(xvExcel97);
        ASSERT_GT(book.GetInternalNames()->Count(), 0);
        const std::string out = dir + "/" + fs::path(f).filename().string();
        testcommon::SaveBook(book, out);
        if (f.find("number_format") == std::string::npos) {
            // Gnumeric writes its CSV files beside the file it reads.
            const std::string original = dir + "/original_" + fs::path(f).filename().string();
            fs::copy_file(f, original);
            EXPECT_EQ(GnumericSheets(out), GnumericSheets(original));
            continue;
        }
        // The macro's name calls it as a function, through function 255.
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, out), "");
        EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(2, 1), "NumFmt(B2)");
    }
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, testcommon::CorpusFile("sheetjs/biff5_named_ranges_2011.xls")), "");
    const std::string formula = book.Sheets()[0]->GetCellAsFormula(4, 1);
    book.SetVersion(xvExcel97);
    EXPECT_EQ(book.Sheets()[0]->GetCellAsFormula(4, 1), formula);
    book.Sheets()[0]->SetCellAsFormula(6, 1, formula);
    EXPECT_EQ(book.Sheets()[0]->GetCellAsFormula(6, 1), formula);
}

// A BIFF5 name whose definition BIFF8 can not take (here one that can not be read)
// refuses the change of version, naming it, and leaves the workbook as it was.
TEST(OldVersions, Biff5NameBiff8CanNotTakeRefusesTheChange) {
    TTabrix2 book;
    ASSERT_EQ(ReadBookFile(book, kFixtures + "sheetjs_biff5.xls"), "");
    DefineBiff5Name(book, u"Good", u"Data!$A$1");
    // NAME of BIFF5: options, key, name length, token length, EXTERNSHEET, sheet, four
    // text lengths, the name, the tokens (0xFF is no token).
    const std::vector<uint8_t> record = testcommon::BytesOfHex("0000" "00" "06" "0100" "0000" "0000" "00000000" +
                                                               testcommon::HexOf("Broken") + "ff");
    book.GlobalStorage().InsertRecord(book.GlobalStorage().Count() - 1, BIFFRECID_NAME, record.data(),
                                      uint16_t(record.size()));
    NoteBiff5Names(*book.FormulaHandler().GetHandler(), book);
    book.Sheets()[0]->SetCellAsFormula(7, 7, "Good*2");
    EXPECT_EQ(testcommon::MessageOf([&] { book.SetVersion(xvExcel97); }).rfind("The name Broken has no form in this file version\r\n", 0), 0u);
    EXPECT_EQ(book.GetVersion(), xvExcel50);
    EXPECT_EQ(book.GetInternalNames()->Count(), 0);
    EXPECT_EQ(book.Sheets()[0]->GetCellAsFormula(7, 7), "Good*2");
}

// The names of a plain file, its own and one added, come into BIFF8 and BIFF5 copies
// naming its one sheet, so that formulas over them convert: xlrd reads the names and
// Gnumeric computes the same from the copies as from the file saved as BIFF4. The files'
// own Total is A1:A7, relative, which the copies keep relative.
TEST(OldVersions, PlainNamesComeIntoBiff8AndBiff5) {
    const std::string dir = FreshDir("old_versions_plain_names_to_8");
    for (const char* f : {"plain_formulas_biff3.xls", "plain_formulas_biff4.xls"}) {
        SCOPED_TRACE(f);
        std::vector<std::string> saved;
        for (const TExcelVersion version : {xvExcel40, xvExcel97, xvExcel50}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, kFixtures + f), "");
            TSheet& sheet = *book.Sheets()[0];
            DefineName(book, u"Block", sheet.GetName() + u"!$A$2:$A$4");
            sheet.SetCellAsFormula(2, 0, "SUM(Block)*100+ROWS(Total)");
            book.SetVersion(version);
            EXPECT_EQ(sheet.GetCellAsFormula(2, 0), "SUM(Block)*100+ROWS(Total)");
            saved.push_back(dir + "/" + fs::path(f).stem().string() + "_" + std::to_string(int(version)) + ".xls");
            testcommon::SaveBook(book, saved.back());
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, saved.back()), "");
            EXPECT_EQ(again.GetVersion(), version);
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(2, 0), "SUM(Block)*100+ROWS(Total)");
        }
        for (const std::string& dump : XlrdFormats({saved[1], saved[2]})) {
            EXPECT_NE(dump.find("\nname Block -1 (0, 1, 1, 4, 0, 1)\n"), std::string::npos) << dump;
            EXPECT_NE(dump.find("\nname Total -1 (0, 1, 0, 7, 0, 1)\n"), std::string::npos) << dump;
        }
        if (!testcommon::HasProgram("ssconvert")) continue;
        const std::string values = GnumericValues(saved[0]);
        EXPECT_NE(values.find("1,2,907\n"), std::string::npos) << values;
        EXPECT_EQ(GnumericValues(saved[1]), values);
        EXPECT_EQ(GnumericValues(saved[2]), values);
    }
}

// The edit of a host: formulas written (over cells, a range, a name), a name defined, two
// rows inserted above them and one deleted.
void EditAsAHostDoes(TTabrix2& book) {
    TSheet& sheet = *book.Sheets()[0];
    sheet.SetCellAsFormula(7, 19, "SUM(A1:D5)*2+COUNT(A1:D5)");
    sheet.SetCellAsFormula(7, 20, "IF(COUNT(A1:A5)>1,\"big\",\"small\")&ROUND(2.5,0)");
    DefineName(book, u"Corner", u"'" + sheet.GetName() + u"'!$A$2:$B$3");
    sheet.SetCellAsFormula(7, 21, "COUNT(Corner)+ROWS(Corner)*10");
    book.InsertRows(0, 1, 2);
    book.DeleteRows(0, 0, 0);
}

// A dump of xlrd with the plain file's sheet named as in its BIFF8 copy.
std::string AsInBiff8Copy(const std::string& dump) {
    std::string out = WithoutVersion(dump);
    const std::string xlrdName = "sheet " + testcommon::HexOf("Sheet 1") + "\n";
    if (out.rfind(xlrdName, 0) == 0) out = "sheet " + testcommon::HexOf("Sheet1") + "\n" + out.substr(xlrdName.size());
    return out;
}

// Older workbooks edited as first-class files, for each version and writer at hand: a file
// edited as a host does and saved in its own version (BIFF2 and BIFF3 ones as BIFF4)
// reads in xlrd with the same values, formats, widths and names as the same edit saved
// from a BIFF8 copy, and Gnumeric computes the same from both.
TEST(OldVersions, EditsOfEveryVersionReadInXlrdAndGnumericAsInBiff8) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string corpus = testcommon::CorpusDir() + "/";
    struct Case {
        std::string file;
        TExcelVersion saved;  // the version of the saved file
    };
    const std::vector<Case> cases = {
        {kFixtures + "sheetjs_biff2.xls", xvExcel40},
        {kFixtures + "biff2_columns.xls", xvExcel40},
        {kFixtures + "biff2_columns_attributes.xls", xvExcel40},
        {corpus + "sheetjs/crlf_CRLFX5_2.XLS", xvExcel40},
        {kFixtures + "sheetjs_biff3.xls", xvExcel40},
        {corpus + "sheetjs/crlf_CRLFX5_3.XLS", xvExcel40},
        {kFixtures + "sheetjs_biff4.xls", xvExcel40},
        {corpus + "sheetjs/crlf_CRLFX5_4.XLS", xvExcel40},
        {corpus + "sheetjs/crlf_CRLFR9_4.XLS", xvExcel40},
        {corpus + "xlrd/biff4_no_format_no_window2.xls", xvExcel40},
        {kFixtures + "sheetjs_biff5.xls", xvExcel50},
        {kFixtures + "gnumeric_biff5.xls", xvExcel50},
        {corpus + "sheetjs/crlf_CRLFX5_5.XLS", xvExcel50},
        {corpus + "sheetjs/artifacts_quattro_write_57.xls", xvExcel50},
        {corpus + "sheetjs/biff5_cell_style_simple.xls", xvExcel50},
    };
    const std::string dir = FreshDir("old_versions_edits");
    std::vector<std::string> files;  // per case: its own version, then its BIFF8 copy
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const bool biff8 : {false, true}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, c.file), "");
            if (biff8) book.SetVersion(xvExcel97);
            EditAsAHostDoes(book);
            const std::string out = dir + "/" + fs::path(c.file).stem().string() + (biff8 ? "_8.xls" : "_own.xls");
            testcommon::SaveBook(book, out);
            const std::vector<uint8_t> head = ReadFileBytes(out);
            if (!biff8 && c.saved == xvExcel40) {
                EXPECT_TRUE(head.size() > 2 && head[0] == 0x09 && head[1] == 0x04);
            }
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, out), "");
            EXPECT_EQ(again.GetVersion(), biff8 ? xvExcel97 : c.saved);
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(7, 20), "SUM(A1:D6)*2+COUNT(A1:D6)");
            EXPECT_EQ(again.Sheets()[0]->GetCellAsFormula(7, 22), "COUNT(Corner)+ROWS(Corner)*10");
            files.push_back(out);
        }
    }
    const std::vector<std::string> dumps = XlrdFormats(files);
    for (size_t i = 0; i < cases.size(); ++i) {
        // xlrd reads no names from BIFF4 files; Gnumeric does, below.
        std::string copy = AsInBiff8Copy(dumps[2 * i + 1]);
        if (cases[i].saved == xvExcel40) copy = WithoutNames(copy);
        EXPECT_EQ(FirstDifference(copy, AsInBiff8Copy(dumps[2 * i])), "") << files[2 * i];
        EXPECT_NE(dumps[2 * i + 1].find("\nname Corner -1 (0, 1, 2, 4, 0, 2)\n"), std::string::npos);
        const std::string own = GnumericSheets(files[2 * i]);
        EXPECT_TRUE(own.find("big3") != std::string::npos || own.find("small3") != std::string::npos) << files[2 * i] << own;
        EXPECT_EQ(own, GnumericSheets(files[2 * i + 1])) << files[2 * i];
    }
}

}  // namespace
}  // namespace xls

// The styles of a workbook as xlrd reads them: "<name> <built-in> <XF index>" lines, sorted.
std::string XlrdStyles(const std::string& file) {
    return testcommon::RunPython(
        {"-c",
         "import sys, xlrd\n"
         "b = xlrd.open_workbook(sys.argv[1], formatting_info=True, encoding_override='cp1252')\n"
         "for n, (builtin, xf) in sorted(b.style_name_map.items()): print(n, builtin, xf)",
         file});
}

// The styles of the user's own that a BIFF3 or BIFF4 file names (a name of the code page's
// 8-bit text, Excel 3.0's "Comma [0]" among them) stay with the workbook saved as BIFF4, BIFF5
// and BIFF8, each in its version's layout, beside the built-in ones: xlrd reads the same
// styles from every copy as from the file. The BIFF5 and BIFF8 copies, whose STYLE records
// the reader keeps raw, keep them too when saved in the other versions.
TEST(OldVersions, UserStylesOfPlainFilesReachXlrdInEverySave) {
    const std::string dir = FreshDir("old_versions_user_styles");
    const Bytes font = Cat(Words({200, 0, 0x7FFF}), {5, 'A', 'r', 'i', 'a', 'l'});
    const Bytes styles[] = {Words({0x8000, 0xFF00}), Words({0x8010, 0xFF03}),
                            Cat(Words({15}), {9, 'C', 'o', 'm', 'm', 'a', ' ', '[', '0', ']'}),
                            Cat(Words({14}), {4, 'C', 'a', 'f', 0xE9})};
    struct Layout {
        uint16_t bof, xf;
        Bytes styleXF, cellXF;
    };
    const Layout layouts[] = {
        {0x0209, 0x0243, {0, 0, 5, 0, 0xF0, 0xFF, 0, 0xCE, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0xCE, 0, 0, 0, 0}},
        {0x0409, 0x0443, {0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xCE, 0, 0, 0, 0}, {0, 0, 1, 0, 0x20, 1, 0, 0xCE, 0, 0, 0, 0}}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.bof);
        std::vector<Rec> records = {{layout.bof, Words({0, 0x10, 0})}, {0x0231, font}};
        for (int i = 0; i < 16; ++i) records.push_back({layout.xf, layout.styleXF});
        records.push_back({layout.xf, layout.cellXF});
        for (const Bytes& style : styles) records.push_back({0x0293, style});
        records.push_back({0x0203, Cat(Words({0, 0, 16}), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})});
        records.push_back(Eof());
        const std::string file = dir + "/styles_" + std::to_string(layout.bof) + ".xls";
        const Bytes bytes = Stream(records);
        WriteFileBytes(file, bytes.data(), bytes.size());
        const std::string expected = XlrdStyles(file);
        ASSERT_NE(expected.find("Comma [0] 0 15\n"), std::string::npos) << expected;
        ASSERT_NE(expected.find("Café 0 14\n"), std::string::npos) << expected;
        std::vector<std::string> laterKinds;
        for (const TExcelVersion version : {xvExcel40, xvExcel50, xvExcel97}) {
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, file), "");
            book.SetVersion(version);
            const std::string saved = testcommon::SaveBook(book, dir + "/saved_" + std::to_string(layout.bof) + "_" +
                                                                     std::to_string(int(version)) + ".xls");
            EXPECT_EQ(XlrdStyles(saved), expected) << version;
            if (version != xvExcel40) laterKinds.push_back(saved);
        }
        for (const std::string& later : laterKinds)
            for (const TExcelVersion version : {xvExcel40, xvExcel50, xvExcel97}) {
                TTabrix2 book;
                ASSERT_EQ(ReadBookFile(book, later), "");
                book.SetVersion(version);
                const std::string saved = testcommon::SaveBook(book, later + "_as_" + std::to_string(int(version)) + ".xls");
                EXPECT_EQ(XlrdStyles(saved), expected) << later << " as " << version;
            }
    }
}

}  // namespace
}  // namespace xls
