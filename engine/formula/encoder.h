#pragma once
// Formula text to formula tokens in reverse Polish order, in the layouts of BIFF8, BIFF5
// or BIFF4 (Version), written into a buffer the caller owns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/biff/xls_types.h"
#include "engine/formula/tokenizer.h"

namespace xls {

// Operand class asked of the encoder: 0 (written as value class), 0x20 reference,
// 0x40 value, 0x60 array.
using TOperandClass = uint8_t;

class TEncodeFormula {
public:
    // 0-based index of the workbook's defined name with that text, or -1.
    using TGetNameIndex = std::function<int(const std::u16string& name)>;
    // Resolves a sheet of this or another workbook (isSheet), or another workbook's
    // name: sets the EXTERNSHEET index and the found index (the sheet index, or the
    // name's 0-based position); a found index below 0 means not found. For BIFF5 tokens
    // the EXTERNSHEET index is the 1-based place of the EXTERNSHEET record, and
    // LastSheetOfSpan may be set to the last sheet of a span (Sheet1:Sheet3).
    using TGetExternSheet = std::function<void(
        const std::u16string& path, const std::u16string& file, const std::u16string& sheet,
        const std::u16string& item, bool isSheet, int& externSheet, int& foundIndex)>;

    // The EXTERNSHEET index and the 0-based position of the add-in book's external name
    // of that function, added when missing.
    using TGetAddInName = std::function<void(const std::u16string& name, int& externSheet, int& position)>;

    TEncodeFormula();

    // Encodes text (without "=") and returns the number of token bytes written.
    // Raises "Error in formula <text>\r\n<reason>" for a malformed formula and
    // "Formula buffer overflow." when the tokens do not fit in size bytes.
    int EncodeFormula(const std::u16string& text, TOperandClass cls, uint8_t* buffer, int size);

    void SetTrueWord(const std::u16string& word);
    void SetFalseWord(const std::u16string& word);

    uint8_t Version = xvExcel97;  // the token layout: BIFF8, BIFF5, or BIFF4 below BIFF5
    int Last3DSheet = -1;  // sheet index of the last 3-D reference or area written
    int LastSheetOfSpan = -1;  // set by OnGetExternSheet for a BIFF5 span of sheets
    TOperandClass OperandClass = 0;
    TGetNameIndex OnGetNameIndex;
    TGetExternSheet OnGetExternSheet;
    TGetAddInName OnGetAddInName;

    const TXLSTokenizer& Tokenizer() const { return tokenizer_; }

    // Whether array constants may be written: their values go to ArrayData, which the
    // caller stores after the tokens. Without it an array constant raises "Vector
    // constants not supported.".
    bool AcceptArrays = false;
    // The values of the array constants of the last formula encoded, in the layout that
    // follows a formula's tokens.
    const std::vector<uint8_t>& ArrayData() const { return arrayData_; }

private:
    [[noreturn]] void Error(int code, const std::u16string& arg);

    // Token cursor; spaces are skipped except where they are kept as attributes.
    int NextIndex() const;
    const TXLSToken* Peek() const;
    int SkipSpaces();

    void ParseBinary(int level, bool allowUnion);
    // Whether an operator follows at this depth before the expression ends.
    bool OperatorAhead() const;
    void ParsePercent(bool allowUnion);
    void ParseUnary(bool allowUnion);
    void ParseUnion(bool allowUnion);
    void ParsePrimary();
    void ParseFunction(const TXLSToken& func);
    // A function's argument; arrayOfValues: one that takes an expression's values as an
    // array (INDEX's first).
    void ParseArgument(bool arrayOfValues);
    // ptgName (id with its class) for the name at that 0-based index, in the version's size.
    void WriteNameToken(uint8_t id, int index);
    void ParseOperand();
    void ParseArray();
    bool Try3DOperand();
    bool TryReference(const TXLSToken& token);
    void WriteConstant(const TXLSToken& token);

    void WriteId(uint8_t id);
    void WriteBytes(const void* data, int count);
    void WriteU8(uint8_t v) { WriteBytes(&v, 1); }
    void WriteU16(uint16_t v);
    uint8_t ClassId(uint8_t base, uint8_t defaultClass) const;
    void WriteRefData(int row, int col, bool absRow, bool absCol);
    void WriteAreaData(int r1, int c1, int r2, int c2, bool ar1, bool ac1, bool ar2, bool ac2);
    bool Biff8() const { return Version == xvExcel97; }

    TXLSTokenizer tokenizer_;
    std::u16string text_;
    std::u16string trueWord_ = u"TRUE";
    std::u16string falseWord_ = u"FALSE";
    uint8_t* buffer_ = nullptr;
    int size_ = 0;
    int written_ = 0;
    int lastTokenPos_ = -1;
    int pos_ = 0;
    int lastConsumed_ = -1;
    int depth_ = 0;
    int calls_ = 0;  // function calls whose arguments are being encoded
    bool forced_ = false;  // inside an array formula or an argument that takes an array
    std::vector<uint8_t> arrayData_;
};

}  // namespace xls
