#pragma once
// The hyperlinks of a sheet: a web or mail address, a file, a network path or a place in
// the workbook, bound to a rectangle of cells, with a description and a tool tip; read
// from and written to HLINK and HLINKTOOLTIP records. A link of a shape the model does
// not hold, and any link read and not changed, is written back as it was read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/record_storage.h"

namespace xls {

class TSheetOwner;
struct TRect;

enum THyperlinkType : uint8_t { hltUnknown, hltURL, hltFile, hltUNC, hltWorkbook };

class THyperlink {
public:
    explicit THyperlink(TSheetOwner* book) : book_(book) {}

    uint16_t Col1 = 0, Col2 = 0, Row1 = 0, Row2 = 0;

    THyperlinkType HyperlinkType() const { return type_; }
    const std::u16string& GetAddress() const { return address_; }
    // Decides the kind of link from the text: a web or mail prefix, two backslashes, a
    // place in this workbook (a reference or name the formula layer accepts), else a file.
    void SetAddress(const std::u16string& text);
    const std::u16string& GetDescription() const { return description_; }
    void SetDescription(const std::u16string& text);
    const std::u16string& GetToolTip() const { return toolTip_; }
    void SetToolTip(const std::u16string& text);
    // The place inside the target (the whole target of a workbook link).
    const std::u16string& GetTextMark() const { return textMark_; }
    uint32_t Flags() const { return flags_; }
    bool Changed() const { return changed_; }

    // The data of an HLINK record; a record of a shape the model does not hold (or one
    // that runs past its end) is kept as it is.
    void ReadHLINK(const uint8_t* data, size_t size);
    void ReadToolTip(const uint8_t* data, size_t size);
    void KeepRaw(const uint8_t* data, size_t size);
    // HLINK, and HLINKTOOLTIP when there is a tool tip; nothing for a link without a target.
    std::vector<TRecordBlock> Records() const;
    // The HLINK data made from the model (flags rebuilt when the link was changed).
    std::vector<uint8_t> Encode() const;

private:
    std::vector<uint8_t> EncodeToolTip() const;

    TSheetOwner* book_;
    THyperlinkType type_ = hltUnknown;
    uint8_t kind_ = 0;  // 1 URL moniker, 2 file moniker, 3 path as string, 4 location only
    uint32_t flags_ = 0;
    std::u16string description_, frame_, address_, textMark_, toolTip_;
    // The records as read: written back while the link is not changed (with its
    // rectangle as it is now).
    std::vector<uint8_t> raw_, rawToolTip_;
    bool hasRaw_ = false, hasRawToolTip_ = false;
    bool changed_ = false;
};

class THyperlinks {
public:
    explicit THyperlinks(TSheetOwner* book) : book_(book) {}
    int Count() const { return int(items_.size()); }
    THyperlink& Add();
    THyperlink& GetItem(int index);
    const THyperlink& GetItem(int index) const;
    void Remove(int index);
    void Clear() { items_.clear(); }
    std::vector<TRecordBlock> Records() const;
    // The links follow rows inserted at row (delta > 0) or deleted (delta < 0: rows row ..
    // row - delta - 1); a link wholly in deleted rows or pushed off the sheet goes.
    void MoveRows(int row, int delta);
    // The links of from (this list or another sheet's) over the rectangle's cells, cut to
    // it and shifted by the deltas, as links of the copied cells; links wholly inside the
    // destination go first.
    void CopyArea(const THyperlinks& from, const TRect& rect, int colDelta, int rowDelta);

private:
    TSheetOwner* book_;
    std::vector<std::unique_ptr<THyperlink>> items_;
};

}  // namespace xls
