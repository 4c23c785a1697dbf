#pragma once
// The workbook's font table. The list index of a font is its BIFF font index; index 4
// holds a font that is never written, because BIFF has no font number 4.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/xls_types.h"

namespace xls {

enum TXFontStyle : uint8_t { xfsBold, xfsItalic, xfsStrikeOut };
// A set of TXFontStyle: bit n set for member n.
using TXFontStyles = uint8_t;
constexpr TXFontStyles StyleBit(TXFontStyle s) { return TXFontStyles(1u << s); }

enum TXSubSuperscript : uint8_t { xssNone, xssSuperscript, xssSubscript };
enum TXUnderline : uint8_t { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };

// Limits of the FONT record.
constexpr size_t kMaxFontNameLength = 255;
constexpr int kMaxFontSize20 = 0xFFFF;

class TXFont {
public:
    std::u16string Name = u"Arial";
    uint8_t Charset = 0;
    uint8_t Family = 2;
    TExcelColor Color = xcBlack;
    int32_t Size20 = 200;
    TXFontStyles Style = 0;
    TXSubSuperscript SubSuperScript = xssNone;
    TXUnderline Underline = xulNone;
    int32_t Index = 0;
    int32_t UsageCount = 0;
    bool ChartOwned = false;
    // Read from a file and written back as read, so that a font keeps what the model
    // does not name: the exact weight and the option bits other than italic/struck out.
    uint16_t Weight = 400;
    uint16_t OtherOptions = 0;
    bool NameWide = false;  // the name was stored as UTF-16
    uint8_t Reserved = 0;   // the unused byte at offset 13

    TXFont() = default;
    TXFont(const TXFont& source) { Assign(source); }
    TXFont& operator=(const TXFont&) = delete;

    int32_t GetSize() const { return Size20 / 20; }
    // Values of 0 or less change nothing; a size the record cannot hold is refused.
    void SetSize(int32_t points);
    // Refuses a height whose twentieths do not fit the record's 16 bits.
    void SetSize20(int32_t size20);
    // Refuses a name longer than the record's 255 characters.
    void SetName(const std::u16string& name);
    void SetBold(bool bold);

    // Copies the name and the attributes (not index, usage count or chart ownership).
    void Assign(const TXFont& source);
    void AddRef() { ++UsageCount; }
    bool IsEqual(const TXFont& other) const;

    // FONT record (0x0031) data of BIFF5 and BIFF8; ReadFONT starts from the defaults.
    // Below BIFF5: BIFF2 has no colour field, BIFF3 and BIFF4 have one.
    void ReadFONT(TExcelVersion version, const uint8_t* data, size_t size);
    std::vector<uint8_t> WriteFONT(TExcelVersion version) const;
    // The FONT record of the plain BIFF2 to BIFF4 worksheet.
    std::vector<uint8_t> WriteFONTPlain() const;
};

class TXFonts {
public:
    TXFonts();

    int Count() const { return int(items_.size()); }
    int DefaultCount() const { return defaultCount_; }
    TXFont* GetItem(int index) const;
    TXFont* operator[](int index) const { return GetItem(index); }

    TXFont* Add();
    void AddDefaults();
    void Clear();
    void Delete(int index);
    int IndexOfEqual(const TXFont& font) const;
    TXFont* FindOrAdd(const TXFont& font);
    // Called after a file was read: every font counts as a default font. A file with
    // fewer than five fonts is filled up with default fonts, so that index 4 is always
    // the unwritten dummy and a font added later never lands on it.
    void SetDefaultCount();

    // Reading one FONT record: a font is appended and filled; after the fourth, the
    // dummy font 4 is appended so that the fifth record lands at index 5.
    TXFont* ReadFONT(TExcelVersion version, const uint8_t* data, size_t size);
    // The FONT records to write, in index order, font 4 left out.
    std::vector<std::vector<uint8_t>> WriteFONTs(TExcelVersion version) const;

    // Told the index of every font Delete removes, so that the cell formats that name
    // later fonts can follow the renumbering.
    std::function<void(int)> OnDelete;

private:
    std::vector<std::unique_ptr<TXFont>> items_;
    int defaultCount_ = 0;
};

}  // namespace xls
