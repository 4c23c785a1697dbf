#pragma once
// The workbook's one entry to the formula engine: it owns the encoder, the external
// references and the defined names, calls the decoder, and answers the encoder's and
// decoder's questions about sheets, names and other books. The workbook answers the
// handler's questions about its sheets through two events.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/formula/calculator.h"
#include "engine/formula/encoder.h"
#include "engine/formula/external_names.h"
#include "engine/formula/internal_names.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TRecordReader;

class TFormulaHandler {
public:
    // The index of the sheet with that name (case ignored), -1 when none, and the number
    // of sheets.
    using TGetSheetIndex = std::function<void(const std::u16string& name, int& index, int& count)>;
    // With code 0 the name of the sheet; the handler uses no other code.
    using TGetSheetName =
        std::function<std::u16string(int code, int sheet, int col, int row)>;

    explicit TFormulaHandler(void* owner = nullptr);
    TFormulaHandler(const TFormulaHandler&) = delete;
    TFormulaHandler& operator=(const TFormulaHandler&) = delete;

    TGetSheetIndex OnGetSheetIndex;
    TGetSheetName OnGetSheetName;
    // A BIFF5 workbook keeps its EXTERNSHEET records raw: the 1-based place of the one
    // that names the sheet at that position (the workbook adds it when there is none).
    std::function<int(int position)> OnGetBiff5ExternSheet;
    // Set when a formula of a workbook going to BIFF5 from another version refers to one
    // of its sheets: its tokens name the sheet at position p through EXTERNSHEET place
    // p + 1, the place it takes in the link table the workbook makes, once it is a BIFF5
    // one, of every sheet in order (a workbook of another version has no BIFF5 table).
    bool Biff5SheetLinksWanted = false;
    // The workbook's cells and functions for the calculator (set by the workbook).
    TCalcBook* CalcBook = nullptr;

    void* Owner() const { return owner_; }
    TEncodeFormula& Encoder() { return encoder_; }
    TExternalNames& ExternalNames() { return externalNames_; }
    const TExternalNames& ExternalNames() const { return externalNames_; }
    TInternalNames& InternalNames() { return internalNames_; }
    const TInternalNames& InternalNames() const { return internalNames_; }

    void Clear();
    int EncodeFormula(const std::u16string& text, TOperandClass cls, uint8_t* buffer, int size);
    // A cell's formula, array constants allowed: their values follow the tokens in the
    // buffer; blockSize counts the tokens and them ("Formula buffer overflow." when they
    // do not fit).
    int EncodeCellFormula(const std::u16string& text, uint8_t* buffer, int size, int& blockSize,
                          TOperandClass cls = 0);
    // A formula held in this handler's token layout, encoded anew in the layout of the
    // version `to` (a workbook changing its version), with the operand class cls (an array
    // formula's is the array class): the tokens, then the values of its array constants;
    // newLength is the length of the tokens. Raises the encoder's message where that
    // version has no form for the formula.
    std::vector<uint8_t> ReencodeFormula(const uint8_t* tokens, int length, int blockSize, int sheet, int col,
                                         int row, TExcelVersion to, int& newLength, TOperandClass cls = 0);
    // Without a base cell (validations, conditional formats, chart series).
    void DecodeFormula(const uint8_t* tokens, int length, std::u16string& text);
    // Relative to the cell; blockSize (when larger than length) is the whole token block,
    // whose bytes after the tokens hold array constants.
    void DecodeCellFormula(const uint8_t* tokens, int length, int sheet, int col, int row,
                           std::u16string& text, int blockSize = -1);

    // Evaluates the tokens as a formula of the sheet at place sheet, with base cell (col,
    // row); -1 for none (chart series).
    void CalcFormula(const uint8_t* tokens, int length, int sheet, int col, int row, TFormulaValue& result);

    // The 3-D references of defined names to the sheet follow its rows.
    void InsertRows(int sheet, int row, int count);
    void DeleteRows(int sheet, int row1, int row2);
    // 3-D references of a BIFF8 token stream to the sheet follow its inserted (delta > 0,
    // at row) or deleted (delta < 0, rows row .. row - delta - 1) rows; a reference that
    // leaves the sheet or loses its rows becomes its error token. With keepRelativeRows
    // (definitions of names, whose relative rows are offsets) relative references stay.
    void AdjustRows3D(uint8_t* tokens, int length, int sheet, int row, int delta,
                      bool keepRelativeRows = false) const;
    // References to the sheet become #REF!, later sheets move down, and the sheet's own
    // names go.
    void SheetDeleted(int sheet);

    // Reading and writing of a BIFF8 workbook's SUPBOOK, EXTERNNAME, EXTERNSHEET and NAME
    // records (CONTINUE pieces joined) and of XCT with its CRN records. A SUPBOOK longer
    // than a record is written as the record and CONTINUE records. Older workbooks
    // keep these records raw: ReadsRecord is false for them and WriteRecords writes
    // nothing, so a BIFF5 file never gets records of the BIFF8 layout.
    bool ReadsRecord(uint16_t id) const;
    // pieceStarts: where the CONTINUE pieces joined to the data begin (see AddSupBook).
    void ReadRecord(uint16_t id, const uint8_t* data, size_t size,
                    const std::vector<size_t>& pieceStarts = {});
    // The number of CRN records an XCT announces (a count of 0xF000 or more is negative).
    static int XCTCount(const uint8_t* data, size_t size);
    void WriteRecords(const TRecordWriter& out) const;
    // A NAME record of a BIFF5 workbook, which stays raw: its text and sheet are kept so
    // that name tokens of the workbook's formulas read as the names.
    void NoteBiff5Name(const uint8_t* data, size_t size);
    // The same for a NAME record of a BIFF3 or BIFF4 workbook (options, key, name length,
    // token length, the name, the tokens), which names no sheet.
    void NotePlainName(const uint8_t* data, size_t size);
    void ClearBiff5Names() { oldNames_.clear(); }
    // A BIFF5 or plain workbook going to BIFF8: its names join the list of names, with their
    // options, sheets and texts and their definitions in BIFF8 tokens, so that the
    // formulas that use them find them there. A definition BIFF8 has no form for is
    // refused, naming its name, and the list stays empty.
    void TakeBiff5Names();
    // The definitions of the names of a BIFF5 or plain workbook as text, a plain file's
    // references naming its one sheet; a definition that can not be read is refused,
    // naming its name.
    std::vector<std::u16string> OldNameTexts() const;
    struct TOldName {
        std::u16string Text;
        int SheetIndex = 0;  // 0 the workbook, N sheet N - 1
        uint16_t Options = 0;
        int BuiltInCode = -1;  // of a built-in name
        std::vector<uint8_t> Definition;  // its tokens
    };
    // A BIFF5 workbook's name by its 1-based index, or nullptr.
    const TOldName* Biff5Name(int index) const {
        return index >= 1 && index <= int(oldNames_.size()) ? &oldNames_[size_t(index - 1)] : nullptr;
    }

    void SetStrTRUE(const std::u16string& text);
    void SetStrFALSE(const std::u16string& text);
    void SetVersion(TExcelVersion version);
    TExcelVersion GetVersion() const { return version_; }

    // The decoder's callback (see DecodeFormula's TDecodeCallback), for a formula of
    // baseSheet (-1 for none).
    std::u16string DecoderText(int kind, int index, int nameIndex, int col, int row,
                               int baseSheet = -1) const;

private:
    void GetExternSheet(const std::u16string& path, const std::u16string& file,
                        const std::u16string& sheet, const std::u16string& item, bool isSheet,
                        int& externSheet, int& foundIndex);
    void MoveNameRows(int sheet, int row, int delta);
    std::u16string SheetName(int sheet) const;
    // The name as a formula writes it on baseSheet: a name of another sheet with that
    // sheet's name before it.
    std::u16string NameText(int nameIndex, int baseSheet) const;

    void* owner_;
    TExcelVersion version_ = xvNone;
    int xctSheet_ = -1;  // the sheet of the last XCT read, for its CRNs
    std::vector<TOldName> oldNames_;
    void AddOldName(uint16_t options, int sheetIndex, const std::string& text, TRecordReader& tokens, size_t length);
    TEncodeFormula encoder_;
    TExternalNames externalNames_;
    TInternalNames internalNames_;
};

// The rows r1..r2 of a reference after rows are inserted (delta > 0 at row) or deleted
// (delta < 0: rows row .. row - delta - 1). False when the reference is gone: all its rows
// deleted, or moved past the last row of the sheet.
bool MoveRows(int& r1, int& r2, int row, int delta);

}  // namespace xls
