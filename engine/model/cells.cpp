#include "engine/model/cells.h"

#include <algorithm>
#include <cstring>

#include "engine/biff/record_bytes.h"
#include "engine/model/sst.h"

namespace xls {

TCell::~TCell() { ReleaseFormat(); }

std::unique_ptr<TCell> TBlankCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TBlankCell>(CellKey, GetFormatIndex(), formats_);
}

std::unique_ptr<TCell> TIntegerCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TIntegerCell>(CellKey, Value, GetFormatIndex(), formats_);
}

std::unique_ptr<TCell> TFloatCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TFloatCell>(CellKey, Value, GetFormatIndex(), formats_);
}

TStringCell::TStringCell(xls::CellKey key, TSSTEntry* entry, uint16_t xf,
                         TCellFormats* formats, TSST2* sst)
    : TCell(key, xf, formats), entry_(entry), sst_(sst) {}

TStringCell::~TStringCell() {
    if (sst_ && entry_) sst_->Release(entry_);
}

std::unique_ptr<TCell> TStringCell::Clone() const {
    CountCloneUse();
    if (entry_) ++entry_->RefCount;
    return std::make_unique<TStringCell>(CellKey, entry_, GetFormatIndex(), formats_, sst_);
}

std::unique_ptr<TCell> TBooleanCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TBooleanCell>(CellKey, Value, GetFormatIndex(), formats_);
}

std::unique_ptr<TCell> TErrorCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TErrorCell>(CellKey, Code, GetFormatIndex(), formats_);
}

TFormulaCell::TFormulaCell(xls::CellKey key, const uint8_t* tokens, int32_t blockSize,
                           int32_t formulaLength, uint16_t xf, TCellFormats* formats)
    : TCell(key, xf, formats) {
    SetTokens(tokens, blockSize, formulaLength);
}

void TFormulaCell::SetTokens(const uint8_t* tokens, int32_t blockSize, int32_t formulaLength) {
    if (blockSize < 0) blockSize = 0;
    tokens_.assign(tokens, tokens + (tokens ? blockSize : 0));
    // The tokens proper never reach past the block.
    formulaLength_ = formulaLength < 0 ? 0 : std::min(formulaLength, TokenBlockSize());
}

template <typename T>
static std::unique_ptr<TCell> CloneFormula(const T& cell, TCellFormats* formats) {
    auto copy = std::make_unique<T>(cell.CellKey, cell.TokenData(), cell.TokenBlockSize(), cell.FormulaLength(),
                                    cell.GetFormatIndex(), formats);
    // A copy holds no result of its own: it counts as entered in this session.
    copy->Entered = 1;
    return copy;
}

std::unique_ptr<TCell> TNumberFormulaCell::Clone() const {
    CountCloneUse();
    return CloneFormula(*this, formats_);
}

std::unique_ptr<TCell> TStringFormulaCell::Clone() const {
    CountCloneUse();
    return CloneFormula(*this, formats_);
}

std::unique_ptr<TCell> TBooleanFormulaCell::Clone() const {
    CountCloneUse();
    return CloneFormula(*this, formats_);
}

std::unique_ptr<TCell> TErrorFormulaCell::Clone() const {
    CountCloneUse();
    return CloneFormula(*this, formats_);
}

TArrayFormulaCell::TArrayFormulaCell(xls::CellKey key, const uint8_t* tokens, int32_t blockSize,
                                     int32_t formulaLength, const uint8_t* arrayBlock,
                                     int32_t arraySize, uint8_t member, uint16_t xf,
                                     TCellFormats* formats)
    : TFormulaCell(key, tokens, blockSize, formulaLength, xf, formats), Member(member) {
    if (arrayBlock && arraySize > 0) array_.assign(arrayBlock, arrayBlock + arraySize);
}

int32_t TArrayFormulaCell::ArrayFormulaSize() const {
    if (array_.size() < 14) return 0;
    int32_t n = GetU16(&array_[12]);
    return std::min<int32_t>(n, int32_t(array_.size()) - 14);
}

const uint8_t* TArrayFormulaCell::ArrayFormulaData() const {
    return array_.size() < 14 ? nullptr : array_.data() + 14;
}

bool TArrayFormulaCell::ArrayArea(int& col1, int& row1, int& col2, int& row2) const {
    if (array_.size() < 6) return false;
    TRecordReader in(array_.data(), array_.size());
    row1 = in.U16();
    row2 = in.U16();
    col1 = in.U8();
    col2 = in.U8();
    return true;
}

std::unique_ptr<TCell> TArrayFormulaCell::Clone() const {
    CountCloneUse();
    return std::make_unique<TArrayFormulaCell>(CellKey, TokenData(), TokenBlockSize(),
                                               FormulaLength(), array_.data(), ArrayBlockSize(),
                                               Member, GetFormatIndex(), formats_);
}

}  // namespace xls
