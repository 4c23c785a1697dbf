// Records longer than their version's limit (8,224 data bytes in BIFF8, 2,080 before it):
// other readers read them whole (xlrd a NUMBER with padding), and so does ours, so that no
// cell is lost without a word and a save keeps it; a record kept as read stays as long as it
// came. Where a long record's layout cannot hold what it says, the file is refused with a
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/record_builder.h"
#include "common/test_common.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/cfb/compound_file.h"
#include "platform/files.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace testcommon;

constexpr uint16_t kUnknownId = 0x1234;  // a record no part of the engine takes

Rec Padded(Rec r, size_t length) {
    r.data.resize(length, 0);
    return r;
}

// The workbook with every BOUNDSHEET offset naming its sheet, as other readers need it.
Bytes NamedByOffsets(std::vector<std::vector<Rec>> parts, const char16_t* stream = u"Workbook") {
    const std::vector<Rec> globals = parts.front();
    parts.erase(parts.begin());
    std::vector<size_t> order(parts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    return Compound(Arranged(globals, parts, order), stream);
}

// Formulas in BIFF8 records padded to length: C5*2 in C7, a text with its STRING record in
// C8, and in C9 a sum over an array constant, whose values follow the tokens, before the
// padding.
std::vector<Rec> PaddedFormulas(size_t length) {
    const Bytes timesTwo = Cat(Cat({0x44}, Words({4, 0xC002})), {0x1E, 2, 0, 0x05});
    const Bytes text = {0x17, 2, 0, 'a', 'b'};
    Rec sum = Formula(8, 2, 15, Double(3), 0, Cat(Cat({0x60}, Bytes(7, 0)), {0x22, 1, 4, 0}));
    sum.data = Cat(Cat(sum.data, Cat({1, 0, 0, 1}, Double(1))), Cat({1}, Double(2)));
    return {Padded(Formula(6, 2, 15, Double(-0.25), 0, timesTwo), length),
            Padded(Formula(7, 2, 15, Special(0, 0), 0, text), length), Rec{0x0207, {2, 0, 0, 'a', 'b'}},
            Padded(sum, length)};
}

// The formulas of PaddedFormulas read, their rows moved by moved.
void ExpectPaddedFormulas(TSheet& sheet, int moved = 0) {
    EXPECT_EQ(sheet.GetCellAsFormula(2, 6 + moved), "C" + std::to_string(5 + moved) + "*2");
    EXPECT_EQ(sheet.GetCellAsFloat(2, 6 + moved), -0.25);
    EXPECT_EQ(sheet.GetCellAsFormula(2, 7 + moved), "\"ab\"");
    EXPECT_EQ(sheet.GetCellAsString(2, 7 + moved), u"ab");
    EXPECT_EQ(sheet.GetCellAsFormula(2, 8 + moved), "SUM({1,2})");
    EXPECT_EQ(sheet.GetCellAsFloat(2, 8 + moved), 3.0);
}

// The lengths of a workbook stream's FORMULA records (any version's id), and of its ARRAY ones.
std::vector<size_t> FormulaLengths(const std::vector<Rec>& recs) {
    std::vector<size_t> lengths;
    for (const Rec& r : recs)
        if ((r.id & 0xFF) == 0x06 && r.id <= 0x0406) lengths.push_back(r.data.size());
    return lengths;
}
std::vector<size_t> ArrayLengths(const std::vector<Rec>& recs) {
    std::vector<size_t> lengths;
    for (const Rec& r : recs)
        if (r.id == 0x0221) lengths.push_back(r.data.size());
    return lengths;
}

// A BIFF8 sheet of numbers, two of them padded past the limit, and a long record of no
// known kind.
Bytes Biff8Book() {
    Bytes unknown(9000);
    for (size_t i = 0; i < unknown.size(); ++i) unknown[i] = uint8_t(i * 7);
    return NamedByOffsets(Substreams(Records(OneSheet({Number(0, 0, 1.5), Padded(Number(1, 0, 2.5), 8225),
                                                       Padded(Number(2, 1, 3.5), 9000), Rec{kUnknownId, unknown},
                                                       Number(3, 0, 4.5), Number(4, 2, -0.125), PaddedFormulas(9000)[0],
                                                       PaddedFormulas(9000)[1], PaddedFormulas(9000)[2],
                                                       PaddedFormulas(9000)[3], Window2(0x06B6, 0, 0)}))));
}

// SheetJS's BIFF5 workbook with a NUMBER of 3,000 bytes and FORMULA records of 2,081 and
// 8,225 bytes (A21*2 and A21*3) in its first sheet, before its EOF.
Bytes Biff5Book() {
    const std::string text = ReadFileText(std::string(ORV2_FIXTURES) + "/writers/sheetjs_biff5.xls");
    std::vector<std::vector<Rec>> parts = Substreams(Records(Bytes(text.begin(), text.end()), u"Book"));
    std::vector<Rec>& first = parts[1];
    const Bytes a21 = {0x44, 20, 0xC0, 0, 0x1E};
    first.insert(first.end() - 1, {Padded(Number(20, 0, 7.25), 3000),
                                   Padded(Formula(21, 0, 15, Double(14.5), 0, Cat(a21, {2, 0, 0x05})), 2081),
                                   Padded(Formula(22, 0, 15, Double(21.75), 0, Cat(a21, {3, 0, 0x05})), 8225)});
    return NamedByOffsets(parts, u"Book");
}

// A plain BIFF2, BIFF3 or BIFF4 file (its BOF id given) of 1.5 in A1 and A1*2 in A2, in a
// FORMULA record of the given length; it has no XF records, so that its cells name the first
// format (BIFF2's records carry three bytes of cell attributes instead, and the formula's
// options and token count in one byte each).
Bytes PlainBook(uint16_t bof, size_t length) {
    const bool biff2 = bof == 0x0009;
    const Bytes cell = biff2 ? Bytes{0, 0, 0} : Words({0});
    const Bytes tokens = {0x44, 0, 0xC0, 0, 0x1E, 2, 0, 0x05};
    const Bytes head = Cat(Cat(Words({1, 0}), cell), Double(3));
    const Bytes formula = Cat(Cat(head, biff2 ? Bytes{0, 8} : Words({0, 8})), tokens);
    const uint16_t formulaId = biff2 ? 0x0006 : bof == 0x0209 ? 0x0206 : 0x0406;
    return Stream({{bof, Words({0, 0x10, 0})},
                   {uint16_t(biff2 ? 0x0003 : 0x0203), Cat(Cat(Words({0, 0}), cell), Double(1.5))},
                   Padded({formulaId, formula}, length),
                   Eof()});
}

TEST(LongRecords, CellRecordsPastTheLimitAreReadWholeAndSaved) {
    // Up to the longest a record header can say; formula records are saved as long as
    // they came, with the constants of their tokens.
    for (size_t length : {size_t(8224), size_t(8225), size_t(30000), size_t(0xFFFF)}) {
        SCOPED_TRACE(length);
        std::vector<Rec> records = {Padded(Number(4, 2, -0.125), length), Number(5, 2, 8.0)};
        for (const Rec& r : PaddedFormulas(length)) records.push_back(r);
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, OneSheet(records)), "");
        EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(2, 4), -0.125);
        EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(2, 5), 8.0);
        ExpectPaddedFormulas(*book.Sheets().GetItem(0));
        const Bytes copy = Write(book);
        EXPECT_EQ(FormulaLengths(Records(copy)), std::vector<size_t>(3, length));
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, copy), "");
        ExpectPaddedFormulas(*again.Sheets().GetItem(0));
    }
    {
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, Biff8Book()), "");
        TSheet& sheet = *book.Sheets().GetItem(0);
        EXPECT_EQ(sheet.GetCellAsFloat(0, 0), 1.5);
        EXPECT_EQ(sheet.GetCellAsFloat(0, 1), 2.5);
        EXPECT_EQ(sheet.GetCellAsFloat(1, 2), 3.5);
        EXPECT_EQ(sheet.GetCellAsFloat(0, 3), 4.5);
        // The copy holds the cells, and the record of no known kind as it came.
        const Bytes copy = Write(book);
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, copy), "");
        EXPECT_EQ(rwtest::EngineDump(again), rwtest::EngineDump(book));
        const std::vector<Rec> saved = Records(copy);
        const auto kept = std::find_if(saved.begin(), saved.end(), [](const Rec& r) { return r.id == kUnknownId; });
        ASSERT_NE(kept, saved.end());
        EXPECT_EQ(kept->data.size(), 9000u);
        EXPECT_EQ(kept->data[8999], uint8_t(8999 * 7));
    }
    {
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, Biff5Book()), "");
        EXPECT_EQ(book.GetVersion(), xvExcel50);
        EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFloat(0, 20), 7.25);
        const Bytes copy = Write(book);
        const std::vector<size_t> lengths = FormulaLengths(Records(copy, u"Book"));
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 2081), 1);
        EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 8225), 1);
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, copy), "");
        for (TTabrix2* b : {&book, &again}) {
            TSheet& sheet = *b->Sheets().GetItem(0);
            EXPECT_EQ(sheet.GetCellAsFloat(0, 20), 7.25);
            EXPECT_EQ(sheet.GetCellAsFormula(0, 21), "A21*2");
            EXPECT_EQ(sheet.GetCellAsFloat(0, 21), 14.5);
            EXPECT_EQ(sheet.GetCellAsFormula(0, 22), "A21*3");
            EXPECT_EQ(sheet.GetCellAsFloat(0, 22), 21.75);
        }
    }
    // Plain files: a BIFF4 one is saved with its record as long as it came; a BIFF2 or BIFF3
    // one goes to BIFF4 with its tokens written anew.
    const std::string dir = FreshDir("long_plain_formulas");
    for (uint16_t bof : {uint16_t(0x0009), uint16_t(0x0209), uint16_t(0x0409)}) {
        for (size_t length : {size_t(2081), size_t(8225), size_t(30000)}) {
            SCOPED_TRACE(std::to_string(bof) + " " + std::to_string(length));
            const Bytes file = PlainBook(bof, length);
            const std::string path = dir + "/plain.xls", copy = dir + "/copy.xls";
            WriteFileBytes(path, file.data(), file.size());
            TTabrix2 book;
            ASSERT_EQ(ReadBookFile(book, path), "");
            EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFormula(0, 1), "A1*2");
            SaveBook(book, copy);
            const std::vector<size_t> lengths = FormulaLengths(StreamRecords(ReadFileBytes(copy)));
            EXPECT_EQ(lengths, std::vector<size_t>{bof == 0x0409 ? length : 18 + 8});
            TTabrix2 again;
            ASSERT_EQ(ReadBookFile(again, copy), "");
            EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFormula(0, 1), "A1*2");
            EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFloat(0, 1), 3.0);
        }
    }
}

// A long formula record follows its cell as any other: rows inserted above it, the workbook
// going to BIFF5 or to plain BIFF4 (its tokens written anew, in a record of the version's
// size) and the cell written over.
TEST(LongRecords, LongFormulaRecordsFollowRowsVersionsAndEdits) {
    // The cells of an array formula {=7} in D1:D2 and its ARRAY record, padded too.
    const Bytes exp = Cat({0x01}, Words({0, 3}));
    std::vector<Rec> records = {
        Number(4, 2, -0.125), Padded(Formula(0, 3, 15, Double(7), 0, exp), 30000),
        Padded({0x0221, Cat(Cat(Words({0, 1}), {3, 3}), Cat(Words({0, 0, 0, 3}), {0x1E, 7, 0}))}, 30000),
        Padded(Formula(1, 3, 15, Double(7), 0, exp), 30000)};
    for (const Rec& r : PaddedFormulas(30000)) records.push_back(r);
    const Bytes file = OneSheet(records);
    auto expectArray = [](TSheet& sheet, int moved) {
        for (int row : {moved, moved + 1}) {
            EXPECT_EQ(sheet.GetCellType(3, row), ckArrayFormula) << row;
            EXPECT_EQ(sheet.GetCellAsFloat(3, row), 7.0) << row;
        }
    };
    {
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, file), "");
        book.InsertRows(0, 0, 2);
        ExpectPaddedFormulas(*book.Sheets().GetItem(0), 2);
        expectArray(*book.Sheets().GetItem(0), 2);
        const Bytes copy = Write(book);
        EXPECT_EQ(FormulaLengths(Records(copy)), std::vector<size_t>(5, 30000));
        EXPECT_EQ(ArrayLengths(Records(copy)), std::vector<size_t>{30000});
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, copy), "");
        ExpectPaddedFormulas(*again.Sheets().GetItem(0), 2);
    }
    const std::string dir = FreshDir("long_formulas_versions");
    for (TExcelVersion version : {xvExcel50, xvExcel40}) {
        SCOPED_TRACE(int(version));
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, file), "");
        book.SetVersion(version);
        const std::string path = SaveBook(book, dir + "/book" + std::to_string(int(version)) + ".xls");
        const std::vector<uint8_t> saved = ReadFileBytes(path);
        const std::vector<size_t> lengths =
            FormulaLengths(version == xvExcel50 ? Records(saved, u"Book") : StreamRecords(saved));
        ASSERT_EQ(lengths.size(), 5u);
        for (size_t n : lengths) EXPECT_LE(n, 2080u);
        const std::vector<size_t> arrays = ArrayLengths(version == xvExcel50 ? Records(saved, u"Book") : StreamRecords(saved));
        ASSERT_EQ(arrays.size(), 1u);
        EXPECT_LE(arrays[0], 2080u);
        TTabrix2 again;
        ASSERT_EQ(ReadBookFile(again, path), "");
        ExpectPaddedFormulas(*again.Sheets().GetItem(0));
        expectArray(*again.Sheets().GetItem(0), 0);
    }
    {
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, file), "");
        book.Sheets().GetItem(0)->SetCellAsFormula(2, 6, "C5*4");
        const Bytes copy = Write(book);
        EXPECT_EQ(FormulaLengths(Records(copy)), (std::vector<size_t>{30000, 30000, 22 + 9, 30000, 30000}));
    }
}

// A chart sheet and an embedded chart with a long record of no known kind in them (after
// the BOF of each chart substream) are read, and saved with the record as it came.
TEST(LongRecords, ChartSubstreamsKeepTheirLongRecords) {
    Bytes unknown(9000);
    for (size_t i = 0; i < unknown.size(); ++i) unknown[i] = uint8_t(i * 3);
    for (const char* name : {"charts/chart_sheet_between.xls", "charts/libreoffice_charts.xls"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFileText(std::string(ORV2_FIXTURES) + "/" + name);
        std::vector<std::vector<Rec>> parts = Substreams(Records(Bytes(text.begin(), text.end())));
        int charts = 0;
        for (std::vector<Rec>& part : parts) {
            for (size_t i = 0; i < part.size(); ++i) {
                const bool chartBof =
                    part[i].id == 0x0809 && part[i].data.size() >= 4 && GetU16(part[i].data.data() + 2) == 0x0020;
                if (!chartBof) continue;
                part.insert(part.begin() + long(i) + 1, Rec{kUnknownId, unknown});
                ++charts;
                break;  // one in each substream
            }
        }
        ASSERT_GT(charts, 0);
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, NamedByOffsets(parts)), "");
        const std::vector<Rec> saved = Records(Write(book));
        const long kept = std::count_if(saved.begin(), saved.end(),
                                        [&](const Rec& r) { return r.id == kUnknownId && r.data == unknown; });
        EXPECT_EQ(kept, charts);
    }
}

// A long record whose layout says more than a sheet holds (a MULRK of 1,500 cells from
// column A) refuses the file with a message, as a short one does; so does one that no
// save could write back.
TEST(LongRecords, ALongRecordThatCannotBeReadRefusesTheFile) {
    Bytes mulrk = Words({0, 0});
    for (int i = 0; i < 1500; ++i) mulrk = Cat(mulrk, Words({15, 0x0002, 0}));
    mulrk = Cat(mulrk, Words({1499}));
    // A shared formula of more tokens than a cell's FORMULA record can hold (21,838 numbers).
    Bytes tokens;
    for (int i = 0; i < 21838; ++i) tokens = Cat(tokens, {0x1E, 1, 0});
    const Rec shared = {0x00BC, Cat(Cat(Words({0, 0}), {1, 1}), Cat(Words({0, uint16_t(tokens.size())}), tokens))};
    const std::pair<std::vector<Rec>, std::string> cases[] = {
        {{Rec{0x00BD, mulrk}}, "column"},
        {{Formula(0, 1, 15, Double(1), 0x0008, Cat({0x01}, Words({0, 1}))), shared}, "Formula of cell 0:1 is too long"},
    };
    for (const auto& [records, expected] : cases) {
        TTabrix2 book;
        const std::string message = ReadBytes(book, OneSheet(records));
        EXPECT_NE(message.find("Error on reading record # "), std::string::npos) << message;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

// xlrd and Gnumeric read the same cells from the files and from our copies, and ours reads
// what xlrd reads.
TEST(LongRecords, XlrdAndGnumericReadTheSameCellsFromTheFilesAndOurCopies) {
    const std::string dir = FreshDir("long_records");
    std::vector<std::string> files, copies;
    const std::pair<std::string, Bytes> books[] = {{"biff8", Biff8Book()},
                                                   {"biff5", Biff5Book()},
                                                   {"biff4", PlainBook(0x0409, 8225)},
                                                   {"biff3", PlainBook(0x0209, 2081)},
                                                   {"biff2", PlainBook(0x0009, 2081)}};
    for (const auto& [name, file] : books) {
        files.push_back(dir + "/" + name + ".xls");
        copies.push_back(dir + "/" + name + "_copy.xls");
        WriteFileBytes(files.back(), file.data(), file.size());
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, files.back()), "");
        SaveBook(book, copies.back());
    }
    std::vector<std::string> all = files;
    all.insert(all.end(), copies.begin(), copies.end());
    const std::vector<std::string> xlrd = rwtest::XlrdDumps(all);
    // A dump without the sheet's name for a plain file (xlrd names its one sheet itself);
    // xlrd's without its version line too.
    auto body = [](const std::string& dump, bool plain) { return plain ? dump.substr(dump.find('\n') + 1) : dump; };
    auto cells = [&](const std::string& dump, bool plain) { return body(dump.substr(dump.find('\n') + 1), plain); };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const bool plain = i >= 2;
        ASSERT_EQ(xlrd[i].rfind("biff", 0), 0u) << xlrd[i];
        EXPECT_EQ(cells(xlrd[files.size() + i], plain), cells(xlrd[i], plain));
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, files[i]), "");
        EXPECT_EQ(rwtest::FirstDifference(cells(xlrd[i], plain), body(rwtest::EngineDump(book), plain)), "");
    }
    EXPECT_NE(xlrd[1].find("\n21 0 n 402d000000000000\n22 0 n 4035c00000000000\n"), std::string::npos) << xlrd[1];
    EXPECT_NE(xlrd[2].find("\n1 0 n 4008000000000000\n"), std::string::npos) << xlrd[2];
    EXPECT_NE(xlrd[0].find("\n1 0 n 4004000000000000\n2 1 n 400c000000000000\n"), std::string::npos) << xlrd[0];
    if (!HasProgram("ssconvert")) return;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const std::string read = GnumericXml(files[i]);
        ASSERT_NE(read, "");
        // Gnumeric's cells, "row col value" each.
        auto cells = [](const std::string& xml) {
            std::string out;
            for (size_t at = xml.find("<gnm:Cell "); at != std::string::npos; at = xml.find("<gnm:Cell ", at + 1)) {
                const size_t row = xml.find("Row=\"", at) + 5, col = xml.find("Col=\"", at) + 5;
                const size_t open = xml.find('>', at) + 1, close = xml.find("</gnm:Cell>", at);
                out += xml.substr(row, xml.find('"', row) - row) + " " + xml.substr(col, xml.find('"', col) - col) +
                       " " + xml.substr(open, close - open) + "\n";
            }
            return out;
        };
        EXPECT_EQ(cells(GnumericXml(copies[i])), cells(read));
        const char* const seen[] = {"2 1 3.5\n", "22 0 =A21*3\n", "1 0 =A1*2\n", "1 0 =A1*2\n", "1 0 =A1*2\n"};
        EXPECT_NE(cells(read).find(seen[i]), std::string::npos) << cells(read);
    }
}

}  // namespace
}  // namespace xls
