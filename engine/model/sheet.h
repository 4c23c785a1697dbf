#pragma once
// The worksheets of a workbook: TSheets (which also owns the shared string table) and
// TSheet with everything of one sheet and its typed cell interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/biff/record_storage.h"
#include "engine/biff/cell_ref.h"
#include "engine/model/cell_areas.h"
#include "engine/model/cell_storage.h"
#include "engine/model/cells.h"
#include "engine/model/columns.h"
#include "engine/model/conditional_formats.h"
#include "engine/model/hyperlinks.h"
#include "engine/model/formula_value.h"
#include "engine/model/rows.h"
#include "platform/exception.h"
#include "engine/model/sheet_drawing.h"
#include "engine/model/sheet_owner.h"
#include "engine/model/sheet_settings.h"
#include "engine/model/sst.h"
#include "engine/model/validations.h"

namespace xls {

class TSheets;
class TShape;

constexpr int kMaxSheetNameLength = 31;

class TBasicSheet {
public:
    TBasicSheet(TSheets* collection, int id) : collection_(collection), id_(id) {}
    virtual ~TBasicSheet() = default;

    const std::u16string& GetName() const { return name_; }
    // Refuses an empty name, one over 31 characters, one with : \ / ? * [ or ], and one
    // that another sheet has (ignoring case). A name that differs from the current one
    // only in case changes nothing.
    void SetName(const std::u16string& name);
    // A name read from a file: only the uniqueness rule applies, so that a file that
    // another program wrote with a longer name can still be read.
    void SetNameRead(const std::u16string& name);
    // The name as single-byte text.
    std::string GetDisplayName() const;
    // Counts every sheet ever added to the collection.
    int ID() const { return id_; }

protected:
    void CheckUnique(const std::u16string& name) const;
    // Stores the name and tells the collection, which finds sheets by name.
    void StoreName(const std::u16string& name);

    TSheets* collection_;
    int id_;
    std::u16string name_;
};

class TSheet : public TBasicSheet {
public:
    TSheet(TSheets* collection, int id);
    ~TSheet() override;

    TSheetOwner& Owner() const;
    // Position in the sheet collection.
    int Index() const;
    void Clear();
    // After a file was read: rows sorted, the SST read list emptied.
    void AfterRead();

    // ---- cells (column 0..255, row 0..65535; anything else is refused). The typed writes
    // below also refuse a row past the last row of the workbook's version (LastGridRow);
    // the reader's hooks take a file's cells where they stand.

    // The last row of a sheet of the workbook's version: 65535, or 16383 before Excel 97.
    int LastGridRow() const { return LastRowOf(Owner().GetVersion()); }
    // Refuses a cell that a caller would write outside the sheet or past LastGridRow.
    void CheckWrittenCell(int col, int row) const { WrittenKey(col, row); }
    // The cell as an object (a stored value becomes one); nil where there is none.
    TCell* GetCell(int col, int row) const;
    // A look at the cell that makes nothing.
    TCellView CellView(int col, int row) const {
        if (col < 0 || col > 255 || row < 0 || row > 65535) return {};
        return cells_.View(col, row);
    }
    uint8_t GetCellType(int col, int row) const;
    // XF index for a new cell: the column's format, else the row's, else the default
    // cell format; a use of a column's or row's format is counted for the new cell.
    uint16_t DefaultFormatOf(int col, int row) const;

    void SetCellAsInteger(int col, int row, int32_t value);
    void SetCellAsFloat(int col, int row, double value) {
        TCellValue v = TCellValue::Of(ckFloat);
        v.Float = value;
        StoreValue(col, row, v);
    }
    void SetCellAsBoolean(int col, int row, uint8_t value);
    void SetCellAsString(int col, int row, const std::u16string& value);
    // The same for a text whose bytes are its characters (Latin-1): no UTF-16 copy is made.
    void SetCellAsLatin1String(int col, int row, std::string_view value);
    // Formula text without its "=", in the ANSI code page or in UTF-16.
    void SetCellAsFormula(int col, int row, const std::string& formula);
    void SetCellAsFormula(int col, int row, const std::u16string& formula);
    void SetCellAsDateTime(int col, int row, double value);

    int32_t GetCellAsInteger(int col, int row) const;
    // A number held as such is read inline; every other cell by FloatOf.
    double GetCellAsFloat(int col, int row) const {
        const TCellView cell = CellView(col, row);
        if (cell && cell.HoldsValue(ckFloat)) return cell.Float();
        return FloatOf(cell);
    }
    double GetCellAsDateTime(int col, int row) const { return GetCellAsFloat(col, row); }
    uint8_t GetCellAsBoolean(int col, int row) const;
    // A formula cell's text without its "=", in the ANSI code page or in UTF-16.
    std::string GetCellAsFormula(int col, int row) const;
    std::u16string GetCellFormulaText(int col, int row) const;
    std::u16string GetCellAsString(int col, int row) const;
    // The text of a cell that holds 8-bit shared text, as its bytes (each byte its own
    // code point), with no copy; false for every other cell, whose text GetCellAsString
    // gives.
    bool GetCellAsLatin1(int col, int row, std::string_view& text) const {
        const TCellView cell = CellView(col, row);
        if (!cell || cell.Kind() != ckString) return false;
        const TSSTEntry* entry = cell.Entry();
        if (entry->IsWide()) return false;
        text = std::string_view(reinterpret_cast<const char*>(entry->Chars()), entry->CharCount);
        return true;
    }
    void GetCellValue(int col, int row, TFormulaValue& value) const;
    // The BIFF code of the error a cell holds, as value or as its formula's result, as the
    // file had it (a code no error index names included); #N/A for a cell of no error.
    uint8_t ErrorCodeAt(int col, int row) const;

    // Reader hooks: cells with the XF index read from the file. An error is its BIFF code,
    // kept as it came.
    void SetBlankCell(int col, int row, uint16_t xf);
    void SetBooleanCell(int col, int row, uint8_t value, uint16_t xf);
    void SetErrorCell(int col, int row, uint8_t errorCode, uint16_t xf);
    void SetFloatCell(int col, int row, double value, uint16_t xf);
    void SetSSTCell(int col, int row, int sstIndex, uint16_t xf);
    // runs: the formatting runs of a rich-text cell record.
    void SetStringCell(int col, int row, const std::u16string& value, uint16_t xf,
                       const std::vector<TSSTRun>& runs = {});
    void SetNumberFormulaCell(int col, int row, double result, int32_t formulaLength, int32_t blockSize,
                              const uint8_t* tokens, uint16_t xf);
    void SetStringFormulaCell(int col, int row, const std::u16string& result, int32_t formulaLength,
                              int32_t blockSize, const uint8_t* tokens, uint16_t xf);
    void SetBooleanFormulaCell(int col, int row, uint8_t result, int32_t formulaLength, int32_t blockSize,
                               const uint8_t* tokens, uint16_t xf);
    void SetErrorFormulaCell(int col, int row, uint8_t errorCode, int32_t formulaLength, int32_t blockSize,
                             const uint8_t* tokens, uint16_t xf);
    void SetArrayFormulaCell(int col, int row, uint8_t member, int32_t arraySize, const uint8_t* arrayBlock,
                             const uint8_t* result8, int32_t formulaLength, int32_t blockSize, const uint8_t* tokens,
                             uint16_t xf);

    void DeleteCell(int col, int row);
    void DeleteCells(int col1, int row1, int col2, int row2);

    // ---- rows. Everything bound to cell positions follows: cells, row objects, merged
    // cells, validations, conditional formats, hyperlinks, page breaks, the formulas of the
    // sheet's cells, validations and conditional formats, and the drawing's shapes. What can
    // refuse the operation is checked before anything changes.
    // Count new rows before row, each with the formats of the row above; what would be
    // pushed past the last row (LastGridRow) goes where it holds nothing but a format.
    // Refuses a row outside the sheet, a count outside 1 .. 65536 - row, and pushing a cell
    // that holds a value or a formula past the last row.
    void InsertRows(int row, int count);
    // Rows row1..row2 go and the rows below move up; nothing when row2 < row1. Refuses rows
    // outside the sheet and a merged area or array formula that the rows cut in part.
    void DeleteRows(int row1, int row2);
    // Each listed cell's key rises by delta (negative to move up) and the cell is stored
    // there, keeping its format; a cell already there is freed.
    void ClearCells() { cells_.Clear(); }

    // Gives a formula cell (a cell of an array formula too) the result computed for it, as
    // a number, text, boolean or error result; anything else is left as it is.
    void StoreFormulaResult(int col, int row, const TFormulaValue& value);
    // Marks a formula cell that could not be computed: it is written asking readers to
    // compute it, with the error #N/A in place of a result where it holds none of the file's
    // (a formula entered in this session).
    void StoreUncomputedResult(int col, int row);
    // Evaluates a formula cell into value (not stored); anything else gives error 7.
    void CalcFormulaCell(int col, int row, TFormulaValue& value, std::vector<TCellRef>& chain);

    // DIMENSIONS from the cells: last row + 1 and last column + 1 whenever there are
    // cells, 0 in all four fields without any.
    void UpdateDimensions();
    uint16_t GetFirstRow() const { return sheet_settings::GetFirstRow(storage_); }
    uint16_t GetLastRow() const { return sheet_settings::GetLastRow(storage_); }
    uint16_t GetFirstCol() const { return sheet_settings::GetFirstCol(storage_); }
    uint16_t GetLastCol() const { return sheet_settings::GetLastCol(storage_); }
    void SetFirstRow(uint16_t v) { sheet_settings::SetFirstRow(storage_, v); }
    void SetLastRow(uint16_t v) { sheet_settings::SetLastRow(storage_, v); }
    void SetFirstCol(uint16_t v) { sheet_settings::SetFirstCol(storage_, v); }
    void SetLastCol(uint16_t v) { sheet_settings::SetLastCol(storage_, v); }

    // Format changes of whole columns and rows reach the existing cells.
    void ColumnFormatChanged(TCellFormat* format, int col);
    void RowFormatChanged(TCellFormat* format, int row);
    // The drawing reports every shape it reads or receives.
    void ShapeAdded(TEscherDrawing* drawing, TShape* shape);

    // ---- settings
    uint16_t GetDefaultColWidth() const { return sheet_settings::GetDefaultColWidth(storage_); }
    void SetDefaultColWidth(uint16_t v) { sheet_settings::SetDefaultColWidth(storage_, v); }
    uint16_t GetDefaultRowHeight() const { return sheet_settings::GetDefaultRowHeight(storage_); }
    void SetDefaultRowHeight(uint16_t v) { sheet_settings::SetDefaultRowHeight(storage_, v); }
    TSheetOptions GetOptions() const { return sheet_settings::GetOptions(storage_); }
    void SetOptions(TSheetOptions v) { sheet_settings::SetOptions(storage_, v); }
    TWorkspaceOptions GetWorkspaceOptions() const { return sheet_settings::GetWorkspaceOptions(storage_); }
    void SetWorkspaceOptions(TWorkspaceOptions v) { sheet_settings::SetWorkspaceOptions(storage_, v); }
    uint16_t GetZoom() const { return sheet_settings::GetZoom(storage_); }
    void SetZoom(uint16_t v) { sheet_settings::SetZoom(storage_, v); }
    uint16_t GetZoomPreview() const { return sheet_settings::GetZoomPreview(storage_); }
    void SetZoomPreview(uint16_t v) { sheet_settings::SetZoomPreview(storage_, v); }

    TSheetProtections GetSheetProtection() const { return protection_; }
    // A change by the host: the writer then stores PROTECT from it.
    void SetSheetProtection(TSheetProtections value);
    // The options read from a file (FEATHEADR): PROTECT stays as the file has it.
    void LoadSheetProtection(TSheetProtections value) { protection_ = value & kAllSheetProtections; }
    bool ProtectionChanged() const { return protectionChanged_; }
    // Before a write: PROTECT := 0 with all 15 options, else 1, when the protection was
    // changed since the sheet was made, emptied or read; otherwise it stays.
    void StoreProtection();

    bool RecalcFormulas = true;
    THiddenState Hidden = hsVisible;
    uint8_t SheetKind = 0;
    uint8_t LoadedFromFile = 0;
    // A substream of a type the reader does not know (BOF type 0x8000, say), kept as read:
    // its records, BOF to EOF, are the sheet's storage, and a save writes them as they stand.
    bool KeptRaw = false;
    // The sheet type its BOUNDSHEET names (a chart sheet's, say), written back with it:
    // other readers take the substream for what that type says.
    uint8_t KeptType = 0;
    // Position in the file's sheet list.
    int32_t FilePosition = 0;

    TRecordStorageSheet& RecordStorage() { return storage_; }
    TCellStorage& Cells() { return cells_; }
    const TCellStorage& Cells() const { return cells_; }
    TXLSColumns& Columns() { return columns_; }
    TXLSRows& Rows() { return rows_; }
    TPrintSettings& PrintSettings() { return printSettings_; }
    TPane& Pane() { return pane_; }
    TSelection& Selection() { return selection_; }
    TSelectedAreas& SelectedAreas() { return selectedAreas_; }
    TMergedCells& MergedCells() { return mergedCells_; }
    const TMergedCells& MergedCells() const { return mergedCells_; }
    THyperlinks& Hyperlinks() { return hyperlinks_; }
    const THyperlinks& Hyperlinks() const { return hyperlinks_; }
    TDataValidations& Validations() { return validations_; }
    const TDataValidations& Validations() const { return validations_; }
    TConditionalFormats& ConditionalFormats() { return conditionalFormats_; }
    const TConditionalFormats& ConditionalFormats() const { return conditionalFormats_; }
    // The drawing is made on first use: most sheets never have one.
    TSheetDrawing& Drawing();
    // The drawing when one was made, else nullptr (an empty drawing has nothing to do).
    TSheetDrawing* MadeDrawing() const { return drawing_.get(); }
    TDrawingObjects& DrawingObjects() { return Drawing().DrawingObjects(); }
    TControlObjects& ControlsObjects() { return Drawing().ControlsObjects(); }
    TDrwCharts& Charts() { return Drawing().Charts(); }

private:
    TSST2& SST() const;
    TCellFormats& Formats() const;
    // The cell's key; refuses a position outside the sheet.
    static CellKey KeyOf(int col, int row) {
        if (unsigned(col) > 255 || unsigned(row) > 65535) RefuseCell(col, row);
        return CellKey(row) << 8 | CellKey(col);
    }
    [[noreturn]] static void RefuseCell(int col, int row);
    // The key of a cell the host writes: KeyOf, and a row within LastGridRow.
    CellKey WrittenKey(int col, int row) const {
        const CellKey key = KeyOf(col, row);
        if (row > LastGridRow()) RefuseRowPastGrid(col, row);
        return key;
    }
    [[noreturn]] void RefuseRowPastGrid(int col, int row) const;
    void StoreCell(CellKey key, std::unique_ptr<TCell> cell);
    void StoreReadCell(CellKey key, std::unique_ptr<TCell> cell);
    TCellView CellOfKind(int col, int row) const;
    // The number of any cell (or none) as GetCellAsFloat reads it.
    static double FloatOf(TCellView cell);
    // Stores a value in a new cell or over the one there. A cell after the last one of the
    // row placed into last, where neither its column nor any row gives a format, goes to that
    // row's end with one look at the row, here, where a host's call reaches it; every other
    // cell by PlaceValue.
    void StoreValue(int col, int row, const TCellValue& value) {
        const CellKey key = WrittenKey(col, row);
        const uint16_t standard = formats_->DefaultIndex();
        const TXLSColumn* column = columns_.GetItem(col);
        if ((column && column->GetFormatIndex() != standard) || rows_.Count() != 0 ||
            !cells_.AppendValue(key, value, standard))
            PlaceValue(key, col, row, value);
    }
    void PlaceValue(CellKey key, int col, int row, const TCellValue& value);
    // Stores the reference to a shared string, given back if the cell can not take it.
    void StoreString(int col, int row, TSSTEntry* entry);
    // Rows row .. row - delta - 1 deleted (delta < 0) or delta rows inserted at row: the
    // new tokens of every formula left on the sheet, made before anything changes.
    struct TMovedFormula;
    std::vector<TMovedFormula> MovedFormulas(int row, int delta);
    // The same for the formulas of validations and conditional formats: the changes to make.
    std::vector<std::function<void()>> MovedObjectFormulas(int row, int delta);
    void CheckArraysKept(int row, int delta);
    void MoveSheetParts(int row, int delta);
    std::u16string FormulaText(const TCell& cell, int col, int row) const;

    TSheetProtections protection_ = kAllSheetProtections;
    bool protectionChanged_ = false;
    TCellFormats* formats_;
    // The parts live inside the sheet: a sheet of many is one allocation, not a dozen.
    TRecordStorageSheet storage_;
    mutable TCellStorage cells_;
    TXLSColumns columns_{formats_};
    TXLSRows rows_{formats_};
    TMergedCells mergedCells_{this};
    THyperlinks hyperlinks_;
    TDataValidations validations_{this};
    TConditionalFormats conditionalFormats_{this};
    TPrintSettings printSettings_{&storage_};
    std::unique_ptr<TSheetDrawing> drawing_;
    TPane pane_;
    TSelection selection_{&storage_};
    TSelectedAreas selectedAreas_;
};

class TSheets {
public:
    explicit TSheets(TSheetOwner* owner);
    ~TSheets();
    TSheets(const TSheets&) = delete;
    TSheets& operator=(const TSheets&) = delete;

    TSheetOwner& Owner() const { return *owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TSheet* Add(uint8_t kind);
    // The last sheet cannot go: a new one takes its place.
    void Delete(int index);
    TSheet* GetItem(int index) const {
        CheckListIndex(index, Count());
        return items_[static_cast<size_t>(index)].get();
    }
    TSheet* operator[](int index) const { return GetItem(index); }
    int IndexOf(const TSheet* sheet) const;
    // The first sheet whose name equals the text ignoring case, or nullptr.
    TSheet* FindByName(const std::u16string& name) const;
    // The sheet of that identity (TBasicSheet::ID), or nullptr when there is none.
    TSheet* FindById(int id) const;
    void Clear();
    void Reset();
    void SetMaxRecSize(int size) { sst_->MaxRecordDataSize = size; }
    int GetMaxRecSize() const { return sst_->MaxRecordDataSize; }
    TSST2& SST() const { return *sst_; }
    TSlotPool& CellPool() { return cellPool_; }
    // The SST record whose header was just read.
    void ReadSST(TRecordChannel& stream, uint16_t recordLength) { sst_->Read(stream, recordLength); }

private:
    void ForgetTexts();
    friend class TBasicSheet;
    std::u16string GeneratedName(int id) const;
    // A sheet's name changed from oldName: the index of names follows.
    void NameChanged(TBasicSheet& sheet, const std::u16string& oldName);

    TSheetOwner* owner_;
    std::unique_ptr<TSST2> sst_;
    // The row arrays of all sheets' cells: one pool, so that large blocks are shared.
    TSlotPool cellPool_;
    std::vector<std::unique_ptr<TSheet>> items_;
    // Every sheet under its upper-cased name (as names compare), so that a name is
    // checked and found without a walk over all sheets.
    std::unordered_map<std::u16string, TBasicSheet*> byName_;
    // Every sheet under its identity, so that callers that hold sheets by identity find
    // them in constant time however many there are.
    std::unordered_map<int, TSheet*> byId_;
    int nextId_ = 0;
};

}  // namespace xls
