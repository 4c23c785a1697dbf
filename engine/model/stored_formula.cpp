#include "engine/model/stored_formula.h"

#include <algorithm>

#include "engine/biff/record_bytes.h"
#include "engine/biff/xls_types.h"
#include "engine/model/formula_service.h"

namespace xls {

TStoredFormula ReadStoredFormula(TRecordReader& r, size_t length, TFormulaService& formulas) {
    r.Need(length);
    const size_t extra = size_t(std::max(formulas.FormulaExtraSize(r.Current(), int(length), int(r.Left())), 0));
    r.Need(length + extra);
    TStoredFormula f;
    f.Tokens.assign(r.Current(), r.Current() + length);
    f.Extra.assign(r.Current() + length, r.Current() + length + extra);
    r.Skip(length + extra);
    return f;
}

TStoredFormula EncodeStoredFormula(const std::u16string& text, uint8_t operandClass, TFormulaService& formulas) {
    TStoredFormula f;
    if (text.empty()) return f;
    std::vector<uint8_t> buffer(static_cast<size_t>(kMaxRecordDataBIFF8));
    const int size = formulas.EncodeFormula(text, operandClass, buffer.data(), int(buffer.size()));
    const int extra = std::max(formulas.FormulaExtraSize(buffer.data(), size, int(buffer.size())), 0);
    f.Tokens.assign(buffer.begin(), buffer.begin() + size);
    f.Extra.assign(buffer.begin() + size, buffer.begin() + size + extra);
    return f;
}

std::u16string DecodeStoredFormula(const TStoredFormula& f, TFormulaService& formulas, int sheet, int col, int row) {
    if (f.Empty()) return {};
    std::vector<uint8_t> block = f.Tokens;
    block.insert(block.end(), f.Extra.begin(), f.Extra.end());
    return formulas.DecodeCellFormula(block.data(), int(f.Tokens.size()), int(block.size()), sheet, col, row);
}

}  // namespace xls
