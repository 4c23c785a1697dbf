#pragma once
// The conditional formats of a sheet: up to three conditions over a set of cell areas,
// each with the font, border, fill (and number format, alignment, protection) changes
// that apply when it holds; read from and written to the CONDFMT record and the CF
// records after it (BIFF8 only). The format blocks are kept as their bytes and edited
// in place.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/record_storage.h"
#include "engine/model/cell_areas.h"
#include "engine/model/stored_formula.h"

namespace xls {

class TSheet;

enum TConditionOperator : uint8_t {
    coNoComparision, coBetween, coNotBetween, coEqual, coNotEqual, coGreater, coLess, coGreateEqual, coLessEqual
};

// Font styles of a condition: italic, strike-out, bold.
constexpr uint8_t cfsItalic = 0x01, cfsStrikeOut = 0x02, cfsBold = 0x04;

class TCondFmtFont {
public:
    TCondFmtFont();
    uint32_t GetHeight20() const;
    void SetHeight20(uint32_t v);
    uint8_t GetFontStyle() const;
    void SetFontStyle(uint8_t v);
    // 0 none, 1 superscript, 2 subscript.
    uint8_t GetEscapment() const;
    void SetEscapment(uint8_t v);
    // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting.
    uint8_t GetUnderline() const;
    void SetUnderline(uint8_t v);
    // A palette index, 64 automatic.
    uint8_t GetColor() const;
    void SetColor(uint8_t v);
    bool IsSet() const { return set_; }

    std::array<uint8_t, 118> Block{};
    bool set_ = false;
};

class TCondFmtBorder {
public:
    TCondFmtBorder();
    // Sides 0 left, 1 top, 2 right, 3 bottom.
    uint8_t GetStyle(int side) const;
    void SetStyle(int side, uint8_t style);
    uint8_t GetColor(int side) const;
    void SetColor(int side, uint8_t color);
    bool IsUsed() const { return Marks[0] || Marks[1] || Marks[2] || Marks[3]; }

    std::array<uint8_t, 8> Block{};
    bool Marks[4] = {};
};

class TCondFmtPattern {
public:
    uint8_t GetFillPattern() const { return uint8_t(GetU16Block(0) >> 10); }
    void SetFillPattern(uint8_t v);
    uint8_t GetForeColor() const;
    void SetForeColor(uint8_t v);
    uint8_t GetBackColor() const;
    void SetBackColor(uint8_t v);
    bool IsUsed() const { return Marks[0] || Marks[1] || Marks[2]; }

    std::array<uint8_t, 4> Block{};
    bool Marks[3] = {};  // pattern, foreground, background

private:
    uint16_t GetU16Block(size_t at) const { return uint16_t(Block[at] | Block[at + 1] << 8); }
    void SetU16Block(size_t at, uint16_t v) { Block[at] = uint8_t(v), Block[at + 1] = uint8_t(v >> 8); }
};

class TCondFmtData {
public:
    explicit TCondFmtData(TSheet* sheet);
    bool GetCompareCell() const { return header_[0] == 1; }
    void SetCompareCell(bool v) { header_[0] = v ? 1 : 2; }
    TConditionOperator GetCompOperator() const { return TConditionOperator(header_[1]); }
    void SetCompOperator(TConditionOperator v) { header_[1] = v; }
    // The formulas as text; relative references count from the sheet's first cell.
    std::u16string GetFormula(int index) const;
    // An empty text removes the formula; formulas that would not fit the record are refused.
    void SetFormula(int index, const std::u16string& text);
    TStoredFormula& Formula(int index) { return formulas_[index & 1]; }

    TCondFmtFont FmtFont;
    TCondFmtBorder FmtBorder;
    TCondFmtPattern FmtPattern;

    // Changes of font, border or fill, or blocks read with it: the condition is written.
    bool HasFormats() const;
    void Assign(const TCondFmtData& source);
    void ReadCF(const uint8_t* data, size_t size);
    std::vector<uint8_t> Encode() const;

private:
    uint32_t Options() const;
    TSheet* sheet_;
    std::array<uint8_t, 12> header_{};
    TStoredFormula formulas_[2];
    // Number format, alignment and protection blocks as read.
    std::vector<uint8_t> number_, alignment_, protection_;
    bool read_ = false;
};

class TConditionalFormat : public TCollectionItemMoveCopy {
public:
    explicit TConditionalFormat(TSheet* sheet);
    TCondFmtData& Condition(int index) { return *conditions_[size_t(index)]; }
    const TCondFmtData& Condition(int index) const { return *conditions_[size_t(index)]; }
    int ConditionCount() const;
    TCellAreas Areas;

    void Assign(const TConditionalFormat& source);
    // Reads the CONDFMT data (its areas); returns the number of CF records that follow.
    int ReadCONDFMT(const uint8_t* data, size_t size);
    // CONDFMT with its CF records, more than one group when the areas need more than one
    // record; nothing without areas or conditions.
    std::vector<TRecordBlock> Records() const;

    bool Intersects(const TRect& rect) const override { return Areas.Intersects(rect); }
    void Copy(const TRect& rect, int colDelta, int rowDelta) override { Areas.Copy(rect, colDelta, rowDelta); }
    void Delete(const TRect& rect) override { Areas.Delete(rect); }
    void Clip(const TRect& rect) override { Areas.Clip(rect); }
    void Offset(int colDelta, int rowDelta) override { Areas.Offset(colDelta, rowDelta); }
    void Move(const TRect& rect, int colDelta, int rowDelta) override { Areas.Move(rect, colDelta, rowDelta); }

private:
    std::array<std::unique_ptr<TCondFmtData>, 3> conditions_;
    std::vector<uint8_t> rawHeader_;  // the CONDFMT as read
    std::vector<CellAreaRec> readAreas_;
};

class TConditionalFormats : public TCollectionMoveCopy<TConditionalFormat> {
public:
    explicit TConditionalFormats(TSheet* sheet) : sheet_(sheet) {}
    TConditionalFormat& Add() { return Append(); }
    std::vector<TRecordBlock> Records() const;

protected:
    std::unique_ptr<TConditionalFormat> NewItem() override { return std::make_unique<TConditionalFormat>(sheet_); }

private:
    TSheet* sheet_;
};

}  // namespace xls
