/*
 * Keeps cell formats (XF records) as bodies in the BIFF8 layout, read and written through the Bits
 * and SetBits bit-field helpers, and converts BIFF2-5 records into that layout on read and back
 * out on write. TCellFormats owns the formats. It gives each one an Index (its place in the list)
 * and an Id (a slot in byId_, reused after deletion), and seeds the built-in defaults. It counts
 * uses of number formats and fonts, so a non-default entry goes when its last user goes, and it
 * shifts font indexes when a font is deleted. ReadXF adds a format before reading it, so the read
 * has an owner whose number format table is counted.
 */
#include "engine/model/cell_formats.h"

#include "engine/model/excel_mask.h"
#include "engine/model/fonts.h"
#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

// Offsets of the fields of the XF body.
constexpr int oFont = 0, oFormat = 2, oType = 4, oAlign = 6, oRotation = 7, oFlags = 8,
              oBorder1 = 10, oBorder2 = 14, oPattern = 18;
// Used-attribute flags in the word at offset 8.
constexpr int fAlignment = 12, fBorder = 13, fPattern = 14;

// Builds a BIFF8 XF body with the font, format and type words little-endian; 0x20 in byte 6 puts
// vertical alignment 2 into bits 4-6 of the alignment byte, as the TCellFormat constructor does
// too.
constexpr TXFBody MakeDefault(uint16_t font, uint16_t format, uint16_t type, uint16_t flags) {
    TXFBody b{};
    b[0] = uint8_t(font); b[1] = uint8_t(font >> 8);
    b[2] = uint8_t(format); b[3] = uint8_t(format >> 8);
    b[4] = uint8_t(type); b[5] = uint8_t(type >> 8);
    b[6] = 0x20;
    b[8] = uint8_t(flags); b[9] = uint8_t(flags >> 8);
    b[18] = 0xC0; b[19] = 0x20;  // pattern colours 64 and 65
    return b;
}

}  // namespace

// The built-in XFs, added in this order by AddDefaults; an entry whose format id is not 0 gets
// that number format counted there with one use.
const std::array<TXFBody, 21> DefaultCellFormats = {
    MakeDefault(0, 0, 0xFFF5, 0x0000),
    MakeDefault(1, 0, 0xFFF5, 0xF400), MakeDefault(1, 0, 0xFFF5, 0xF400),
    MakeDefault(2, 0, 0xFFF5, 0xF400), MakeDefault(2, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0xFFF5, 0xF400), MakeDefault(0, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0xFFF5, 0xF400), MakeDefault(0, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0xFFF5, 0xF400), MakeDefault(0, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0xFFF5, 0xF400), MakeDefault(0, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0xFFF5, 0xF400), MakeDefault(0, 0, 0xFFF5, 0xF400),
    MakeDefault(0, 0, 0x0001, 0x0000),
    MakeDefault(0, 42, 0xFFF5, 0x0000), MakeDefault(0, 43, 0xFFF5, 0x0000),
    MakeDefault(0, 44, 0xFFF5, 0x0000), MakeDefault(0, 45, 0xFFF5, 0x0000),
    MakeDefault(0, 9, 0xFFF5, 0x0000),
};

// ---- TCellFormat ----

TCellFormat::TCellFormat(TCellFormats* owner) : owner_(owner) {
    // A new format has the protection word set to cpLocked alone, vertical alignment 2, all five
    // border colours 64, pattern fore colour 64 and back colour 65; border styles and the fill
    // pattern stay 0.
    SetBits(oType, 2, 0, 16, cpLocked);
    body_[oAlign] = 0x20;
    SetBits(oBorder1, 4, 16, 7, 64);
    SetBits(oBorder1, 4, 23, 7, 64);
    SetBits(oBorder2, 4, 0, 7, 64);
    SetBits(oBorder2, 4, 7, 7, 64);
    SetBits(oBorder2, 4, 14, 7, 64);
    SetBits(oPattern, 2, 0, 7, 64);
    SetBits(oPattern, 2, 7, 7, 65);
}

// The copy is made with the owner but is not put into its list, so it gets no Index or Id of its
// own; Assign counts one more use of its number format.
std::unique_ptr<TCellFormat> TCellFormat::CreateCopy(TCellFormats* owner, int index) {
    auto copy = std::make_unique<TCellFormat>(owner);
    copy->Assign(*owner->GetItem(index));
    return copy;
}

// Gives back the one use of its number format that this format held; an id the table does not
// define is skipped.
TCellFormat::~TCellFormat() {
    if (owner_) {
        try {
            if (owner_->NumberFormats().IsDefined(GetNumberFormatId()))
                owner_->NumberFormats().Release(GetNumberFormatId());
        } catch (const Exception&) {
            // A table emptied before its formats holds nothing left to release.
        }
    }
}

// Only the number format use is counted here, not the font's; a usage count below zero starts
// again at 1.
void TCellFormat::Assign(const TCellFormat& other) {
    body_ = other.body_;
    if (owner_) {
        TNumberFormats& nf = owner_->NumberFormats();
        int i = nf.FindById(GetNumberFormatId());
        if (i >= 0) {
            TNumberFormat* e = nf.GetItem(i);
            e->UsageCount = e->UsageCount < 0 ? 1 : e->UsageCount + 1;
        }
    }
}

// Reads a little-endian word of 1, 2 or 4 bytes at offset and returns count bits starting at bit
// first; count must be below 32. For example, with bytes 0xC0, 0x20 at oPattern the word is 0x20C0
// and Bits(oPattern, 2, 7, 7) gives 65.
uint32_t TCellFormat::Bits(int offset, int width, int first, int count) const {
    uint32_t word = width == 4 ? GetU32(&body_[offset]) : width == 2 ? GetU16(&body_[offset])
                                                                      : body_[offset];
    return (word >> first) & ((1u << count) - 1);
}

// Writes value's low count bits into that field and keeps the other bits of the word;
// SetBits(oFlags, 2, fBorder, 1, true) sets bit 13 of the word at offset 8.
void TCellFormat::SetBits(int offset, int width, int first, int count, uint32_t value) {
    uint32_t word = width == 4 ? GetU32(&body_[offset]) : width == 2 ? GetU16(&body_[offset])
                                                                      : body_[offset];
    uint32_t mask = ((1u << count) - 1) << first;
    word = (word & ~mask) | ((value << first) & mask);
    if (width == 4) SetU32(&body_[offset], word);
    else if (width == 2) SetU16(&body_[offset], uint16_t(word));
    else body_[offset] = uint8_t(word);
}

int TCellFormat::GetFontIndex() const { return GetU16(&body_[oFont]); }
void TCellFormat::SetFontIndex(int index) { SetU16(&body_[oFont], uint16_t(index)); }

// Throws without an owner, since the font is only an index into the owner's font list.
TXFont* TCellFormat::GetFont() const {
    if (!owner_) throw Exception("CellFormat has no parent");
    return owner_->Fonts()->GetItem(GetFontIndex());
}

int TCellFormat::GetNumberFormatId() const { return GetU16(&body_[oFormat]); }

// Gives an empty text both without an owner and for an id the table does not define.
std::u16string TCellFormat::GetNumberFormat() const {
    if (!owner_) return {};
    int i = owner_->NumberFormats().FindById(GetNumberFormatId());
    return i < 0 ? std::u16string() : owner_->NumberFormats().GetItem(i)->Text;
}

// Empty text means format id 0. Otherwise the text goes through TExcelMask::SetMask before it is
// added, so anything that throws there leaves the body as it was. The old id is released only
// after the new one is stored.
void TCellFormat::SetNumberFormat(const std::u16string& text) {
    if (!owner_) throw Exception("CellFormat has no parent");
    int old = GetNumberFormatId();
    int id = 0;
    if (!text.empty()) {
        TExcelMask mask;
        mask.SetMask(WideToAnsi(text));
        id = owner_->NumberFormats().FindOrAdd(text)->Id;
    }
    SetU16(&body_[oFormat], uint16_t(id));
    // The use this format counted of its previous number format ends here.
    if (owner_->NumberFormats().IsDefined(old)) owner_->NumberFormats().Release(old);
}

// The flag is set when any of the four side styles (bits 0-15 of the first border word) or the
// diagonal style is not 0.
void TCellFormat::UpdateBorderFlag() {
    bool any = Bits(oBorder1, 4, 0, 16) != 0 || Bits(oBorder2, 4, 21, 4) != 0;
    SetBits(oFlags, 2, fBorder, 1, any);
}

// Counts wrap, horizontal and vertical alignment; with the default vertical alignment 2 (byte
// 0x20), any call sets the flag.
void TCellFormat::UpdateAlignmentFlag() {
    bool on = Bits(oAlign, 1, 3, 1) || Bits(oAlign, 1, 0, 3) || Bits(oAlign, 1, 4, 3);
    SetBits(oFlags, 2, fAlignment, 1, on);
}

// The flag clears only when both pattern colours are 64; the default back colour is 65, so a fresh
// format gets the flag as soon as a colour is set.
void TCellFormat::UpdatePatternFlag() {
    SetBits(oFlags, 2, fPattern, 1,
            !(Bits(oPattern, 2, 0, 7) == 64 && Bits(oPattern, 2, 7, 7) == 64));
}

// Back colours above 64 read as 64, so the default 65 reads back as 64.
TExcelColor TCellFormat::GetFillPatternBackColor() const {
    uint32_t v = Bits(oPattern, 2, 7, 7);
    return TExcelColor(v > 64 ? 64 : v);
}
void TCellFormat::SetFillPatternBackColor(TExcelColor v) {
    SetBits(oPattern, 2, 7, 7, v);
    UpdatePatternFlag();
}
TExcelColor TCellFormat::GetFillPatternForeColor() const {
    return TExcelColor(Bits(oPattern, 2, 0, 7));
}
// A fore colour whose low 7 bits are not 64 also sets fill pattern 1 and back colour 9,
// overwriting both.
void TCellFormat::SetFillPatternForeColor(TExcelColor v) {
    SetBits(oPattern, 2, 0, 7, v);
    if ((v & 0x7F) != 64) {
        SetBits(oBorder2, 4, 26, 6, 1);
        SetBits(oPattern, 2, 7, 7, 9);
    }
    UpdatePatternFlag();
}
TExcelColor TCellFormat::GetBorderBottomColor() const { return TExcelColor(Bits(oBorder2, 4, 7, 7)); }
void TCellFormat::SetBorderBottomColor(TExcelColor v) { SetBits(oBorder2, 4, 7, 7, v); }
TCellBorderStyle TCellFormat::GetBorderBottomStyle() const {
    return TCellBorderStyle(Bits(oBorder1, 4, 12, 4));
}
void TCellFormat::SetBorderBottomStyle(TCellBorderStyle v) {
    SetBits(oBorder1, 4, 12, 4, v);
    UpdateBorderFlag();
}
TExcelColor TCellFormat::GetBorderDiagColor() const { return TExcelColor(Bits(oBorder2, 4, 14, 7)); }
void TCellFormat::SetBorderDiagColor(TExcelColor v) { SetBits(oBorder2, 4, 14, 7, v); }
uint8_t TCellFormat::GetBorderDiagLines() const { return uint8_t(Bits(oBorder1, 4, 30, 2)); }
void TCellFormat::SetBorderDiagLines(uint8_t v) { SetBits(oBorder1, 4, 30, 2, v); }
TCellBorderStyle TCellFormat::GetBorderDiagStyle() const {
    return TCellBorderStyle(Bits(oBorder2, 4, 21, 4));
}
void TCellFormat::SetBorderDiagStyle(TCellBorderStyle v) {
    SetBits(oBorder2, 4, 21, 4, v);
    UpdateBorderFlag();
}
TExcelColor TCellFormat::GetBorderLeftColor() const { return TExcelColor(Bits(oBorder1, 4, 16, 7)); }
void TCellFormat::SetBorderLeftColor(TExcelColor v) { SetBits(oBorder1, 4, 16, 7, v); }
TCellBorderStyle TCellFormat::GetBorderLeftStyle() const {
    return TCellBorderStyle(Bits(oBorder1, 4, 0, 4));
}
void TCellFormat::SetBorderLeftStyle(TCellBorderStyle v) {
    SetBits(oBorder1, 4, 0, 4, v);
    UpdateBorderFlag();
}
TExcelColor TCellFormat::GetBorderRightColor() const { return TExcelColor(Bits(oBorder1, 4, 23, 7)); }
void TCellFormat::SetBorderRightColor(TExcelColor v) { SetBits(oBorder1, 4, 23, 7, v); }
TCellBorderStyle TCellFormat::GetBorderRightStyle() const {
    return TCellBorderStyle(Bits(oBorder1, 4, 4, 4));
}
void TCellFormat::SetBorderRightStyle(TCellBorderStyle v) {
    SetBits(oBorder1, 4, 4, 4, v);
    UpdateBorderFlag();
}
TExcelColor TCellFormat::GetBorderTopColor() const { return TExcelColor(Bits(oBorder2, 4, 0, 7)); }
void TCellFormat::SetBorderTopColor(TExcelColor v) { SetBits(oBorder2, 4, 0, 7, v); }
TCellBorderStyle TCellFormat::GetBorderTopStyle() const {
    return TCellBorderStyle(Bits(oBorder1, 4, 8, 4));
}
void TCellFormat::SetBorderTopStyle(TCellBorderStyle v) {
    SetBits(oBorder1, 4, 8, 4, v);
    UpdateBorderFlag();
}

// Bit 0 of the result is wrap (bit 3 of the alignment byte), bit 1 is shrink-to-fit (bit 4 of the
// flags word).
uint8_t TCellFormat::GetFormatOptions() const {
    return uint8_t(Bits(oAlign, 1, 3, 1) | (Bits(oFlags, 2, 4, 1) << 1));
}
// Also clears bit 7 of the alignment byte; the alignment flag is worked out from wrap and
// horizontal alignment only, unlike UpdateAlignmentFlag, which counts vertical alignment too.
void TCellFormat::SetFormatOptions(uint8_t v) {
    SetBits(oAlign, 1, 3, 1, 0);
    SetBits(oAlign, 1, 7, 1, 0);
    if (v & foWrapText) SetBits(oAlign, 1, 3, 1, 1);
    SetBits(oFlags, 2, 4, 1, (v & foShrinkToFit) ? 1 : 0);
    bool on = (v & foWrapText) || Bits(oAlign, 1, 0, 3);
    SetBits(oFlags, 2, fAlignment, 1, on);
}
uint8_t TCellFormat::GetIndent() const { return uint8_t(Bits(oFlags, 2, 0, 4)); }
void TCellFormat::SetIndent(uint8_t v) { SetBits(oFlags, 2, 0, 4, v & 0xF); }
uint8_t TCellFormat::GetProtection() const { return uint8_t(Bits(oType, 2, 0, 2)); }
void TCellFormat::SetProtection(uint8_t v) { SetBits(oType, 2, 0, 2, v & 3); }

// Stored values 91-180 mean -1 to -90: stored 135 reads as 90 - 135 = -45; others, 255 included,
// read as stored.
int16_t TCellFormat::GetRotation() const {
    int r = body_[oRotation];
    if (r >= 91 && r <= 180) return int16_t(90 - r);
    return int16_t(r);
}
// Setting -45 stores 90 + 45 = 135; values 91-254 clamp to 90, those below -90 to 180, and 255 or
// more to 255.
void TCellFormat::SetRotation(int16_t v) {
    int stored;
    if (v >= 255) stored = 255;
    else if (v >= 91) stored = 90;
    else if (v >= 0) stored = v;
    else if (v >= -90) stored = 90 - v;
    else stored = 180;
    body_[oRotation] = uint8_t(stored);
}
uint8_t TCellFormat::GetHorizAlignment() const { return uint8_t(Bits(oAlign, 1, 0, 3)); }
void TCellFormat::SetHorizAlignment(uint8_t v) {
    SetBits(oAlign, 1, 0, 3, v);
    UpdateAlignmentFlag();
}
uint8_t TCellFormat::GetVertAlignment() const { return uint8_t(Bits(oAlign, 1, 4, 3)); }
void TCellFormat::SetVertAlignment(uint8_t v) {
    SetBits(oAlign, 1, 4, 3, v);
    UpdateAlignmentFlag();
}
TExcelFillPattern TCellFormat::GetFillPattern() const {
    return TExcelFillPattern(Bits(oBorder2, 4, 26, 6));
}
// Unlike the colour setters, the pattern flag follows the pattern alone: on for any pattern but 0.
void TCellFormat::SetFillPattern(TExcelFillPattern v) {
    SetBits(oBorder2, 4, 26, 6, v);
    SetBits(oFlags, 2, fPattern, 1, v != 0);
}

// Ids below kFirstUserNumberFormat and defined ids get one more use counted through AddUse.
void TCellFormat::TakeNumberFormatFromFile() {
    if (!owner_) return;
    int id = GetNumberFormatId();
    TNumberFormats& nf = owner_->NumberFormats();
    // A format the file never defines (a locale's built-in date format, say) keeps its id,
    // so it is written back as read; it shows as General where a text is needed, and new
    // formats take ids above it.
    if (id >= kFirstUserNumberFormat && !nf.IsDefined(id)) {
        nf.ReserveId(id);
        return;
    }
    nf.AddUse(id);
}

// The body is taken byte for byte once the record is known to hold kXFBodySize bytes.
void TCellFormat::ReadBIFF8(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    r.Need(kXFBodySize);
    std::copy(data, data + kXFBodySize, body_.begin());
    TakeNumberFormatFromFile();
}

// The first six bytes (font, format and type words) match BIFF8. In word 6 the low byte is the
// alignment byte, bits 8-9 pick the rotation from the table and bits 10-15 go to bits 10-15 of the
// flags word. Word 12 holds the top, left and right styles in 3 bits each and the top colour; word
// 14 holds the left and right colours. For example, an orientation of 2 is stored as rotation 90.
void TCellFormat::ReadBIFF5(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    r.Need(16);
    body_.fill(0);
    std::copy(data, data + 6, body_.begin());
    const uint16_t w6 = r.U16At(6);
    const uint32_t w8 = r.U32At(8);
    const uint16_t w12 = r.U16At(12), w14 = r.U16At(14);
    body_[oAlign] = uint8_t(w6);
    static const uint8_t rotations[] = {0, 255, 90, 180};
    body_[oRotation] = rotations[(w6 >> 8) & 3];
    SetBits(oFlags, 2, 10, 6, w6 >> 10);
    // Word at offset 8: pattern colours in bits 0-6 and 7-13, bits 14-15 as in BIFF8 (the
    // pivot-table button flag), fill pattern in 16-21, bottom line style in 22-24 and
    // colour in 25-31.
    SetBits(oPattern, 2, 0, 16, w8 & 0xFFFF);
    SetBits(oBorder2, 4, 26, 6, (w8 >> 16) & 0x3F);
    SetBits(oBorder1, 4, 12, 4, (w8 >> 22) & 7);
    SetBits(oBorder2, 4, 7, 7, (w8 >> 25) & 0x7F);
    SetBits(oBorder1, 4, 8, 4, w12 & 7);
    SetBits(oBorder1, 4, 0, 4, (w12 >> 3) & 7);
    SetBits(oBorder1, 4, 4, 4, (w12 >> 6) & 7);
    SetBits(oBorder2, 4, 0, 7, (w12 >> 9) & 0x7F);
    SetBits(oBorder1, 4, 16, 7, w14 & 0x7F);
    SetBits(oBorder1, 4, 23, 7, (w14 >> 7) & 0x7F);
    TakeNumberFormatFromFile();
}

namespace {

// A 5-bit colour of BIFF3/4: 0x18 and 0x19 are the window's text and background colours.
uint32_t OldColourToNew(uint32_t colour) { return colour == 0x18 ? 64 : colour == 0x19 ? 65 : colour; }

}  // namespace

// Uses owner_ without a check, so the format must belong to a list. BIFF2 needs 4 bytes and later
// versions 12; only the font byte is copied, and the high byte of the font index is 0.
void TCellFormat::ReadOld(TExcelVersion version, const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    r.Need(version <= xvExcel21 ? 4 : 12);
    const TNumberFormats& nf = owner_->NumberFormats();
    body_[oFont] = data[0];
    body_[oFont + 1] = 0;
    // Byte 2 holds a 6-bit format number mapped by OldFormatId and protection in its top two bits.
    // Byte 3 holds horizontal alignment in bits 0-2, with 0x20 adding vertical alignment 2, and
    // side flags in bits 3-6. For example, 0x0A gives horizontal 2 and a thin left border.
    if (version <= xvExcel21) {
        // Format, protection, then alignment, four border flags and the shading flag.
        SetU16(&body_[oFormat], uint16_t(nf.OldFormatId(data[2] & 0x3F)));
        SetBits(oType, 2, 0, 16, (data[2] >> 6) & 3);
        body_[oAlign] = uint8_t((data[3] & 7) | 0x20);
        const int sides[4] = {0, 4, 8, 12};  // left, right, top, bottom in the BIFF8 word
        for (int i = 0; i < 4; ++i)
            if (data[3] & (0x08 << i)) SetBits(oBorder1, 4, sides[i], 4, cbsThin);
        if (data[3] & 0x80) SetBits(oBorder2, 4, 26, 6, 17);
        body_[oFlags + 1] = 0xFC;  // every attribute of its own
        TakeNumberFormatFromFile();
        return;
    }
    // For BIFF3 and BIFF4 the format number is byte 1, mapped by OldFormatId; the alignment word
    // is at offset 4.
    SetU16(&body_[oFormat], uint16_t(nf.OldFormatId(data[1])));
    const uint16_t align = r.U16At(4);
    if (version == xvExcel30) {
        // Protection and style flag in byte 2, the parent above the alignment.
        SetBits(oType, 2, 0, 16, uint32_t(data[2] & 7) | uint32_t(align & 0xFFF0));
        body_[oAlign] = uint8_t((align & 0x0F) | 0x20);
        body_[oFlags + 1] = uint8_t(data[3] & 0xFC);
    } else {
        // BIFF4 keeps the type word whole, the alignment in the low 6 bits of byte 4 and the
        // rotation index in its top 2 bits.
        static const uint8_t rotations[] = {0, 255, 90, 180};
        SetBits(oType, 2, 0, 16, r.U16At(2));
        body_[oAlign] = uint8_t(data[4] & 0x3F);
        body_[oRotation] = rotations[data[4] >> 6];
        body_[oFlags + 1] = uint8_t(data[5] & 0xFC);
    }
    // The fill word holds the pattern in bits 0-5, the fore colour in 6-10 and the back colour in
    // 11-15, each colour mapped through OldColourToNew.
    const uint16_t fill = r.U16At(6);
    SetBits(oBorder2, 4, 26, 6, fill & 0x3F);
    SetBits(oPattern, 2, 0, 7, OldColourToNew((fill >> 6) & 0x1F));
    SetBits(oPattern, 2, 7, 7, OldColourToNew(fill >> 11));
    // Each side takes 8 bits: a 3-bit style, then a 5-bit colour, in the order top, left, bottom,
    // right; a colour of 0x18 becomes 64.
    const uint32_t border = r.U32At(8);
    auto style = [&](int shift) { return (border >> shift) & 7; };
    auto colour = [&](int shift) { return OldColourToNew((border >> shift) & 0x1F); };
    SetBits(oBorder1, 4, 8, 4, style(0));    // top
    SetBits(oBorder2, 4, 0, 7, colour(3));
    SetBits(oBorder1, 4, 0, 4, style(8));    // left
    SetBits(oBorder1, 4, 16, 7, colour(11));
    SetBits(oBorder1, 4, 12, 4, style(16));  // bottom
    SetBits(oBorder2, 4, 7, 7, colour(19));
    SetBits(oBorder1, 4, 4, 4, style(24));   // right
    SetBits(oBorder1, 4, 23, 7, colour(27));
    TakeNumberFormatFromFile();
}

std::vector<uint8_t> TCellFormat::WriteBIFF8() const {
    return std::vector<uint8_t>(body_.begin(), body_.end());
}

// The reverse of ReadBIFF5. Rotation 255 becomes orientation 1, 136-180 become 3, 46-135 become 2
// and the rest 0, so 30 writes 0 and 135 writes 2. Border styles are cut to 3 bits.
std::vector<uint8_t> TCellFormat::WriteBIFF5() const {
    std::vector<uint8_t> out(body_.begin(), body_.begin() + 6);
    int rotation = body_[oRotation];
    int orientation = rotation == 255 ? 1 : rotation > 135 ? 3 : rotation > 45 ? 2 : 0;
    PutU16(out, uint16_t(body_[oAlign] | orientation << 8 | Bits(oFlags, 2, 10, 6) << 10));
    uint32_t w8 = Bits(oPattern, 2, 0, 16) |
                  Bits(oBorder2, 4, 26, 6) << 16 | (Bits(oBorder1, 4, 12, 4) & 7) << 22 |
                  Bits(oBorder2, 4, 7, 7) << 25;
    PutU32(out, w8);
    PutU16(out, uint16_t((Bits(oBorder1, 4, 8, 4) & 7) | (Bits(oBorder1, 4, 0, 4) & 7) << 3 |
                         (Bits(oBorder1, 4, 4, 4) & 7) << 6 | Bits(oBorder2, 4, 0, 7) << 9));
    PutU16(out, uint16_t(Bits(oBorder1, 4, 16, 7) | Bits(oBorder1, 4, 23, 7) << 7));
    return out;
}

// Writes 12 bytes at the offsets ReadOld reads: font, format, protection word, the alignment byte
// at 4, the used-attribute byte at 5, a zero fill word at 6, then one byte per side at 8-11 as
// top, left, bottom, right. Used bits: 0x08 always, 0x04 for a format, 0x10 for alignment other
// than the default, 0x20 for any border and 0x80 for protection other than cpLocked.
std::vector<uint8_t> TCellFormat::WriteBIFF4() const {
    std::vector<uint8_t> out;
    int formatId = GetNumberFormatId();
    PutU8(out, body_[oFont]);
    PutU8(out, uint8_t(formatId - kFirstUserNumberFormat));
    uint8_t protection = GetProtection();
    PutU16(out, uint16_t(protection & 3));
    uint8_t h = GetHorizAlignment(), v = GetVertAlignment();
    bool wrap = GetFormatOptions() & foWrapText;
    uint8_t align = uint8_t((h >= 1 && h <= 6) ? h : 0);
    if (wrap) align |= 0x08;
    if (v == 1) align |= 0x10;
    else if (v == 2) align |= 0x20;
    PutU8(out, align);
    uint8_t used = 0x08;
    if (formatId != 0) used |= 0x04;
    if (h != 0 || wrap || v != 2) used |= 0x10;
    TCellBorderStyle top = GetBorderTopStyle(), left = GetBorderLeftStyle(),
                     bottom = GetBorderBottomStyle(), right = GetBorderRightStyle();
    if (top || left || bottom || right) used |= 0x20;
    if (protection != cpLocked) used |= 0x80;
    PutU8(out, used);
    PutU16(out, 0);
    for (TCellBorderStyle s : {top, left, bottom, right}) {
        uint8_t b = (s >= 1 && s <= 7) ? uint8_t(s) : 0;
        PutU8(out, b ? uint8_t(b + 0xC0) : 0);
    }
    return out;
}

// ---- TCellFormats ----

TCellFormats::TCellFormats(TXFonts* fonts) : fonts_(fonts) {
    // Keeps font indexes in step when the font list deletes a font; Reset then adds the built-in
    // formats.
    if (fonts_) fonts_->OnDelete = [this](int index) { FontDeleted(index); };
    Reset();
}

// The hook is removed first, and the formats are destroyed here while numberFormats_ still exists,
// because each format's destructor releases its number format use.
TCellFormats::~TCellFormats() {
    if (fonts_) fonts_->OnDelete = nullptr;
    items_.clear();
}

TCellFormat* TCellFormats::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[size_t(index)].get();
}

// Formats below defaultCount_ are never counted down or deleted.
void TCellFormats::Release(TCellFormat* format) {
    if (format->Index < defaultCount_) return;
    if (--format->UsageCount <= 0) Delete(format->Index);
}

// An Id comes from the most recently freed one, else a new slot at the end: with ids 0-4 in use
// and 2 dropped, the next format gets 2.
void TCellFormats::Added(TCellFormat* format) {
    if (freeIds_.empty()) {
        format->Id = uint16_t(byId_.size());
        byId_.push_back(format);
    } else {
        format->Id = freeIds_.back();
        freeIds_.pop_back();
        byId_[format->Id] = format;
    }
}

void TCellFormats::Dropped(const TCellFormat& format) {
    byId_[format.Id] = nullptr;
    freeIds_.push_back(format.Id);
}

// AddDefaults throws unless the list is empty, so Reset only works on a new or cleared list;
// defaultCount_ then is the 21 built-in formats.
void TCellFormats::Reset() {
    numberFormats_.Reset();
    AddDefaults();
    defaultCount_ = Count();
}

// Each built-in number format text is looked up by id, so those ids must be in the table after
// numberFormats_.Reset.
void TCellFormats::AddDefaults() {
    if (!items_.empty()) throw Exception("Add default formats when not empty.");
    for (const TXFBody& body : DefaultCellFormats) {
        TCellFormat* f = Add();
        f->SetBody(body);
        int id = f->GetNumberFormatId();
        if (id != 0) numberFormats_.Put(numberFormats_.GetById(id)->Text, id, 1);
    }
}

// The Index is the position at the end of the list; Added then assigns the Id.
TCellFormat* TCellFormats::Add() {
    if (Count() >= kMaxCellFormats)
        throw Exception(Format("Too many cell formats (more than %d)", kMaxCellFormats));
    items_.push_back(std::make_unique<TCellFormat>(this));
    items_.back()->Index = Count() - 1;
    Added(items_.back().get());
    Counted();
    return items_.back().get();
}

// Later formats move down one Index and the Id is freed. The number format use ends when gone is
// destroyed at the end of this method; the font use is released only for a format past the
// defaults.
void TCellFormats::Delete(int index) {
    CheckListIndex(index, Count());
    std::unique_ptr<TCellFormat> gone = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    Counted();
    Dropped(*gone);
    for (size_t i = size_t(index); i < items_.size(); ++i) items_[i]->Index = int32_t(i);
    if (index >= defaultCount_) ReleaseFontUse(*gone);
}

// Gives the first equal format, or -1.
int TCellFormats::IndexOfEqual(const TCellFormat& format) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->IsEqual(format)) return int(i);
    return -1;
}

// The formats are destroyed before the number format table is cleared, so their destructors still
// find it; defaultCount_ is left as it was.
void TCellFormats::Clear() {
    items_.clear();
    Counted();
    byId_.clear();
    freeIds_.clear();
    numberFormats_.Clear();
}

// Fonts below the font list's DefaultCount, indexes out of range and chart-owned fonts are not
// counted.
void TCellFormats::CountFontUse(const TCellFormat& format) {
    if (!fonts_) return;
    int i = format.GetFontIndex();
    if (i < fonts_->DefaultCount() || i >= fonts_->Count()) return;
    TXFont* font = fonts_->GetItem(i);
    if (!font->ChartOwned) font->AddRef();
}

// When the last use goes the font is deleted, which through OnDelete calls FontDeleted and shifts
// the indexes of the other formats.
void TCellFormats::ReleaseFontUse(const TCellFormat& format) {
    if (!fonts_) return;
    int i = format.GetFontIndex();
    if (i < fonts_->DefaultCount() || i >= fonts_->Count()) return;
    TXFont* font = fonts_->GetItem(i);
    if (font->ChartOwned) return;
    if (--font->UsageCount <= 0) fonts_->Delete(i);
}

// Only indexes above the deleted one go down: deleting font 7 turns 9 into 8, and a format still
// at 7 keeps it.
void TCellFormats::FontDeleted(int index) {
    for (auto& f : items_)
        if (f->GetFontIndex() > index) f->SetFontIndex(f->GetFontIndex() - 1);
}

// On a failed read the new format is taken out of the list again, its Id is freed and the
// exception is passed on.
TCellFormat* TCellFormats::ReadXF(TExcelVersion version, const uint8_t* data, size_t size) {
    TCellFormat* f = Add();
    try {
        if (version == xvExcel97) f->ReadBIFF8(data, size);
        else if (version == xvExcel50) f->ReadBIFF5(data, size);
        else f->ReadOld(version, data, size);
    } catch (...) {
        Dropped(*items_.back());
        items_.pop_back();
        Counted();
        throw;
    }
    return f;
}

// Writes nothing below Excel 4, otherwise one record per format in list order, so a format's Index
// is its XF number in the file.
std::vector<std::vector<uint8_t>> TCellFormats::WriteXFs(TExcelVersion version) const {
    std::vector<std::vector<uint8_t>> records;
    if (version < xvExcel40) return records;
    for (const auto& f : items_) {
        if (version == xvExcel97) records.push_back(f->WriteBIFF8());
        else if (version == xvExcel50) records.push_back(f->WriteBIFF5());
        else records.push_back(f->WriteBIFF4());
    }
    return records;
}

}  // namespace xls
