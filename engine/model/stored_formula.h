#pragma once
// A formula kept by a sheet object (validation, conditional format): its tokens and the
// constant data (arrays) that follows them in the record.
#include <cstdint>
#include <string>
#include <vector>

namespace xls {

class TRecordReader;
class TFormulaService;

struct TStoredFormula {
    std::vector<uint8_t> Tokens;
    std::vector<uint8_t> Extra;
    bool Empty() const { return Tokens.empty(); }
    size_t Size() const { return Tokens.size() + Extra.size(); }
};

// Reads length token bytes and the constant data behind them.
TStoredFormula ReadStoredFormula(TRecordReader& r, size_t length, TFormulaService& formulas);
// The formula of the text (none for an empty text); the encoder's failures pass on.
TStoredFormula EncodeStoredFormula(const std::u16string& text, uint8_t operandClass, TFormulaService& formulas);
// The text of the formula, its relative references taken from the cell (col, row).
std::u16string DecodeStoredFormula(const TStoredFormula& f, TFormulaService& formulas, int sheet, int col, int row);

}  // namespace xls
