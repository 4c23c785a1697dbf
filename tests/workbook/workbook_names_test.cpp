// External references and defined names of a workbook: read from their records into the
// formula handler, so that formula cells read with them, and written back from it.
#include <gtest/gtest.h>

#include "engine/formula/internal_names.h"
#include "engine/biff/stream.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "common/record_builder.h"

namespace xls {
namespace {

using namespace testcommon;

Bytes Text8(const std::string& s) {
    Bytes b;
    PutU16(b, uint16_t(s.size()));
    b.push_back(0);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// A NAME over BIFF8 tokens; sheet 0 the workbook's, N of the sheet at place N - 1.
Rec Name(const std::string& name, const Bytes& tokens, uint16_t sheet = 0) {
    Bytes d;
    PutU16(d, 0);
    d.push_back(0);
    d.push_back(uint8_t(name.size()));
    PutU16(d, uint16_t(tokens.size()));
    PutU16(d, 0);
    PutU16(d, sheet);
    d.insert(d.end(), 4, 0);
    d.push_back(0);
    d.insert(d.end(), name.begin(), name.end());
    return {0x0018, Cat(d, tokens)};
}

// ptgArea3d over rows r1..r2 of column col through EXTERNSHEET entry ixti.
Bytes Area3d(uint16_t ixti, uint16_t r1, uint16_t r2, uint16_t col) {
    return Cat({0x3B}, Words({ixti, r1, r2, col, col}));
}

Rec Formula(uint16_t col, const Bytes& tokens, uint16_t row = 0) {
    Bytes d = Words({row, col, 15});
    d.insert(d.end(), 8, 0);
    PutU16(d, 0);
    d.insert(d.end(), 4, 0);
    PutU16(d, uint16_t(tokens.size()));
    return {0x0006, Cat(d, tokens)};
}

// Own book, then book.xls with the sheet "S1" whose A1 is cached; EXTERNSHEET entry 0 is
// the sheet Data, entry 1 the sheet S1 of book.xls.
std::vector<Rec> Globals(uint16_t crnCount, uint16_t crnAnnounced) {
    std::vector<Rec> recs = {
        {0x01AE, Words({1, 0x0401})},
        {0x01AE, Cat(Cat(Words({1}), Text8("\x01" "book.xls")), Text8("S1"))},
        {0x0059, Words({crnAnnounced, 0})},
    };
    for (uint16_t i = 0; i < crnCount; ++i) {
        Bytes crn = {0, 0};
        PutU16(crn, i);
        crn.push_back(1);
        double v = 7.5 + i;
        PutBytes(crn, &v, 8);
        recs.push_back({0x005A, crn});
    }
    recs.push_back({0x0017, Words({2, 0, 0, 0, 1, 0, 0})});
    recs.push_back(Name("Total", Area3d(0, 0, 1, 0)));
    recs.push_back({0x0894, Cat(Words({0x0894, 0, 0, 0, 0, 0}), {5, 0, 4, 0, 0, 'T', 'o', 't', 'a', 'l', 0, 'N', 'o', 't', 'e'})});
    // A name whose definition goes on in a CONTINUE record.
    Rec split = Name("Second", Area3d(0, 4, 9, 1));
    const Bytes tail(split.data.end() - 6, split.data.end());
    split.data.resize(split.data.size() - 6);
    recs.push_back(split);
    recs.push_back({0x003C, tail});
    return recs;
}

std::vector<Rec> Cells() {
    const Bytes total = Cat({0x23}, Words({1, 0})), second = Cat({0x23}, Words({2, 0}));
    return {Formula(0, Cat(Cat(total, second), {0x03})),
            Formula(1, Cat({0x3A}, Words({0, 3, 0xC002}))),
            Formula(2, Cat({0x3A}, Words({1, 0, 0xC000})))};
}

std::vector<std::string> FormulaTexts(TTabrix2& book) {
    TSheet& sheet = *book.Sheets().GetItem(0);
    return {sheet.GetCellAsFormula(0, 0), sheet.GetCellAsFormula(1, 0), sheet.GetCellAsFormula(2, 0)};
}

TEST(WorkbookNames, FormulasReadWithTheFilesNamesAndReferencesAndKeepThemThroughAWrite) {
    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, OneSheet(Cells(), Globals(1, 1))), "");
    const std::vector<std::string> expected = {"Total+Second", "Data!C4", "'[book.xls]S1'!A1"};
    EXPECT_EQ(FormulaTexts(book), expected);
    ASSERT_EQ(book.GetInternalNames()->Count(), 2);

    TMemoryStream target;
    book.WriteToStream(&target);
    const std::vector<Rec> out = Records(target.Bytes());
    std::vector<uint16_t> ids;
    for (const Rec& r : out)
        if (r.id == 0x01AE || r.id == 0x0059 || r.id == 0x005A || r.id == 0x0017 || r.id == 0x0018 ||
            r.id == 0x0894 || r.id == 0x003C)
            ids.push_back(r.id);
    // The comment stays right after its name; the split name is one record now.
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x01AE, 0x01AE, 0x0059, 0x005A, 0x0017, 0x0018, 0x0894, 0x0018}));
    const std::vector<Rec> original = Globals(1, 1);
    for (const Rec& r : out)
        if (r.id == 0x0894) {
            EXPECT_EQ(r.data, original[6].data);
        }

    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, target.Bytes()), "");
    EXPECT_EQ(FormulaTexts(again), expected);
    EXPECT_EQ(again.GetInternalNames()->Count(), 2);
}

TEST(WorkbookNames, AnXCTWithoutItsCRNRecordsFails) {
    TTabrix2 book;
    const std::string failure = ReadBytes(book, OneSheet(Cells(), Globals(1, 2)));
    EXPECT_NE(failure.find("\r\nCRN record missing"), std::string::npos) << failure;
}

// Sheets, formulas and names number the sheets by their place among all sheets, chart
// sheets included.
TEST(WorkbookNames, ChartSheetsTakePlacesInTheSheetNumbering) {
    const Rec chart[] = {Bof(0x20), {0x1001, Words({0})}, Eof()};
    std::vector<Rec> recs = {Bof(5)};
    for (const Rec& r : Formats()) recs.push_back(r);
    for (const Rec& r : {Boundsheet("A", 0), Boundsheet("C", 0x0200), Boundsheet("B", 0),
                         Rec{0x01AE, Words({3, 0x0401})}, Rec{0x0017, Words({1, 0, 2, 2})},
                         Name("OnB", Cat({0x3A}, Words({0, 0, 0})), 3), Eof(), Bof(0x10),
                         Formula(0, Cat({0x3A}, Words({0, 0, 0}))), Eof()})
        recs.push_back(r);
    recs.insert(recs.end(), std::begin(chart), std::end(chart));
    for (const Rec& r : {Bof(0x10), Formula(0, Cat({0x23}, Words({1, 0}))), Eof()}) recs.push_back(r);

    TTabrix2 book;
    ASSERT_EQ(ReadBytes(book, Compound(Stream(recs))), "");
    ASSERT_EQ(book.Sheets().Count(), 2);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFormula(0, 0), "B!$A$1");
    EXPECT_EQ(book.Sheets().GetItem(1)->GetCellAsFormula(0, 0), "OnB");

    // Without A, the chart sheet is at place 0 and B at place 1.
    book.Sheets().Delete(0);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetCellAsFormula(0, 0), "OnB");
    book.Sheets().GetItem(0)->SetCellAsFormula(1, 0, "B!A2");
    TMemoryStream target;
    book.WriteToStream(&target);
    for (const Rec& r : Records(target.Bytes())) {
        if (r.id == 0x01AE) {
            EXPECT_EQ(r.data, Words({2, 0x0401}));
        }
        if (r.id == 0x0017) {
            EXPECT_EQ(r.data, Words({1, 0, 1, 1}));
        }
        if (r.id == 0x0018) {
            EXPECT_EQ(GetU16(&r.data[8]), 2);
        }
    }
    TTabrix2 again;
    ASSERT_EQ(ReadBytes(again, target.Bytes()), "");
    EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFormula(0, 0), "OnB");
    EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFormula(1, 0), "B!A2");
}

}  // namespace
}  // namespace xls
