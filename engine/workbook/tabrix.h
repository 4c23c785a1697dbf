#pragma once
// The workbook: every workbook-wide table and the sheets, read from and written to a
// file as a whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/extra_objects.h"
#include "engine/biff/record_storage.h"
#include "engine/biff/stream.h"
#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"
#include "engine/model/formula_service.h"
#include "engine/model/sheet.h"
#include "engine/model/sheet_owner.h"
#include "engine/model/workbook_settings.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TEscherGroup;
using TMSOPictures = TEscherGroup;
class TSheetCharts;
struct TFunctionContext;

class TTabrix2 final : public TSheetOwner {
public:
    using TIntegerEvent = std::function<void(TTabrix2* sender, int32_t value)>;
    // context: the evaluation that calls (for a function that reads cells or its own cell).
    using TFunctionEvent = std::function<void(TTabrix2* sender, const std::string& funcName,
                                              const TFormulaValueArray& args, TFormulaValue& result,
                                              TFunctionContext& context)>;
    using TPasswordEvent = std::function<void(TTabrix2* sender, std::u16string& password)>;

    TTabrix2();
    ~TTabrix2();
    TTabrix2(const TTabrix2&) = delete;
    TTabrix2& operator=(const TTabrix2&) = delete;

    // ---- published properties
    TExcelVersion GetVersion() const override { return version_; }
    // Formulas go along into the new version's token layout; a version that can not hold
    // one of them is refused, the workbook unchanged.
    void SetVersion(TExcelVersion version);
    TSheets& Sheets() { return *sheets_; }
    TWorkbookData& Workbook() { return *workbook_; }
    TOptionsDialog& OptionsDialog() { return *optionsDialog_; }
    // Font 0; with no font at all the message "No Fonts" is shown and nullptr given.
    TXFont* GetFont();
    void SetFont(const TXFont& font);
    std::string GetUserName() const { return globals_->GetWriteAccess(); }
    void SetUserName(const std::string& name) { globals_->SetWriteAccess(name); }
    bool GetBookProtected() const { return globals_->GetWindowProtect(); }
    void SetBookProtected(bool value) { globals_->SetWindowProtect(value); }
    bool GetBackup() const { return globals_->GetBackup(); }
    void SetBackup(bool value) { globals_->SetBackup(value); }
    bool GetRefreshAll() const { return globals_->GetRefreshAll(); }
    void SetRefreshAll(bool value) { globals_->SetRefreshAll(value); }
    const std::u16string& GetStrTRUE() const override { return strTRUE_; }
    void SetStrTRUE(const std::u16string& text);
    const std::u16string& GetStrFALSE() const override { return strFALSE_; }
    void SetStrFALSE(const std::u16string& text);
    std::string GetComponentVersion() const;
    void SetComponentVersion(const std::string&) {}
    TMSOPictures& MSOPictures() { return *pictures_; }

    bool ShowFormulas = false;
    std::u16string Filename;
    bool IsMac = false;
    bool PreserveMacros = true;
    std::u16string WritePassword;
    TIntegerEvent OnProgress;
    TFunctionEvent OnFunction;
    TPasswordEvent OnPassword;
    std::function<void(TTabrix2* sender)> AfterReadEvent;
    // What the last read kept as it stood because the model could not take it (a
    // conditional format of more than three conditions, a drawing it could not parse),
    // one sentence each; written back unchanged, it does not follow edits.
    std::vector<std::string> ReadNotes;

    // ---- the tables
    TXFonts& Fonts() override { return *fonts_; }
    TCellFormats& CellFormats() override { return *cellFormats_; }
    TStyles& Styles() { return *styles_; }
    TRecordStorageGlobals& GlobalStorage() { return *globals_; }
    TExtraObjects& ExtraObjects() { return *extraObjects_; }
    TSheetCharts& SheetCharts() { return *sheetCharts_; }
    TFormulaService& FormulaHandler() override { return *formulas_; }
    void PrepareForFormulas() override;
    TInternalNames* GetInternalNames() { return formulas_->GetInternalNames(); }
    // XF 15 when the table has it, else XF 0 (nullptr with no XF at all).
    TCellFormat* DefaultCellFormat() const;
    uint16_t DefaultCellFormatIndex() const override;
    // Replaces the formula service (the formula layer's, or a test's).
    void SetFormulaService(std::unique_ptr<TFormulaService> service);

    int32_t DefaultPaperSize = 9;
    int32_t MaxRecordDataSize = kMaxRecordDataBIFF8;
    int32_t GetDefaultPaperSize() const override { return DefaultPaperSize; }
    int32_t GetMaxRecordDataSize() const override { return MaxRecordDataSize; }
    bool GetShowFormulas() const override { return ShowFormulas; }
    std::unique_ptr<TSheetDrawing> NewSheetDrawing(TSheet& sheet) override;
    // Set while nothing was read since the workbook was emptied: the writer then raises
    // XF indexes and writes the built-in styles.
    bool XFShift = true;
    // Whether the file read held a PALETTE record: a save writes it back even where it
    // holds the default colours.
    bool PaletteRead = false;
    int32_t ProgressTotal = 0;
    int32_t ProgressDone = 0;

    // ---- operations
    // Empty workbook: default tables and one sheet.
    void Clear();
    // Reads the file named by Filename, or the stream; a failed read leaves the empty
    // workbook of Clear and raises the failure.
    void Read() { ReadFromStream(nullptr); }
    void ReadFromStream(TStream* source);
    // Writes to Filename, or to the stream.
    void Write() { WriteToStream(nullptr); }
    void WriteToStream(TStream* target);
    void LoadCalcOptions();
    void StoreCalcOptions();
    // The file's list of sheets, in the order they are written: for each place the
    // worksheet's index, or -1 - n for chart sheet n. Formulas and names number sheets
    // by their place in this list.
    std::vector<int> SheetOrder() const;
    // The place of worksheet index in that list.
    int SheetPosition(int index) const override;
    // The place of the first worksheet named so (ignoring case) and the number of places;
    // (-1, 0) when there is none.
    void GetSheetIndex(const std::u16string& name, int& index, int& count) const;
    // For the sheet at that place, kind 0: its name; kind 1: the text of that cell of a
    // worksheet; other kinds: empty.
    std::u16string GetSheetText(int kind, int sheet, int col, int row) const;

    // ---- cell and row operations (sheets, columns and rows 0-based)
    // Options of CopyCells.
    static constexpr uint32_t ccAdjustReferences = 0x01;  // relative references of copied formulas move
    static constexpr uint32_t ccKeepRows = 0x02;          // ... their columns only
    static constexpr uint32_t ccMoveAbsolute = 0x04;      // ... absolute ones too
    static constexpr uint32_t ccCells = 0x08;
    static constexpr uint32_t ccShapes = 0x10;
    static constexpr uint32_t ccConditionalFormats = 0x40;
    static constexpr uint32_t ccValidations = 0x80;
    static constexpr uint32_t ccMergedCells = 0x100;
    static constexpr uint32_t ccHostCopy = 0x01F9;  // what the host calls copy with
    // Copies the area (corners in any order) so that its top left corner lands on the
    // destination; all source cells are taken before any is stored, so overlapping areas
    // copy correctly. Cells that would land off the sheet are dropped. A copy of one cell
    // of an array formula becomes a plain formula of the array's tokens; an array formula
    // the copy covers is replaced whole. Refuses positions outside the sheet and a copy
    // that would cover part of a merged area or of an array formula (before anything
    // changes).
    void CopyCells(int srcSheet, int col1, int row1, int col2, int row2, int dstSheet, int destCol, int destRow,
                   uint32_t options);
    // Rows row1..row2 (their settings, and with cells all their cells) onto the rows from
    // destRow on, count times, each copy below the one before: a block of rows filled with
    // the rows repeated, as the application fills it. Every copy is checked before the
    // first is made, so that rows that would pass the last row, or a copy that would cut a
    // merged area or an array formula, refuse the whole call with nothing changed.
    void CopyRows(int srcSheet, int row1, int row2, int dstSheet, int destRow, bool withCells, int count = 1);
    // The sheet's operation, then the names and the 3-D references of every formula.
    void InsertRows(int sheet, int row, int count);
    void DeleteRows(int sheet, int row1, int row2);
    void GetExternNameValue(int externSheet, int nameIndex, TFormulaValue& value);
    // Reader hook for FORMAT records.
    void AddNumberFormat(const std::u16string& text, int id);
    void StepProgress();

private:
    TExcelVersion version_ = xvExcel97;
    std::u16string strTRUE_;
    std::u16string strFALSE_;

    std::unique_ptr<TRecordStorageGlobals> globals_;
    std::unique_ptr<TExtraObjects> extraObjects_;
    std::unique_ptr<TWorkbookData> workbook_;
    std::unique_ptr<TOptionsDialog> optionsDialog_;
    std::unique_ptr<TXFonts> fonts_;
    std::unique_ptr<TCellFormats> cellFormats_;
    std::unique_ptr<TFormulaService> formulas_;
    // version_change.cpp
    void ConvertFormulas(TExcelVersion to);
    void RenewStorages(TExcelVersion from, TExcelVersion to);
    std::unique_ptr<TMSOPictures> pictures_;
    std::unique_ptr<TStyles> styles_;
    std::unique_ptr<TSheets> sheets_;
    std::unique_ptr<TSheetCharts> sheetCharts_;
};

}  // namespace xls
