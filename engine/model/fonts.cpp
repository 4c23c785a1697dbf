/*
 * Converts fonts to and from FONT record data for each BIFF version, and keeps the workbook's font
 * list, where a font's list position is its BIFF font index. Reading appends fonts in record
 * order. It slips in an unwritten dummy at index 4, and writing leaves that slot out, so the
 * indices round-trip. Delete renumbers the fonts that follow and reports the removed index through
 * OnDelete. Fonts are shared by equality, through IndexOfEqual and FindOrAdd.
 */
#include "engine/model/fonts.h"

#include "engine/biff/biff_strings.h"
#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

// These are the only option bits the model names; ReadFONT keeps every other bit in OtherOptions.
constexpr uint16_t kOptItalic = 0x0002, kOptStrikeOut = 0x0008;

const char* kNameTooLong = "Font name more than 255 characters";
const char* kSizeOutOfRange = "Font size out of range (%d)";

}  // namespace

// Example: kMaxFontSize20 / 20 is 3276 in integer division, so 3276 points is accepted and stored
// as 65520, while 3277 is refused.
void TXFont::SetSize(int32_t points) {
    if (points <= 0) return;
    if (points > kMaxFontSize20 / 20) throw Exception(Format(kSizeOutOfRange, points));
    Size20 = points * 20;
}

// Unlike SetSize, zero is accepted and stored; the range is 0 to 65535 twentieths.
void TXFont::SetSize20(int32_t size20) {
    if (size20 < 0 || size20 > kMaxFontSize20) throw Exception(Format(kSizeOutOfRange, size20));
    Size20 = size20;
}

void TXFont::SetName(const std::u16string& name) {
    if (name.size() > kMaxFontNameLength) throw Exception(kNameTooLong);
    Name = name;
}

// This keeps Weight consistent with the bold bit. Setting bold raises 600 to 700 but leaves 800
// alone. Clearing it drops any weight of 700 or more to 400 and keeps lighter weights.
void TXFont::SetBold(bool bold) {
    if (bold) {
        Style |= StyleBit(xfsBold);
        if (Weight < 700) Weight = 700;
    } else {
        Style &= TXFontStyles(~StyleBit(xfsBold));
        if (Weight >= 700) Weight = 400;
    }
}

void TXFont::Assign(const TXFont& source) {
    Name = source.Name;
    Charset = source.Charset;
    Family = source.Family;
    Color = source.Color;
    Size20 = source.Size20;
    Style = source.Style;
    SubSuperScript = source.SubSuperScript;
    Underline = source.Underline;
    Weight = source.Weight;
    OtherOptions = source.OtherOptions;
    NameWide = source.NameWide;
    Reserved = source.Reserved;
}

// A chart-owned font never matches, so IndexOfEqual never shares it. Names compare through
// WideLower. Weight, OtherOptions, NameWide and Reserved are not compared, so fonts that differ
// only in those fields count as equal.
bool TXFont::IsEqual(const TXFont& other) const {
    if (ChartOwned) return false;
    return Charset == other.Charset && Family == other.Family && Color == other.Color &&
           Size20 == other.Size20 && Style == other.Style &&
           SubSuperScript == other.SubSuperScript && Underline == other.Underline &&
           WideLower(Name) == WideLower(other.Name);
}

// Only the fields present in the record are overwritten; every other field keeps its current
// value.
void TXFont::ReadFONT(TExcelVersion version, const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    Size20 = r.U16();
    uint16_t options = r.U16();
    Style = 0;
    if (options & kOptItalic) Style |= StyleBit(xfsItalic);
    if (options & kOptStrikeOut) Style |= StyleBit(xfsStrikeOut);
    // Below BIFF5 this also keeps the bold bit 0 and the underline bit 2.
    OtherOptions = uint16_t(options & ~(kOptItalic | kOptStrikeOut));
    auto readColor = [&] {
        // 0x7FFF (the window text colour) reads as 0 and is written back as 0x7FFF; the
        // system colours past the palette (0x51, the note text, among them) are kept as
        // read and meet the palette only where a colour is looked up.
        uint16_t color = r.U16();
        Color = color > 255 ? xc0 : TExcelColor(color);
    };
    if (version < xvExcel50) {
        // Plain BIFF2 to BIFF4 fonts: height, options, colour (not in BIFF2), name.
        if (version != xvExcel21) readColor();
        Weight = (options & 0x0001) ? 700 : 400;
        if (options & 0x0001) Style |= StyleBit(xfsBold);
        Underline = (options & 0x0004) ? xulSingle : xulNone;
        // Bit 0 stays: the later FONT records repeat the bold weight there, where readers look.
        int n = r.U8();
        Name = AnsiToWide(r.Chars(size_t(n)));
        return;
    }
    // BIFF5 and BIFF8 layout: colour, weight, escapement, underline, family, charset, reserved
    // byte, then the name.
    readColor();
    Weight = r.U16();
    if (Weight >= 700) Style |= StyleBit(xfsBold);
    uint16_t escapement = r.U16();
    // An escapement above 2 becomes none and is not kept.
    SubSuperScript = escapement <= 2 ? TXSubSuperscript(escapement) : xssNone;
    // Unknown underline codes read as none.
    switch (r.U8()) {
    case 0x01: Underline = xulSingle; break;
    case 0x02: Underline = xulDouble; break;
    case 0x21: Underline = xulSingleAccount; break;
    case 0x22: Underline = xulDoubleAccount; break;
    default: Underline = xulNone; break;
    }
    Family = r.U8();
    Charset = r.U8();
    Reserved = r.U8();
    int n = r.U8();
    if (version == xvExcel97) {
        Name = n == 0 ? std::u16string() : BIFFStrToWide(r.Current(), r.Left(), n);
        // The byte after the length is the string's option byte; bit 0 set means the characters
        // are UTF-16.
        NameWide = n > 0 && (r.Current()[0] & 1);
    } else {
        Name = AnsiToWide(r.Chars(size_t(n)));
    }
}

std::vector<uint8_t> TXFont::WriteFONT(TExcelVersion version) const {
    if (Name.size() > kMaxFontNameLength) throw Exception(kNameTooLong);
    if (Size20 < 0 || Size20 > kMaxFontSize20) throw Exception(Format(kSizeOutOfRange, Size20));
    std::vector<uint8_t> out;
    PutU16(out, uint16_t(Size20));
    uint16_t options = OtherOptions;
    if (Style & StyleBit(xfsItalic)) options |= kOptItalic;
    if (Style & StyleBit(xfsStrikeOut)) options |= kOptStrikeOut;
    PutU16(out, options);
    // This mirrors readColor: 0 goes back out as 0x7FFF.
    PutU16(out, Color == 0 ? 0x7FFF : Color);
    bool bold = Style & StyleBit(xfsBold);
    // The weight read is kept while it agrees with the bold style.
    uint16_t weight = bold ? (Weight >= 700 ? Weight : 700) : (Weight < 700 ? Weight : 400);
    PutU16(out, weight);
    PutU16(out, SubSuperScript);
    static const uint8_t underlines[] = {0, 1, 2, 0x21, 0x22};
    // The table is indexed by TXUnderline; an out-of-range value writes 0.
    PutU8(out, underlines[Underline <= xulDoubleAccount ? Underline : 0]);
    PutU8(out, Family);
    PutU8(out, Charset);
    PutU8(out, Reserved);
    if (version == xvExcel97) {
        PutU8(out, uint8_t(Name.size()));
        // 8-bit characters when every character fits a byte, unless the name was read
        // as UTF-16.
        bool wide = NameWide;
        // Example: "Arial" read with flag 0 is written as 8-bit characters; a name holding U+4E00
        // gets flag 1 and two bytes per character.
        for (char16_t c : Name) wide |= c > 0xFF;
        PutU8(out, wide ? 1 : 0);
        for (char16_t c : Name) {
            if (wide) PutU16(out, c);
            else PutU8(out, uint8_t(c));
        }
    } else {
        std::string ansi = WideToAnsi(Name);
        PutU8(out, uint8_t(ansi.size()));
        PutBytes(out, ansi.data(), ansi.size());
    }
    return out;
}

// Only the italic and strike-out bits are written, the colour field is always 0x7FFF, and no
// weight field is written.
std::vector<uint8_t> TXFont::WriteFONTPlain() const {
    if (Size20 < 0 || Size20 > kMaxFontSize20) throw Exception(Format(kSizeOutOfRange, Size20));
    std::string ansi = WideToAnsi(Name);
    if (ansi.size() > kMaxFontNameLength) throw Exception(kNameTooLong);
    std::vector<uint8_t> out;
    PutU16(out, uint16_t(Size20));
    uint16_t options = 0;
    if (Style & StyleBit(xfsItalic)) options |= kOptItalic;
    if (Style & StyleBit(xfsStrikeOut)) options |= kOptStrikeOut;
    PutU16(out, options);
    PutU16(out, 0x7FFF);
    PutU8(out, uint8_t(ansi.size()));
    PutBytes(out, ansi.data(), ansi.size());
    return out;
}

// The list starts with five default fonts, so index 4 is the dummy from the start.
TXFonts::TXFonts() { AddDefaults(); }

TXFont* TXFonts::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[size_t(index)].get();
}

// Index is set to the new list position.
TXFont* TXFonts::Add() {
    items_.push_back(std::make_unique<TXFont>());
    items_.back()->Index = Count() - 1;
    return items_.back().get();
}

void TXFonts::AddDefaults() {
    for (int i = 0; i < 5; ++i) Add();
    defaultCount_ = Count();
}

void TXFonts::Clear() {
    items_.clear();
    defaultCount_ = 0;
}

// Example: deleting index 2 of 7 moves fonts 3 to 6 down to 2 to 5 and rewrites their Index fields
// before OnDelete runs.
void TXFonts::Delete(int index) {
    CheckListIndex(index, Count());
    items_.erase(items_.begin() + index);
    for (size_t i = size_t(index); i < items_.size(); ++i) items_[i]->Index = int32_t(i);
    if (OnDelete) OnDelete(index);
}

int TXFonts::IndexOfEqual(const TXFont& font) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->IsEqual(font)) return int(i);
    return -1;
}

// An existing equal font is returned without AddRef; a new one is a copy with UsageCount 0.
TXFont* TXFonts::FindOrAdd(const TXFont& font) {
    int i = IndexOfEqual(font);
    if (i >= 0) return items_[size_t(i)].get();
    TXFont* f = Add();
    f->Assign(font);
    return f;
}

void TXFonts::SetDefaultCount() {
    while (Count() < 5) Add();
    defaultCount_ = Count();
}

// Starting from an empty list, the fourth record lands at index 3. Count then becomes 4, so the
// dummy is appended at 4 and the fifth record lands at 5. With the five constructor defaults still
// present, the check never fires.
TXFont* TXFonts::ReadFONT(TExcelVersion version, const uint8_t* data, size_t size) {
    TXFont font;
    font.ReadFONT(version, data, size);
    TXFont* f = Add();
    f->Assign(font);
    if (Count() == 4) Add();
    return f;
}

std::vector<std::vector<uint8_t>> TXFonts::WriteFONTs(TExcelVersion version) const {
    std::vector<std::vector<uint8_t>> records;
    for (int i = 0; i < Count(); ++i)
        if (i != 4) records.push_back(items_[size_t(i)]->WriteFONT(version));
    return records;
}

}  // namespace xls
