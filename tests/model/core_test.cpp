// Cell keys, A1 texts, error values, RK numbers, strings, formula values and the palette.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/biff/biff_strings.h"
#include "engine/biff/cell_ref.h"
#include "engine/model/formula_value.h"
#include "engine/model/palette.h"
#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/model/model_support.h"

namespace xls {
namespace {

std::string Narrow(const std::u16string& s) { return WideToUtf8(s); }

TEST(CellRef, A1TextsMatchXlrdForAllColumns) {
    auto lines = test::ReadLines(test::ModelFixture("a1_names.txt"));
    ASSERT_EQ(lines.size(), 768u);
    for (const auto& line : lines) {
        std::istringstream in(line);
        int col, row;
        std::string colname, cellname, cellnameabs;
        in >> col >> row >> colname >> cellname >> cellnameabs;
        EXPECT_EQ(Narrow(ColRowToRefStr(col, row, false, false)), cellname);
        EXPECT_EQ(Narrow(ColRowToRefStr(col, row, true, true)), cellnameabs);
        int c = -1, r = -1;
        bool ac = true, ar = true;
        ASSERT_TRUE(RefStrToColRow(AsciiToWide(cellname), c, r, ac, ar)) << cellname;
        EXPECT_EQ(c, col);
        EXPECT_EQ(r, row);
        EXPECT_FALSE(ac || ar);
        ASSERT_TRUE(RefStrToColRow(AsciiToWide(cellnameabs), c, r, ac, ar));
        EXPECT_TRUE(ac && ar);
        EXPECT_EQ(c, col);
    }
}

TEST(CellRef, RefTextEdgeCases) {
    EXPECT_EQ(ColRowToRefStr(26, 9, false, true), u"AA$10");
    EXPECT_EQ(AreaToRefStr(0, 0, 2, 4, false, false, false, false), u"A1:C5");
    struct Case { const char16_t* text; bool ok; int col = 0, row = 0; };
    const Case cases[] = {
        {u"IV65536", true, 255, 65535}, {u"$B$3", true, 1, 2}, {u"IW1", false},
        {u"IZ9", false}, {u"JA1", false}, {u"a1", false}, {u"A", false},
        {u"AB", false}, {u"A$", false}, {u"1A", false}, {u"", false}, {u"$", false},
        {u"A0", false}, {u"A65537", false}, {u"A99999999999", false}, {u"A1B", false},
        {u"B-1", false}, {u"A00001", true, 0, 0},
    };
    for (const auto& c : cases) {
        int col = -1, row = -1;
        bool ac, ar;
        bool ok = RefStrToColRow(c.text, col, row, ac, ar);
        EXPECT_EQ(ok, c.ok) << Narrow(c.text);
        if (ok && c.ok) {
            EXPECT_EQ(col, c.col) << Narrow(c.text);
            EXPECT_EQ(row, c.row) << Narrow(c.text);
        }
    }
    int c1, r1, c2, r2;
    bool a1, a2, a3, a4;
    ASSERT_TRUE(AreaStrToColRow(u"B2:$A$1", c1, r1, c2, r2, a1, a2, a3, a4));
    EXPECT_EQ((std::vector<int>{c1, r1, c2, r2}), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_FALSE(a1 || a2);
    EXPECT_TRUE(a3 && a4);
    EXPECT_FALSE(AreaStrToColRow(u"A1", c1, r1, c2, r2, a1, a2, a3, a4));
    EXPECT_FALSE(AreaStrToColRow(u":A1", c1, r1, c2, r2, a1, a2, a3, a4));
    EXPECT_FALSE(AreaStrToColRow(u"A1:", c1, r1, c2, r2, a1, a2, a3, a4));
}

TEST(CellRef, KeysAndAreas) {
    EXPECT_EQ(PackCellKey(3, 7), 7u * 256 + 3);
    EXPECT_EQ(PackCellKey(255, 65535), 0xFFFFFFu);
    int col, row;
    UnpackCellKey(0xFFFFFF, col, row);
    EXPECT_EQ(col, 255);
    EXPECT_EQ(row, 65535);

    int c1 = 5, r1 = 9, c2 = 2, r2 = 3;
    NormalizeArea(c1, r1, c2, r2);
    EXPECT_EQ((std::vector<int>{c1, r1, c2, r2}), (std::vector<int>{2, 3, 5, 9}));
    c1 = -4; r1 = -1; c2 = 300; r2 = 70000;
    EXPECT_TRUE(ClipArea(c1, r1, c2, r2));
    EXPECT_EQ((std::vector<int>{c1, r1, c2, r2}), (std::vector<int>{0, 0, 255, 65535}));
    c1 = 256; r1 = 0; c2 = 300; r2 = 5;
    EXPECT_FALSE(ClipArea(c1, r1, c2, r2));
    EXPECT_EQ(c1, 256);
    EXPECT_EQ(CharPosition(':', "AB:C"), 3);
    EXPECT_EQ(CharPosition(':', "ABC"), -1);
}

TEST(XlsUtils, ErrorTextsMatchXlrd) {
    // xlrd.error_text_from_code
    const std::pair<int, const char*> xlrdTexts[] = {
        {0, "#NULL!"}, {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!"},
        {29, "#NAME?"}, {36, "#NUM!"}, {42, "#N/A"}};
    for (auto [code, text] : xlrdTexts) {
        EXPECT_EQ(Narrow(ErrorCodeToText(uint8_t(code))), text);
        CellErrorIndex index = ErrorCodeToIndex(uint8_t(code));
        EXPECT_EQ(Narrow(std::u16string(ErrorNames[index])), text);
        EXPECT_EQ(ErrorIndexToCode(index), code);
    }
    EXPECT_EQ(ErrorCodeToText(99), u"#???");
    EXPECT_EQ(ErrorCodeToIndex(99), 0);
    EXPECT_EQ(ErrorCodeToIndex(42), 7);
    EXPECT_EQ(ErrorIndexToCode(0), 42);
    EXPECT_EQ(ErrorIndexToCode(7), 42);
    EXPECT_EQ(ErrorIndexToCode(0x81), 0);  // low 7 bits
}

TEST(XlsUtils, RKValuesMatchXlrd) {
    auto lines = test::ReadLines(test::ModelFixture("rk_values.txt"));
    ASSERT_GT(lines.size(), 200u);
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string hex, number;
        in >> hex >> number;
        uint32_t rk = uint32_t(std::stoul(hex, nullptr, 16));
        double expected = std::strtod(number.c_str(), nullptr);
        EXPECT_EQ(DecodeRK(rk), expected) << hex;
    }
}

TEST(XlsUtils, HashFormatString) {
    EXPECT_EQ(HashFormatString(nullptr, 0), 0);
    EXPECT_EQ(HashFormatString(reinterpret_cast<const uint8_t*>("abc"), 3), 0x8822);
}

TEST(BiffStrings, Conversions) {
    const uint8_t latin[] = {0, 0xE9, 'a'};
    SetAnsiCodePage(1250);
    EXPECT_EQ(BIFFStrToWide(latin, sizeof latin, 2), u"\u00E9a");
    EXPECT_EQ(RawStringToWide(std::string("\0\xE9", 2)), u"\u00E9");
    SetAnsiCodePage(1252);
    const uint8_t wide[] = {1, 0x41, 0x42, 0x3A, 0x04};
    EXPECT_EQ(BIFFStrToWide(wide, sizeof wide, 2), u"\u4241\u043A");
    EXPECT_EQ(BIFFStrToRawString(wide, sizeof wide, 2), std::string("\x01\x41\x42\x3A\x04", 5));
    EXPECT_EQ(BIFFStrToWide(wide, sizeof wide, 0), u"");
    EXPECT_EQ(BIFFStrCharCount(std::string("\x01\x41\x42\x3A\x04", 5)), 2);
    EXPECT_EQ(BIFFStrCharCount(std::string("\0ab", 3)), 2);
    EXPECT_EQ(BIFFStrCharCount(""), 0);
    EXPECT_EQ(WideToBIFFStr(u"A\u0416"), std::string("\x01" "A\0\x16\x04", 5));
    EXPECT_EQ(RawStringToWide(WideToBIFFStr(u"x\u0416")), u"x\u0416");
    EXPECT_EQ(RawStringToWide("\x80xy"), u"\u20ACxy");  // no flag byte: ANSI 1252
    const uint8_t z[] = {'h', 0, 'i', 0, 0, 0};
    EXPECT_EQ(WideZToWide(z, 6), u"hi");
    EXPECT_EQ(WideZToWide(z, 0), u"");
}

TEST(BiffStrings, BodiesPastTheDataAreRefused) {
    const uint8_t wide[] = {1, 0x41, 0x00, 0x42};
    EXPECT_THROW(BIFFStrToWide(wide, sizeof wide, 2), Exception);
    EXPECT_THROW(BIFFStrToRawString(wide, sizeof wide, 2), Exception);
    EXPECT_THROW(BIFFStrToWide(wide, 0, 1), Exception);
    EXPECT_THROW(BIFFStrToWide(wide, 1, 1), Exception);
    EXPECT_EQ(BIFFStrToWide(wide, 3, 1), u"A");
}

TEST(FormulaValue, SettersCompareAndCount) {
    TFormulaValue a, b;
    FVSetString(a, u"keep");
    FVSetFloat(a, 2.5);
    EXPECT_EQ(a.String, u"keep");  // setters leave other fields alone
    EXPECT_EQ(FVGetFloat(a), 2.5);
    EXPECT_EQ(FVGetString(a), u"");
    double d = 99;
    FVSetBoolean(a, 1);
    FVSetBoolean(b, 1);
    EXPECT_TRUE(FVCompare(a, b, d));
    EXPECT_EQ(d, 0);
    FVSetBoolean(b, 0);
    EXPECT_TRUE(FVCompare(a, b, d));
    EXPECT_EQ(d, 1);
    d = 99;
    FVSetFloat(b, 1);
    EXPECT_FALSE(FVCompare(a, b, d));
    EXPECT_EQ(d, 99);
    FVSetFloat(a, 4);
    EXPECT_TRUE(FVCompare(a, b, d));
    EXPECT_EQ(d, 3);
    FVSetString(a, u"abc");
    FVSetString(b, u"ABC");
    EXPECT_TRUE(FVCompare(a, b, d));
    EXPECT_EQ(d, 0);
    FVSetString(b, u"abd");
    EXPECT_TRUE(FVCompare(a, b, d));
    EXPECT_EQ(d, -1);
    FVSetError(a, 2);
    FVSetError(b, 2);
    EXPECT_FALSE(FVCompare(a, b, d));
    FVSetRef(a, 1, 1);
    FVSetRef(b, 1, 1);
    try {
        FVCompare(a, b, d);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Illegal value in comparision");
    }
    FVSetArea(a, 1, 1, 2, 3);
    EXPECT_EQ(FVCellCount(a), 6);
    FVSetXArea(a, 0, 0, 255, 65535, 2);
    EXPECT_EQ(FVCellCount(a), 256 * 65536);
    FVSetFloat(a, 1);
    EXPECT_EQ(FVCellCount(a), 1);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPalette(); }
    void TearDown() override { ResetPalette(); }
};

TEST_F(PaletteTest, ClosestIndexAndClamp) {
    EXPECT_EQ(ClosestPaletteIndex(0x000000), 8);
    EXPECT_EQ(ClosestPaletteIndex(0xFFFFFF), 9);
    EXPECT_EQ(ClosestPaletteIndex(0xFF00FF), 14);
    EXPECT_EQ(ClosestPaletteIndex(0x0000FE), 10);
    EXPECT_EQ(ClampColorIndex(64), 64);
    EXPECT_EQ(ClampColorIndex(0x7FFF), 64);
    EXPECT_EQ(PaletteColor(xcRed), 0x0000FFu);
    EXPECT_EQ(PaletteColor(xcAutomatic), 0xFFFFFFu);
    // Indexes past the palette are automatic, not the entry their low 7 bits name.
    for (int index : {65, 0x85, 0xC0, 0xFF}) {
        EXPECT_EQ(PaletteColor(TExcelColor(index)), 0xFFFFFFu) << index;
        EXPECT_EQ(PaletteColorForChart(TExcelColor(index)), 0xFFFFFFu) << index;
    }
}

TEST_F(PaletteTest, ReadRecordCapsAtEntry64) {
    std::vector<uint8_t> rec = {60, 0};
    for (int k = 0; k < 60; ++k) rec.insert(rec.end(), {uint8_t(k), 1, 2, 0});
    ReadPaletteRecord(rec.data(), rec.size());
    EXPECT_EQ(Palette[7], 0u);
    EXPECT_EQ(Palette[8], 0x020100u);
    EXPECT_EQ(Palette[64], 0x020138u);
    ResetPalette();
    rec[0] = 16;
    ReadPaletteRecord(rec.data(), rec.size());
    EXPECT_EQ(Palette[23], 0x02010Fu);
    EXPECT_EQ(Palette[24], DefaultPalette[24]);
}

TEST_F(PaletteTest, CorpusPalettesDecodeAsXlrdAndReencode) {
    int checked = 0;
    for (const char* file : {"records_cell_style_simple.xls.txt", "records_number_format.xls.txt",
                             "records_rich_text_stress.xls.txt", "records_phonetic_text.xls.txt",
                             "records_biff5_cell_style_simple.xls.txt",
                             "records_biff5_number_format.xls.txt"}) {
        auto records = test::ReadFixtureRecords(file, "PALETTE");
        ASSERT_EQ(records.size(), 1u) << file;
        ResetPalette();
        ReadPaletteRecord(records[0].Payload.data(), records[0].Payload.size());
        for (int i = 8; i < 64; ++i) {
            uint32_t rgb = uint32_t(std::stoul(records[0].Fields.at("c" + std::to_string(i)),
                                               nullptr, 16));
            // xlrd gives (red, green, blue); the palette holds 0x00BBGGRR.
            uint32_t colorref = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
            EXPECT_EQ(PaletteColor(TExcelColor(i)), colorref) << file << " " << i;
            ++checked;
        }
        EXPECT_EQ(WritePaletteRecord(), records[0].Payload) << file;
    }
    EXPECT_EQ(checked, 6 * 56);
}

TEST_F(PaletteTest, HostileRecordsStayInside) {
    // A count far above what the record holds reads only the colours that are there.
    std::vector<uint8_t> rec = {0xFF, 0xFF, 1, 2, 3, 0, 9, 9};
    ReadPaletteRecord(rec.data(), rec.size());
    EXPECT_EQ(Palette[8], 0x030201u);
    EXPECT_EQ(Palette[9], DefaultPalette[9]);
    EXPECT_THROW(ReadPaletteRecord(rec.data(), 1), Exception);
}

TEST_F(PaletteTest, WritingDependsOnVersion) {
    EXPECT_FALSE(PaletteNeedsWriting(xvExcel97));
    EXPECT_TRUE(PaletteNeedsWriting(xvExcel50));
    EXPECT_FALSE(PaletteNeedsWriting(xvExcel40));
    Palette[64] = 0;
    EXPECT_TRUE(PaletteNeedsWriting(xvExcel97));
    auto data = WritePaletteRecord();
    ASSERT_EQ(data.size(), 226u);
    EXPECT_EQ(data[0], 56);
    EXPECT_EQ(data[2 + 4 * 2], 0xFF);  // entry 10, red
}

}  // namespace
}  // namespace xls
