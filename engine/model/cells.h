#pragma once
// The cells of a sheet, one class per kind of value. Every cell carries a cell format
// through TFormattedObject; destroying a cell ends its counted use of that format.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/formatted_object.h"
#include "engine/biff/xls_types.h"
#include "engine/biff/xls_utils.h"

namespace xls {

struct TSSTEntry;
class TSST2;

// Kind codes of GetCellType.
enum TCellKind : uint8_t {
    ckBlank = 1, ckInteger = 3, ckFloat = 4, ckString = 5, ckBoolean = 6, ckError = 7,
    ckNumberFormula = 8, ckStringFormula = 9, ckBooleanFormula = 10, ckErrorFormula = 11,
    ckArrayFormula = 12,
};

class TCell : public TFormattedObject {
public:
    uint32_t CellKey;  // row * 256 + column

    TCell(uint32_t key, uint16_t xf, TCellFormats* formats)
        : TFormattedObject(formats, xf), CellKey(key) {}
    ~TCell() override;
    virtual uint8_t GetCellType() const = 0;
    // A new cell of the same class with the same key, value and format (one more use of
    // the format is counted for it).
    virtual std::unique_ptr<TCell> Clone() const = 0;

protected:
    void CountCloneUse() const { format_->AddRef(); }
};

class TBlankCell : public TCell {
public:
    using TCell::TCell;
    uint8_t GetCellType() const override { return ckBlank; }
    std::unique_ptr<TCell> Clone() const override;
};

class TIntegerCell : public TCell {
public:
    TIntegerCell(xls::CellKey key, int32_t value, uint16_t xf, TCellFormats* formats)
        : TCell(key, xf, formats), Value(value) {}
    int32_t Value;
    uint8_t GetCellType() const override { return ckInteger; }
    std::unique_ptr<TCell> Clone() const override;
};

class TFloatCell : public TCell {
public:
    TFloatCell(xls::CellKey key, double value, uint16_t xf, TCellFormats* formats)
        : TCell(key, xf, formats), Value(value) {}
    double Value;
    uint8_t GetCellType() const override { return ckFloat; }
    std::unique_ptr<TCell> Clone() const override;
};

// Holds one reference to its shared-string entry, taken over from the caller (who got it
// from TSST2::AddString, or added it to a read entry). When the cell is destroyed
// (overwritten, deleted, or with its storage) that reference is released, so text that
// no cell uses any more is not written again. With no table given nothing is released.
class TStringCell : public TCell {
public:
    TStringCell(xls::CellKey key, TSSTEntry* entry, uint16_t xf, TCellFormats* formats,
                TSST2* sst);
    ~TStringCell() override;
    TSSTEntry* Entry() const { return entry_; }
    TSST2* SST() const { return sst_; }
    uint8_t GetCellType() const override { return ckString; }
    std::unique_ptr<TCell> Clone() const override;

private:
    TSSTEntry* entry_;
    TSST2* sst_;
};

class TBooleanCell : public TCell {
public:
    TBooleanCell(xls::CellKey key, uint8_t value, uint16_t xf, TCellFormats* formats)
        : TCell(key, xf, formats), Value(value) {}
    uint8_t Value;
    uint8_t GetCellType() const override { return ckBoolean; }
    std::unique_ptr<TCell> Clone() const override;
};

// An error value, as its BIFF code: a code of none of the seven errors a file may hold
// (a damaged file's) is kept and written back as it came.
class TErrorCell : public TCell {
public:
    TErrorCell(xls::CellKey key, uint8_t code, uint16_t xf, TCellFormats* formats)
        : TCell(key, xf, formats), Code(code) {}
    uint8_t Code;
    uint8_t GetCellType() const override { return ckError; }
    std::unique_ptr<TCell> Clone() const override;
};

// Formula cells own a copy of their tokens: the token block (tokens and their additional
// data) and the length of the tokens proper.
class TFormulaCell : public TCell {
public:
    TFormulaCell(xls::CellKey key, const uint8_t* tokens, int32_t blockSize,
                 int32_t formulaLength, uint16_t xf, TCellFormats* formats);
    const std::vector<uint8_t>& Tokens() const { return tokens_; }
    const uint8_t* TokenData() const { return tokens_.data(); }
    int32_t TokenBlockSize() const { return int32_t(tokens_.size()); }
    int32_t FormulaLength() const { return formulaLength_; }
    void SetTokens(const uint8_t* tokens, int32_t blockSize, int32_t formulaLength);
    uint8_t Calculated = 0;
    // 1 for a formula entered in this session: its result is none the file held.
    uint8_t Entered = 0;
    // 1 when its result is none the formula was computed to here: the cell is written
    // asking readers to compute it whenever they open the file (the FORMULA record's
    // always-calculate option).
    uint8_t AlwaysCalc = 0;
    // The data of the TABLE record that followed the cell's FORMULA in the file (the
    // first cell of a data table), written back right after it; empty for other cells.
    std::vector<uint8_t> TableRecord;

private:
    std::vector<uint8_t> tokens_;
    int32_t formulaLength_ = 0;
};

class TNumberFormulaCell : public TFormulaCell {
public:
    using TFormulaCell::TFormulaCell;
    double Result = 0;
    uint8_t GetCellType() const override { return ckNumberFormula; }
    std::unique_ptr<TCell> Clone() const override;
};

class TStringFormulaCell : public TFormulaCell {
public:
    using TFormulaCell::TFormulaCell;
    std::u16string Result;
    uint8_t GetCellType() const override { return ckStringFormula; }
    std::unique_ptr<TCell> Clone() const override;
};

class TBooleanFormulaCell : public TFormulaCell {
public:
    using TFormulaCell::TFormulaCell;
    uint8_t Result = 0;
    uint8_t GetCellType() const override { return ckBooleanFormula; }
    std::unique_ptr<TCell> Clone() const override;
};

class TErrorFormulaCell : public TFormulaCell {
public:
    using TFormulaCell::TFormulaCell;
    uint8_t ResultCode = kErrNA;  // the BIFF code, as the error cell's
    uint8_t GetCellType() const override { return ckErrorFormula; }
    std::unique_ptr<TCell> Clone() const override;
};

// A cell of an array formula. Every member cell owns its own copy of the ARRAY record
// data, so deleting one member never leaves another pointing at freed memory.
class TArrayFormulaCell : public TFormulaCell {
public:
    TArrayFormulaCell(xls::CellKey key, const uint8_t* tokens, int32_t blockSize,
                      int32_t formulaLength, const uint8_t* arrayBlock, int32_t arraySize,
                      uint8_t member, uint16_t xf, TCellFormats* formats);
    uint8_t Result[8] = {};
    // The text of a text result (Result then says "text"), from the STRING record.
    std::u16string ResultText;
    uint8_t Member;  // 0 for the cell the ARRAY record followed, 1 for the others
    const std::vector<uint8_t>& ArrayBlock() const { return array_; }
    // The ARRAY record data (range, options, shared tokens), changed when rows move.
    std::vector<uint8_t>& MutableArrayBlock() { return array_; }
    int32_t ArrayBlockSize() const { return int32_t(array_.size()); }
    // The shared tokens of the block: length at offset 12, tokens from offset 14 (both
    // bounded by the block).
    int32_t ArrayFormulaSize() const;
    const uint8_t* ArrayFormulaData() const;
    // The array's cells, from the range at the start of the block; false for a block too
    // short to hold one.
    bool ArrayArea(int& col1, int& row1, int& col2, int& row2) const;
    uint8_t GetCellType() const override { return ckArrayFormula; }
    std::unique_ptr<TCell> Clone() const override;

private:
    std::vector<uint8_t> array_;
};

}  // namespace xls
