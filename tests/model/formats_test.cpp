// Cell formats and number formats: XF and FORMAT records of corpus files against xlrd,
// the defaults, the attribute setters, the mask check and the record limits.
#include <gtest/gtest.h>

#include <map>

#include "engine/model/cell_formats.h"
#include "engine/model/excel_mask.h"
#include "engine/model/fonts.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/model/model_support.h"

namespace xls {
namespace {

// A fixture of dumped records, paired with the BIFF version its FORMAT and XF payloads are decoded
// with.
struct FormatFile { const char* name; TExcelVersion version; };
const FormatFile kFormatFiles[] = {
    {"records_cell_style_simple.xls.txt", xvExcel97},
    {"records_number_format.xls.txt", xvExcel97},
    {"records_rich_text_stress.xls.txt", xvExcel97},
    {"records_LONumbers.xls.txt", xvExcel97},
    {"records_author_snowman.xls.txt", xvExcel97},
    {"records_biff5_cell_style_simple.xls.txt", xvExcel50},
    {"records_biff5_number_format.xls.txt", xvExcel50},
    {"records_biff5_rich_text_stress.xls.txt", xvExcel50},
};

// A workbook's tables as the reader leaves them before the XF records.
struct Tables {
    TXFonts fonts;
    // formats takes the address of fonts, so it must be declared after fonts for fonts to be built
    // first.
    TCellFormats formats{&fonts};
    // With empty set, Clear and Reset strip the default XFs and number formats, so records read
    // take positions from zero. Tables(false) keeps the 21 defaults that NewTableDefaults checks.
    explicit Tables(bool empty = true) {
        if (empty) {
            formats.Clear();
            formats.NumberFormats().Reset();
        }
    }
};

TEST(CellFormats, CorpusFormatRecordsDecodeAsXlrdAndReencode) {
    int checked = 0;
    for (const auto& file : kFormatFiles) {
        SCOPED_TRACE(file.name);
        Tables t;
        std::map<int, std::vector<uint8_t>> payloads;
        for (const auto& r : test::ReadFixtureRecords(file.name, "FORMAT")) {
            // 0x041E is the BIFF5/8 FORMAT record id, passed along with the version.
            t.formats.NumberFormats().ReadFORMAT(file.version, 0x041E, r.Payload.data(),
                                                 r.Payload.size());
            // In BIFF5/8 the record carries its own id, which is xlrd's key, and GetById must find
            // it.
            int id = int(r.Int("key"));
            EXPECT_EQ(WideToUtf8(t.formats.NumberFormats().GetById(id)->Text), r.Text("text"));
            payloads[id] = r.Payload;
            ++checked;
        }
        std::map<int, std::vector<uint8_t>> written;
        for (auto& rec : t.formats.NumberFormats().WriteFORMATs(file.version))
            written[rec[0] | rec[1] << 8] = rec;
        EXPECT_EQ(written, payloads);

        auto xfs = test::ReadFixtureRecords(file.name, "XF");
        ASSERT_FALSE(xfs.empty());
        for (const auto& r : xfs) {
            SCOPED_TRACE("XF " + std::to_string(t.formats.Count()));
            TCellFormat* f = t.formats.ReadXF(file.version, r.Payload.data(), r.Payload.size());
            const auto& b = f->Body();
            // type is the word at body offset 4. Bit 2 is the style flag and bits 4 and up are the
            // parent index; for example, 0xFFF5 gives style 1 and parent 0xFFF.
            uint16_t type = uint16_t(b[4] | b[5] << 8);
            EXPECT_EQ(f->GetFontIndex(), r.Int("font"));
            EXPECT_EQ(f->GetNumberFormatId(), r.Int("format"));
            // Protection packs locked into bit 0 and hidden into bit 1.
            EXPECT_EQ(f->GetProtection(), r.Int("locked") | r.Int("hidden") << 1);
            EXPECT_EQ((type >> 2) & 1, r.Int("style"));
            EXPECT_EQ(type >> 4, r.Int("parent"));
            EXPECT_EQ(f->GetHorizAlignment(), r.Int("halign"));
            EXPECT_EQ(f->GetVertAlignment(), r.Int("valign"));
            EXPECT_EQ(f->GetFormatOptions() & foWrapText, r.Int("wrap"));
            // Byte 7 is compared raw, as stored, not through GetRotation.
            EXPECT_EQ(f->Body()[7], r.Int("rotation"));
            EXPECT_EQ(f->GetIndent(), r.Int("indent"));
            // Shrink-to-fit is the second option bit, hence the shift by one.
            EXPECT_EQ((f->GetFormatOptions() & foShrinkToFit) >> 1, r.Int("shrink"));
            EXPECT_EQ(f->GetBorderLeftStyle(), r.Int("lstyle"));
            EXPECT_EQ(f->GetBorderRightStyle(), r.Int("rstyle"));
            EXPECT_EQ(f->GetBorderTopStyle(), r.Int("tstyle"));
            EXPECT_EQ(f->GetBorderBottomStyle(), r.Int("bstyle"));
            EXPECT_EQ(f->GetBorderLeftColor(), r.Int("lcolour"));
            EXPECT_EQ(f->GetBorderRightColor(), r.Int("rcolour"));
            EXPECT_EQ(f->GetBorderTopColor(), r.Int("tcolour"));
            EXPECT_EQ(f->GetBorderBottomColor(), r.Int("bcolour"));
            // Only BIFF8 XFs hold diagonal borders, so BIFF5 files skip these checks.
            if (file.version == xvExcel97) {
                EXPECT_EQ(f->GetBorderDiagStyle(), r.Int("dstyle"));
                EXPECT_EQ(f->GetBorderDiagColor(), r.Int("dcolour"));
                EXPECT_EQ(f->GetBorderDiagLines(), r.Int("ddown") | r.Int("dup") << 1);
            }
            EXPECT_EQ(f->GetFillPattern(), r.Int("pattern"));
            EXPECT_EQ(f->GetFillPatternForeColor(), r.Int("fore"));
            // The background colour is taken from bits 7 to 13 of the word at body offset 18; for
            // example, a word of 0x20C0 gives 65.
            EXPECT_EQ(uint32_t(b[18] | b[19] << 8) >> 7 & 0x7F, uint32_t(r.Int("back")));
            // Each XF must re-encode to its exact payload in its own version's layout.
            auto back = file.version == xvExcel97 ? f->WriteBIFF8() : f->WriteBIFF5();
            EXPECT_EQ(back, r.Payload);
            ++checked;
        }
    }
    // Confirms that enough FORMAT and XF records were actually checked.
    EXPECT_GT(checked, 500);
}

// A BIFF2-4 format is named by its position among the FORMAT records; it takes the
// built-in id of its text, or an id of the workbook's own.
TEST(CellFormats, Biff4FormatsAreNumberedByPosition) {
    Tables t;
    TNumberFormats& nf = t.formats.NumberFormats();
    const char* file = "records_crlf_CRLFX5_4.XLS.txt";
    auto records = test::ReadFixtureRecords(file, "FORMAT");
    ASSERT_EQ(records.size(), 34u);
    // Read with version xvExcel40, the records are numbered by the order they arrive in.
    for (const auto& r : records) nf.ReadFORMAT(xvExcel40, 0x041E, r.Payload.data(), r.Payload.size());
    for (const auto& r : records) {
        // OldFormatId maps a record's position to the id its format received. Id 0 stands for
        // General, so GetById is not asked for it.
        const int id = nf.OldFormatId(int(r.Int("key")));
        EXPECT_EQ(id == 0 ? "General" : WideToUtf8(nf.GetById(id)->Text), r.Text("text"));
    }
    EXPECT_EQ(nf.OldFormatId(2), 2);  // "0.00"
    // Position 33 holds a text without a built-in id, so it was given one in the workbook's range.
    EXPECT_GE(nf.OldFormatId(33), kFirstUserNumberFormat);
    EXPECT_EQ(nf.OldFormatId(34), 0);  // past the records: General
    // BIFF2 and BIFF3 FORMAT records have no leading word; one text is one format.
    Tables u;
    TNumberFormats& old = u.formats.NumberFormats();
    const uint8_t biff3[] = {3, 'a', 'b', 'c'};
    old.ReadFORMAT(xvExcel30, 0x001E, biff3, sizeof biff3);
    // The second, identical record adds no format, so both positions resolve to the first one's
    // id.
    old.ReadFORMAT(xvExcel30, 0x001E, biff3, sizeof biff3);
    EXPECT_EQ(old.OldFormatId(1), old.OldFormatId(0));
    EXPECT_EQ(old.GetById(old.OldFormatId(1))->Text, u"abc");
}

TEST(CellFormats, NewTableDefaults) {
    Tables t(false);
    // A new table holds 21 XFs and counts all of them as defaults.
    ASSERT_EQ(t.formats.Count(), 21);
    EXPECT_EQ(t.formats.DefaultCount(), 21);
    // XF 15 is locked, uses font 0, and has number format 0, which is General.
    TCellFormat* xf15 = t.formats[15];
    EXPECT_EQ(xf15->GetProtection(), cpLocked);
    EXPECT_EQ(xf15->GetFontIndex(), 0);
    EXPECT_EQ(xf15->GetNumberFormatId(), 0);
    EXPECT_EQ(t.formats[16]->GetNumberFormat(), BuiltInNumberFormats[42]);
    auto& nf = t.formats.NumberFormats();
    // Formats 42 to 45 and 9 count as used and format 2 does not. Writing gives five FORMAT
    // records, one for each used one.
    for (int id : {42, 43, 44, 45, 9}) EXPECT_FALSE(TNumberFormats::IsUnused(*nf.GetById(id)));
    EXPECT_TRUE(TNumberFormats::IsUnused(*nf.GetById(2)));
    auto xf = t.formats.WriteXFs(xvExcel97);
    ASSERT_EQ(xf.size(), 21u);
    // XF 15 in BIFF8: font 0, format 0, type word 1 for locked, byte 6 0x20 for vertical alignment
    // 2, and the word 0x20C0 at offset 18, which holds background 65 in bits 7 to 13.
    EXPECT_EQ(xf[15], (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0xC0, 0x20}));
    EXPECT_EQ(nf.WriteFORMATs(xvExcel97).size(), 5u);
    // AddDefaults throws on this table, which already holds the defaults.
    EXPECT_THROW(t.formats.AddDefaults(), Exception);
}

TEST(CellFormats, NumberFormatSetter) {
    Tables t(false);
    auto& nf = t.formats.NumberFormats();
    // CreateCopy returns an owned copy of XF 15 outside the table. Resetting it later gives back
    // its number-format use.
    auto a = TCellFormat::CreateCopy(&t.formats, 15);
    a->SetNumberFormat(u"0.00");
    // A text matching a built-in format takes that format's id and marks it used.
    EXPECT_EQ(a->GetNumberFormatId(), 2);
    EXPECT_FALSE(TNumberFormats::IsUnused(*nf.GetById(2)));
    a->SetNumberFormat(u"0.000");
    // A text that is not built-in gets a workbook id, 50 here.
    EXPECT_EQ(a->GetNumberFormatId(), 50);
    auto b = TCellFormat::CreateCopy(&t.formats, 15);
    b->SetNumberFormat(u"0.000");
    EXPECT_EQ(b->GetNumberFormatId(), 50);
    // The second copy shares id 50, which raises its use count to 2.
    EXPECT_EQ(nf.GetById(50)->UsageCount, 2);
    // An empty text means General, id 0, and gives back one use of 50.
    b->SetNumberFormat(u"");
    EXPECT_EQ(b->GetNumberFormatId(), 0);
    EXPECT_EQ(nf.GetById(50)->UsageCount, 1);
    a.reset();
    EXPECT_FALSE(nf.IsDefined(50));  // freed with its last use
    // An overlong text throws and leaves the previous id in place.
    EXPECT_THROW(b->SetNumberFormat(std::u16string(256, u'0')), Exception);
    EXPECT_EQ(b->GetNumberFormatId(), 0);
    TCellFormat orphan(nullptr);
    // A cell format with no table has nowhere to register a format, so setting one throws.
    EXPECT_THROW(orphan.SetNumberFormat(u"0"), Exception);

    // BIFF8 FORMAT layout: id word 5, character count 3, a flag byte of 0 for one byte per
    // character, then the text.
    const uint8_t fmt5[] = {5, 0, 3, 0, 0, 'a', 'b', 'c'};
    nf.ReadFORMAT(xvExcel97, 0x041E, fmt5, sizeof fmt5);
    EXPECT_EQ(nf.GetById(5)->Text, u"abc");
    // A record naming a built-in id replaces that format's text and marks it used.
    EXPECT_FALSE(TNumberFormats::IsUnused(*nf.GetById(5)));
    int count = nf.Count();
    const uint8_t fmt0[] = {0, 0, 1, 0, 0, 'G'};
    nf.ReadFORMAT(xvExcel97, 0x041E, fmt0, sizeof fmt0);
    // A record for id 0 adds no format.
    EXPECT_EQ(nf.Count(), count);
    // Ids listed out of order stay findable.
    const uint8_t fmt200[] = {200, 0, 1, 0, 0, 'x'};
    const uint8_t fmt180[] = {180, 0, 1, 0, 0, 'y'};
    nf.ReadFORMAT(xvExcel97, 0x041E, fmt200, sizeof fmt200);
    nf.ReadFORMAT(xvExcel97, 0x041E, fmt180, sizeof fmt180);
    EXPECT_EQ(nf.GetById(180)->Text, u"y");
    EXPECT_EQ(nf.GetById(200)->Text, u"x");
}

TEST(CellFormats, MaskCheck) {
    TExcelMask mask;
    // 255 characters is the longest mask accepted; 256 throws with the message shown.
    mask.SetMask(std::string(255, '0'));
    try {
        mask.SetMask(std::string(256, '0'));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Format string more than 255 characthers");
    }
    mask.SetMask("\"a;b\";;;x;y");
    // A semicolon inside quotes does not split a section, and empty sections are kept. Only four
    // sections are kept, so y is dropped.
    EXPECT_EQ(mask.Sections(), (std::vector<std::string>{"\"a;b\"", "", "", "x"}));
    // An unbalanced quote is accepted without throwing.
    mask.SetMask("\"unbalanced;");
}

TEST(CellFormats, AttributeSetters) {
    TCellFormat f(nullptr);
    // Setting a foreground colour on a cell with no pattern turns on pattern 1, with background 9.
    f.SetFillPatternForeColor(TExcelColor(10));
    EXPECT_EQ(f.GetFillPattern(), 1);
    EXPECT_EQ(f.GetFillPatternForeColor(), 10);
    EXPECT_EQ(f.GetFillPatternBackColor(), 9);
    // Byte 9 holds the attribute-used flags: 0x40 for the fill, 0x20 for borders and 0x10 for
    // alignment, as the checks below also show.
    EXPECT_TRUE(f.Body()[9] & 0x40);
    TCellFormat g(nullptr);
    g.SetFillPatternForeColor(xcAutomatic);
    // An automatic foreground sets no pattern.
    EXPECT_EQ(g.GetFillPattern(), 0);
    EXPECT_EQ(g.GetFillPatternBackColor(), 64);  // 65 reads as 64
    // Negative angles are stored as 90 plus their magnitude, so -45 gives 135. Angles below -90
    // clamp to -90, stored as 180. Values above 90 become 90, except 255, which is kept.
    for (auto [set, stored, read] : {std::tuple{-45, 135, -45}, {200, 90, 90}, {255, 255, 255},
                                     {-90, 180, -90}, {-100, 180, -90}, {45, 45, 45}}) {
        g.SetRotation(int16_t(set));
        EXPECT_EQ(g.Body()[7], stored) << set;
        EXPECT_EQ(g.GetRotation(), read) << set;
    }
    g.SetFormatOptions(foShrinkToFit);
    // Setting the same option twice does not toggle it off.
    g.SetFormatOptions(foShrinkToFit);
    EXPECT_EQ(g.GetFormatOptions(), foShrinkToFit);
    EXPECT_FALSE(g.Body()[8] & 0x20);  // merge bit
    g.SetBorderBottomStyle(cbsThick);
    EXPECT_TRUE(g.Body()[9] & 0x20);
    // Removing the only border clears the border flag again.
    g.SetBorderBottomStyle(cbsNone);
    EXPECT_FALSE(g.Body()[9] & 0x20);
    g.SetHorizAlignment(3);
    EXPECT_TRUE(g.Body()[9] & 0x10);

    // BIFF5: orientation 3 reads as rotation 180 and writes back as 3.
    TCellFormat h(nullptr);
    h.SetRotation(-90);
    h.SetFillPatternBackColor(TExcelColor(64));
    auto b5 = h.WriteBIFF5();
    // A rotation of -90 (stored as 180) is written as orientation 3 in the low two bits of byte 7.
    EXPECT_EQ((b5[7] & 3), 3);
    TCellFormat k(nullptr);
    k.ReadBIFF5(b5.data(), b5.size());
    EXPECT_EQ(k.Body()[7], 180);
    // Background 64 survives the BIFF5 round trip.
    EXPECT_EQ(k.GetFillPatternBackColor(), 64);
    auto b4 = h.WriteBIFF4();
    // A BIFF4 XF is 12 bytes long.
    EXPECT_EQ(b4.size(), 12u);
}

TEST(CellFormats, Biff5BackgroundColourUsesSevenBits) {
    // Pattern colours: foreground 10, background 64 (bit 13 of the word set).
    uint8_t xf[16] = {0, 0, 0, 0, 1, 0, 0x20, 0};
    // The word at bytes 8 to 10 packs the foreground in bits 0 to 6, the background in bits 7 to
    // 13 and the pattern from bit 16. Here 10 | 64<<7 | 1<<16 = 0x1200A.
    uint32_t w8 = 10 | 64u << 7 | 1u << 16;
    xf[8] = uint8_t(w8); xf[9] = uint8_t(w8 >> 8); xf[10] = uint8_t(w8 >> 16);
    TCellFormat f(nullptr);
    f.ReadBIFF5(xf, sizeof xf);
    EXPECT_EQ(f.GetFillPatternForeColor(), 10);
    EXPECT_EQ(f.GetFillPatternBackColor(), 64);
    EXPECT_EQ(f.GetFillPattern(), 1);
    auto back = f.WriteBIFF5();
    // The 16-byte record must write back unchanged.
    EXPECT_EQ(back, std::vector<uint8_t>(xf, xf + 16));
}

// An id no FORMAT record defines (a locale's built-in date format) is kept for the save;
// it shows as General, and formats added later take ids above it.
TEST(CellFormats, UndefinedNumberFormatKeepsItsId) {
    Tables t;
    // A zeroed 20-byte BIFF8 XF with only the format id set.
    std::vector<uint8_t> xf(20, 0);
    xf[2] = 170;  // id 170: no FORMAT record defines it
    TCellFormat* f = t.formats.ReadXF(xvExcel97, xf.data(), xf.size());
    EXPECT_EQ(f->GetNumberFormatId(), 170);
    // No text is known for id 170, so the format text comes back empty, meaning General.
    EXPECT_EQ(f->GetNumberFormat(), u"");
    EXPECT_EQ(f->WriteBIFF8()[2], 170);
    xf[2] = 14;   // a built-in id is fine
    EXPECT_EQ(t.formats.ReadXF(xvExcel97, xf.data(), xf.size())->GetNumberFormatId(), 14);
    std::vector<uint8_t> b5(16, 0);
    b5[2] = 99;
    // BIFF5 keeps an undefined id as well.
    EXPECT_EQ(t.formats.ReadXF(xvExcel50, b5.data(), b5.size())->GetNumberFormatId(), 99);
    // A new format takes an id above 170, even though no format defines 170.
    EXPECT_GT(t.formats.NumberFormats().FindOrAdd(u"0.0000")->Id, 170);
    // Records one byte short, 19 bytes for BIFF8 and 15 for BIFF5, throw.
    EXPECT_THROW(t.formats.ReadXF(xvExcel97, xf.data(), 19), Exception);
    EXPECT_THROW(t.formats.ReadXF(xvExcel50, b5.data(), 15), Exception);
    // Only the three complete reads added XFs.
    EXPECT_EQ(t.formats.Count(), 3);
    // An id without a defined format cannot gain a use.
    EXPECT_THROW(t.formats.NumberFormats().AddUse(170), Exception);
}

// The default cell format is format 15, or format 0 in a table of 15 formats or fewer, as
// the table grows, shrinks or is cleared.
TEST(CellFormats, DefaultIndexFollowsTheTablesCount) {
    Tables t(false);
    EXPECT_EQ(t.formats.DefaultIndex(), 15);
    t.formats.Clear();
    EXPECT_EQ(t.formats.DefaultIndex(), 0);
    // Growing from empty, counts 1 to 15 give default 0, and counts 16 and 17 give 15.
    for (int count = 1; count <= 17; ++count) {
        t.formats.Add();
        EXPECT_EQ(t.formats.DefaultIndex(), count > 15 ? 15 : 0) << count;
    }
    // Going from 17 to 16 keeps 15; going from 16 to 15 drops the default to 0.
    t.formats.Delete(3);
    EXPECT_EQ(t.formats.DefaultIndex(), 15);
    t.formats.Delete(3);
    EXPECT_EQ(t.formats.DefaultIndex(), 0);
    EXPECT_ANY_THROW(t.formats.ReadXF(xvExcel97, nullptr, 0));  // a record cut short adds none
    EXPECT_EQ(t.formats.Count(), 15);
    EXPECT_EQ(t.formats.DefaultIndex(), 0);
}

TEST(CellFormats, RefusesMoreThan4095Formats) {
    Tables t(false);
    while (t.formats.Count() < kMaxCellFormats) t.formats.Add();
    try {
        // Filling up to kMaxCellFormats succeeds, but one more throws and adds nothing.
        t.formats.Add();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Too many cell formats (more than 4095)");
    }
    EXPECT_EQ(t.formats.Count(), kMaxCellFormats);
}

TEST(CellFormats, HostileFormatRecords) {
    Tables t;
    auto& nf = t.formats.NumberFormats();
    // A character count of 0xFFFF with only one byte of text must throw.
    const uint8_t longCount[] = {60, 0, 0xFF, 0xFF, 1, 'a', 0};
    EXPECT_THROW(nf.ReadFORMAT(xvExcel97, 0x041E, longCount, sizeof longCount), Exception);
    // BIFF5 layout: the id word, then a length byte of 200 followed by one character.
    const uint8_t b5[] = {60, 0, 200, 'a'};
    EXPECT_THROW(nf.ReadFORMAT(xvExcel50, 0x041E, b5, sizeof b5), Exception);
    // One byte is too short even for the id word.
    EXPECT_THROW(nf.ReadFORMAT(xvExcel97, 0x041E, b5, 1), Exception);
    // None of the failed reads defined id 60.
    EXPECT_FALSE(nf.IsDefined(60));
}

}  // namespace
}  // namespace xls
