// Fonts: defaults, equality, FONT records of corpus files against xlrd, and the limits.
#include <gtest/gtest.h>

#include "engine/model/fonts.h"
#include "engine/model/palette.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/model/model_support.h"

namespace xls {
namespace {

// A fixture of dumped records, paired with the BIFF version its FONT payloads are decoded with.
struct FontFile { const char* name; TExcelVersion version; };
const FontFile kFontFiles[] = {
    {"records_cell_style_simple.xls.txt", xvExcel97},
    {"records_rich_text_stress.xls.txt", xvExcel97},
    {"records_author_snowman.xls.txt", xvExcel97},
    {"records_LONumbers.xls.txt", xvExcel97},
    {"records_number_format.xls.txt", xvExcel97},
    {"records_biff5_cell_style_simple.xls.txt", xvExcel50},
    {"records_biff5_rich_text_stress.xls.txt", xvExcel50},
};

TEST(Fonts, CorpusFontRecordsDecodeAsXlrdAndReencode) {
    int checked = 0;
    for (const auto& file : kFontFiles) {
        auto records = test::ReadFixtureRecords(file.name, "FONT");
        ASSERT_FALSE(records.empty()) << file.name;
        TXFonts fonts;
        // Clear prepares the list for reading, so the file's fonts take indices from 0, with the
        // dummy kept at 4 as the last test of this kind shows.
        fonts.Clear();
        for (const auto& r : records) {
            SCOPED_TRACE(std::string(file.name) + " font " + std::to_string(fonts.Count()));
            TXFont* f = fonts.ReadFONT(file.version, r.Payload.data(), r.Payload.size());
            EXPECT_EQ(f->Size20, r.Int("height"));
            EXPECT_EQ(bool(f->Style & StyleBit(xfsItalic)), bool(r.Int("italic")));
            EXPECT_EQ(bool(f->Style & StyleBit(xfsStrikeOut)), bool(r.Int("struck")));
            EXPECT_EQ(bool(f->Style & StyleBit(xfsBold)), r.Int("weight") >= 700);
            long colour = r.Int("colour");
            // xlrd's colour is mapped before comparing: a value above 255 expects 0, and anything
            // else expects the smaller of it and 64. For example, 0x7FFF expects 0 and 10 expects
            // 10.
            EXPECT_EQ(int(f->Color), colour > 255 ? 0 : std::min(colour, 64L));
            EXPECT_EQ(int(f->SubSuperScript), r.Int("escapement"));
            static const int codes[] = {0, 1, 2, 0x21, 0x22};
            // Underline is held as 0 to 4 and compared through this table against the record's
            // codes; for example, 3 maps to 0x21.
            EXPECT_EQ(codes[f->Underline], r.Int("underline"));
            EXPECT_EQ(f->Family, r.Int("family"));
            EXPECT_EQ(f->Charset, r.Int("charset"));
            EXPECT_EQ(WideToUtf8(f->Name), r.Text("name"));
            // Each decoded font must re-encode to its payload byte for byte.
            EXPECT_EQ(f->WriteFONT(file.version), r.Payload);
            ++checked;
        }
        fonts.SetDefaultCount();
        // Index 4 is the dummy; writing gives the file's records back in order.
        auto written = fonts.WriteFONTs(file.version);
        // WriteFONTs leaves out the dummy, and a file with fewer than four fonts is padded up to
        // it. So at least four records are written; for example, one record read gives four
        // written.
        ASSERT_EQ(written.size(), std::max<size_t>(records.size(), 4));
        for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(written[i], records[i].Payload);
    }
    // Confirms that the fixtures were found and actually walked.
    EXPECT_GT(checked, 100);
}

TEST(Fonts, DefaultsAndEquality) {
    TXFonts fonts;
    // A new table holds five identical default fonts, and each one knows its own index.
    ASSERT_EQ(fonts.Count(), 5);
    EXPECT_EQ(fonts.DefaultCount(), 5);
    for (int i = 0; i < 5; ++i) {
        TXFont* f = fonts[i];
        EXPECT_EQ(f->Name, u"Arial");
        EXPECT_EQ(f->Size20, 200);
        EXPECT_EQ(f->Color, xcBlack);
        EXPECT_EQ(f->Family, 2);
        EXPECT_EQ(f->Index, i);
    }
    TXFont a, b;
    b.Name = u"ARIAL";
    // Names compare without regard to case.
    EXPECT_TRUE(a.IsEqual(b));
    b.Size20 = 201;
    EXPECT_FALSE(a.IsEqual(b));
    a.ChartOwned = true;
    // ChartOwned takes part in equality, so a chart-owned font differs from a default one.
    EXPECT_FALSE(a.IsEqual(TXFont()));
    TXFont* added = fonts.FindOrAdd(a);
    EXPECT_EQ(added->Index, 0);  // the list's font is tested, not the argument
    fonts[1]->ChartOwned = true;
    TXFont copy(*fonts[1]);
    copy.Size20 = 300;
    // A font unlike all five defaults is appended at index 5; asking again finds it rather than
    // adding a second copy.
    EXPECT_EQ(fonts.FindOrAdd(copy)->Index, 5);
    EXPECT_EQ(fonts.FindOrAdd(copy)->Index, 5);
    TXFont s;
    s.Size20 = 230;
    // GetSize converts twentieths of a point to points and drops the fraction: 230 gives 11.
    EXPECT_EQ(s.GetSize(), 11);
    // A size of 0 leaves Size20 unchanged.
    s.SetSize(0);
    EXPECT_EQ(s.Size20, 230);
}

TEST(Fonts, ReadingKeepsIndexFourAsTheDummy) {
    TXFont f;
    f.Name = u"Courier";
    auto rec = f.WriteFONT(xvExcel97);
    TXFonts fonts;
    fonts.Clear();
    // Seven Courier records are read. The first four take indices 0 to 3, the dummy Arial stays at
    // 4, and the rest follow from 5, giving 8 fonts.
    for (int i = 0; i < 7; ++i) fonts.ReadFONT(xvExcel97, rec.data(), rec.size());
    fonts.SetDefaultCount();
    ASSERT_EQ(fonts.Count(), 8);
    EXPECT_EQ(fonts[4]->Name, u"Arial");
    EXPECT_EQ(fonts[5]->Name, u"Courier");
    // The dummy is never written, so 8 fonts give 7 records.
    EXPECT_EQ(fonts.WriteFONTs(xvExcel97).size(), 7u);
    // Deleting renumbers every font after the removed one.
    fonts.Delete(5);
    EXPECT_EQ(fonts[5]->Index, 5);
    EXPECT_EQ(fonts[6]->Index, 6);

    // A file with fewer than 4 fonts still ends with the dummy at index 4.
    TXFonts few;
    few.Clear();
    few.ReadFONT(xvExcel97, rec.data(), rec.size());
    few.SetDefaultCount();
    // With one record read, SetDefaultCount fills the list up to and including the dummy, giving
    // five fonts.
    ASSERT_EQ(few.Count(), 5);
    EXPECT_EQ(few.DefaultCount(), 5);
    TXFont big;
    big.Size20 = 400;
    // The new font goes after the dummy at index 5. Five records are written: the four before the
    // dummy and the new one.
    EXPECT_EQ(few.FindOrAdd(big)->Index, 5);
    EXPECT_EQ(few.WriteFONTs(xvExcel97).size(), 5u);
}

TEST(Fonts, ColoursWeightsAndPlainRecord) {
    TXFont f;
    auto rec = f.WriteFONT(xvExcel97);
    struct Case { uint16_t stored; int read; uint16_t written; };
    // Bytes 4 and 5 hold the colour index, little-endian. 0x7FFF reads as 0 but writes back as
    // 0x7FFF, indices up to 255 survive unchanged, and 0x0100 reads as 0 and writes 0x7FFF.
    for (auto c : {Case{0x7FFF, 0, 0x7FFF}, Case{10, 10, 10}, Case{64, 64, 64},
                   Case{65, 65, 65}, Case{0x51, 0x51, 0x51}, Case{200, 200, 200}, Case{0x0100, 0, 0x7FFF}}) {
        rec[4] = uint8_t(c.stored);
        rec[5] = uint8_t(c.stored >> 8);
        TXFont g;
        g.ReadFONT(xvExcel97, rec.data(), rec.size());
        EXPECT_EQ(g.Color, c.read) << c.stored;
        // An index past the palette is kept; the palette lookup takes automatic for it.
        EXPECT_EQ(PaletteColor(g.Color), PaletteColor(ClampColorIndex(g.Color)));
        auto back = g.WriteFONT(xvExcel97);
        EXPECT_EQ(back[4] | back[5] << 8, c.written);
    }
    for (auto [weight, bold] : {std::pair{600, false}, {700, true}, {800, true}}) {
        // Bytes 6 and 7 hold the weight; 700 or more sets bold, and 600 does not.
        rec[6] = uint8_t(weight);
        rec[7] = uint8_t(weight >> 8);
        TXFont g;
        g.ReadFONT(xvExcel97, rec.data(), rec.size());
        EXPECT_EQ(bool(g.Style & StyleBit(xfsBold)), bold);
    }
    TXFont bold;
    bold.SetBold(true);
    auto b = bold.WriteFONT(xvExcel97);
    EXPECT_EQ(b[6] | b[7] << 8, 700);
    auto plain = bold.WriteFONTPlain();
    // The plain record is seven fixed bytes plus the five characters of the default name Arial,
    // with its colour written as 0x7FFF.
    EXPECT_EQ(plain.size(), 7u + 5);
    EXPECT_EQ(plain[4] | plain[5] << 8, 0x7FFF);
}

TEST(Fonts, RefusesWhatTheRecordCannotHold) {
    TXFont f;
    // The name's length must fit in one byte, so 256 characters throws and 255 is accepted.
    EXPECT_THROW(f.SetName(std::u16string(256, u'x')), Exception);
    f.SetName(std::u16string(255, u'x'));
    // 16 fixed bytes plus one byte for each of the 255 characters.
    EXPECT_EQ(f.WriteFONT(xvExcel97).size(), 16u + 255);
    // Sizes are stored in twentieths in a 16-bit field: 3276 gives 65520, while 3277 would need
    // 65540.
    EXPECT_THROW(f.SetSize(3277), Exception);
    f.SetSize(3276);
    EXPECT_EQ(f.Size20, 65520);
    // SetSize20 accepts only 0 to 65535.
    EXPECT_THROW(f.SetSize20(65536), Exception);
    EXPECT_THROW(f.SetSize20(-1), Exception);
    f.Name = std::u16string(300, u'y');  // set around the check: the writer refuses it
    EXPECT_THROW(f.WriteFONT(xvExcel97), Exception);
}

TEST(Fonts, HostileRecordsNeverReadPastTheirData) {
    TXFont f;
    f.Name = u"\u0416abc";
    auto rec = f.WriteFONT(xvExcel97);
    // Every truncation of a valid record, from zero bytes up to one byte short, must throw.
    for (size_t n = 0; n < rec.size(); ++n) {
        TXFont g;
        EXPECT_THROW(g.ReadFONT(xvExcel97, rec.data(), n), Exception) << n;
    }
    rec[14] = 0xFF;  // name length past the record
    TXFont g;
    EXPECT_THROW(g.ReadFONT(xvExcel97, rec.data(), rec.size()), Exception);
    TXFonts fonts;
    // A failed read through the list adds no font, so the five defaults remain.
    EXPECT_THROW(fonts.ReadFONT(xvExcel50, rec.data(), 3), Exception);
    EXPECT_EQ(fonts.Count(), 5);
}

}  // namespace
}  // namespace xls
