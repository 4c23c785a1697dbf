#pragma once
// Cell formats (XF records), each held as the 20-byte body of a BIFF8 XF record whatever
// the workbook's version, and their table with the 21 default formats.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/number_formats.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TXFont;
class TXFonts;
class TCellFormats;

enum TCellBorderStyle : uint8_t {
    cbsNone, cbsThin, cbsMedium, cbsDashed, cbsDotted, cbsThick, cbsDouble, cbsHair,
    cbsMediumDashed, cbsDashDot, cbsMediumDashDot, cbsDashDotDot, cbsMediumDashDotDot,
    cbsSlantedDashDot,
};

// Format options: bit 0 wrap text, bit 1 shrink to fit.
constexpr uint8_t foWrapText = 1, foShrinkToFit = 2;
// Protection: bit 0 locked, bit 1 hidden.
constexpr uint8_t cpLocked = 1, cpHidden = 2;

constexpr int kXFBodySize = 20;
using TXFBody = std::array<uint8_t, kXFBodySize>;
constexpr int kDefaultCellFormat = 15;
constexpr int kMaxCellFormats = 4095;

class TCellFormat {
public:
    explicit TCellFormat(TCellFormats* owner);
    // A copy of the format at that index of the owner's table.
    static std::unique_ptr<TCellFormat> CreateCopy(TCellFormats* owner, int index);
    ~TCellFormat();
    TCellFormat(const TCellFormat&) = delete;
    TCellFormat& operator=(const TCellFormat&) = delete;

    TCellFormats* Owner() const { return owner_; }
    int32_t Index = 0;
    int32_t UsageCount = 0;
    // Stays the same while the format is in its table, however the table is renumbered:
    // stored cells name their format by it.
    uint16_t Id = 0xFFFF;
    const TXFBody& Body() const { return body_; }

    // Copies the body and counts one use of its number format.
    void Assign(const TCellFormat& other);
    bool IsEqual(const TCellFormat& other) const { return body_ == other.body_; }
    void AddRef() { ++UsageCount; }

    int GetFontIndex() const;
    void SetFontIndex(int index);
    TXFont* GetFont() const;
    int GetNumberFormatId() const;
    std::u16string GetNumberFormat() const;
    void SetNumberFormat(const std::u16string& text);

    TExcelColor GetFillPatternBackColor() const;
    void SetFillPatternBackColor(TExcelColor v);
    TExcelColor GetFillPatternForeColor() const;
    void SetFillPatternForeColor(TExcelColor v);
    TExcelColor GetBorderBottomColor() const;
    void SetBorderBottomColor(TExcelColor v);
    TCellBorderStyle GetBorderBottomStyle() const;
    void SetBorderBottomStyle(TCellBorderStyle v);
    TExcelColor GetBorderDiagColor() const;
    void SetBorderDiagColor(TExcelColor v);
    uint8_t GetBorderDiagLines() const;
    void SetBorderDiagLines(uint8_t v);
    TCellBorderStyle GetBorderDiagStyle() const;
    void SetBorderDiagStyle(TCellBorderStyle v);
    TExcelColor GetBorderLeftColor() const;
    void SetBorderLeftColor(TExcelColor v);
    TCellBorderStyle GetBorderLeftStyle() const;
    void SetBorderLeftStyle(TCellBorderStyle v);
    TExcelColor GetBorderRightColor() const;
    void SetBorderRightColor(TExcelColor v);
    TCellBorderStyle GetBorderRightStyle() const;
    void SetBorderRightStyle(TCellBorderStyle v);
    TExcelColor GetBorderTopColor() const;
    void SetBorderTopColor(TExcelColor v);
    TCellBorderStyle GetBorderTopStyle() const;
    void SetBorderTopStyle(TCellBorderStyle v);
    uint8_t GetFormatOptions() const;
    void SetFormatOptions(uint8_t v);
    uint8_t GetIndent() const;
    void SetIndent(uint8_t v);
    uint8_t GetProtection() const;
    void SetProtection(uint8_t v);
    int16_t GetRotation() const;
    void SetRotation(int16_t v);
    uint8_t GetHorizAlignment() const;
    void SetHorizAlignment(uint8_t v);
    uint8_t GetVertAlignment() const;
    void SetVertAlignment(uint8_t v);
    TExcelFillPattern GetFillPattern() const;
    void SetFillPattern(TExcelFillPattern v);

    // XF record data. Reading counts one use of the number format; an id of 50 or more
    // that the table does not hold is kept as read (GetNumberFormat gives "" for it).
    void ReadBIFF8(const uint8_t* data, size_t size);
    void ReadBIFF5(const uint8_t* data, size_t size);
    // The XF records of BIFF2 (4 bytes), BIFF3 and BIFF4 (12 bytes each); their number
    // format is named by its position among the file's FORMAT records.
    void ReadOld(TExcelVersion version, const uint8_t* data, size_t size);
    std::vector<uint8_t> WriteBIFF8() const;
    std::vector<uint8_t> WriteBIFF5() const;
    std::vector<uint8_t> WriteBIFF4() const;

    // Raw body access for the record writers and tests.
    void SetBody(const TXFBody& body) { body_ = body; }

private:
    uint32_t Bits(int offset, int width, int first, int count) const;
    void SetBits(int offset, int width, int first, int count, uint32_t value);
    void UpdateBorderFlag();
    void UpdateAlignmentFlag();
    void UpdatePatternFlag();
    void TakeNumberFormatFromFile();

    TCellFormats* owner_;
    TXFBody body_{};
};

extern const std::array<TXFBody, 21> DefaultCellFormats;

class TCellFormats {
public:
    explicit TCellFormats(TXFonts* fonts);
    ~TCellFormats();

    TXFonts* Fonts() const { return fonts_; }
    TNumberFormats& NumberFormats() { return numberFormats_; }
    const TNumberFormats& NumberFormats() const { return numberFormats_; }
    int Count() const { return int(items_.size()); }
    int DefaultCount() const { return defaultCount_; }
    TCellFormat* GetItem(int index) const;
    // The format at the index; format 15 (or 0 in a shorter table) for an index past it, so
    // that a file with fewer formats than a cell names still gives a format.
    TCellFormat* ItemOrDefault(int index) const {
        if (index >= 0 && index < Count()) return items_[size_t(index)].get();
        return GetItem(DefaultIndex());
    }
    // The index of the default cell format: 15, or 0 in a shorter table (kept as the table
    // grows and shrinks, for a host's every cell asks for it).
    uint16_t DefaultIndex() const { return defaultIndex_; }
    TCellFormat* ById(uint16_t id) const { return byId_[id]; }
    // One counted use more or less of a format (formats below the default count are not
    // counted); the format is freed when its last use goes.
    void Use(TCellFormat* format) const {
        if (format->Index >= defaultCount_) format->AddRef();
    }
    void Release(TCellFormat* format);
    TCellFormat* operator[](int index) const { return GetItem(index); }

    void Reset();
    void AddDefaults();
    // Appends a default format; refuses a 4096th format, which no record could name.
    TCellFormat* Add();
    // Frees the format (releasing its number format and its counted font use) and
    // renumbers the later formats.
    void Delete(int index);
    int IndexOfEqual(const TCellFormat& format) const;
    void SetDefaultCount() { defaultCount_ = Count(); }
    void Clear();

    // Fonts above the fonts' default count are counted once per format above the
    // formats' default count that names them, so a font lives while a format uses it.
    void CountFontUse(const TCellFormat& format);
    void ReleaseFontUse(const TCellFormat& format);

    // Reading one XF record of a file of that version (BIFF3 and BIFF4 records only
    // append a default format).
    TCellFormat* ReadXF(TExcelVersion version, const uint8_t* data, size_t size);
    // The XF records of the table in index order (none below BIFF4).
    std::vector<std::vector<uint8_t>> WriteXFs(TExcelVersion version) const;

private:
    void FontDeleted(int index);
    void Added(TCellFormat* format);
    void Dropped(const TCellFormat& format);
    // The table's count has changed.
    void Counted() { defaultIndex_ = Count() > kDefaultCellFormat ? kDefaultCellFormat : 0; }

    TXFonts* fonts_;
    TNumberFormats numberFormats_;
    std::vector<std::unique_ptr<TCellFormat>> items_;
    std::vector<TCellFormat*> byId_;
    std::vector<uint16_t> freeIds_;
    int defaultCount_ = 0;
    uint16_t defaultIndex_ = 0;
};

}  // namespace xls
