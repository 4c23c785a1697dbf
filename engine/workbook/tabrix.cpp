#include "engine/workbook/tabrix.h"

#include <cmath>

#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/formula/formula_handler.h"
#include "engine/model/palette.h"
#include "engine/workbook/biff5_links.h"
#include "engine/workbook/sheet_services.h"
#include "engine/workbook/workbook_io.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

// A version whose sheets have fewer rows than the workbook's cells reach is refused,
// naming the first cell past its last row.
void CheckCellsFit(const TSheets& sheets, TExcelVersion from, TExcelVersion to) {
    const int last = LastRowOf(to);
    if (last >= LastRowOf(from)) return;
    for (int s = 0; s < sheets.Count(); ++s) {
        std::vector<CellKey> keys;
        sheets.GetItem(s)->Cells().KeysInArea(0, last + 1, kMaxCol, kMaxRow, keys);
        if (!keys.empty())
            throw Exception(Format("Cell %s of sheet %d lies past row %d, the last row of a sheet of that file version",
                                   CellRefText(int(keys[0] & 0xFF), int(keys[0] >> 8)).c_str(), s + 1, last + 1));
    }
}

}  // namespace

TTabrix2::TTabrix2() {
    ResetPalette();
    globals_ = std::make_unique<TRecordStorageGlobals>();
    extraObjects_ = std::make_unique<TExtraObjects>();
    workbook_ = std::make_unique<TWorkbookData>(globals_.get());
    workbook_->SetOptions(Bit(woHScroll) | Bit(woVScroll) | Bit(woTabs));
    workbook_->SetTop(100);
    workbook_->SetLeft(100);
    workbook_->SetWidth(10000);
    workbook_->SetHeight(7000);
    optionsDialog_ = std::make_unique<TOptionsDialog>(globals_.get());
    fonts_ = std::make_unique<TXFonts>();
    cellFormats_ = std::make_unique<TCellFormats>(fonts_.get());
    formulas_ = NewFormulaService(*this);
    SetStrTRUE(u"TRUE");
    SetStrFALSE(u"FALSE");
    pictures_ = std::make_unique<TMSOPictures>();
    styles_ = std::make_unique<TStyles>();
    sheets_ = std::make_unique<TSheets>(this);
    sheets_->Add(0);
    sheetCharts_ = std::make_unique<TSheetCharts>(pictures_.get());
    LoadCalcOptions();
    SetVersion(xvExcel97);
}

TTabrix2::~TTabrix2() {
    // Sheets and chart sheets hold uses of the formats, fonts, strings and the drawing
    // group: they go before the tables they refer to.
    sheets_.reset();
    sheetCharts_.reset();
    formulas_.reset();
    pictures_.reset();
    cellFormats_.reset();
    fonts_.reset();
    optionsDialog_.reset();
    workbook_.reset();
    styles_.reset();
    globals_.reset();
    extraObjects_.reset();
}

void TTabrix2::SetVersion(TExcelVersion version) {
    // A plain workbook's names go into its BIFF5 file as its NAME records: read first,
    // so that one that can not be read refuses the change before anything changes.
    TFormulaHandler* handler = formulas_->GetHandler();
    std::vector<std::u16string> plainNames;
    if (version != version_ && sheets_) CheckCellsFit(*sheets_, version_, version);
    if (version != version_ && sheets_ && handler && version_ <= xvExcel40 && version == xvExcel50)
        plainNames = handler->OldNameTexts();
    bool sheetLinks = false;
    if (version != version_ && sheets_) {
        if (handler) handler->Biff5SheetLinksWanted = false;
        ConvertFormulas(version);
        sheetLinks = handler && handler->Biff5SheetLinksWanted;
        RenewStorages(version_, version);
    }
    version_ = version;
    MaxRecordDataSize = version < xvExcel97 ? kMaxRecordDataBIFF5 : kMaxRecordDataBIFF8;
    sheets_->SetMaxRecSize(MaxRecordDataSize);
    formulas_->SetVersion(version);
    if (!plainNames.empty()) TakePlainNames(*this, plainNames);
    // The link table the formulas' references to the sheets were written for: every sheet
    // in order, the one at position p at place p + 1.
    if (sheetLinks)
        for (int p = 0; p < sheets_->Count(); ++p) Biff5ExternSheet(*this, p);
}

TXFont* TTabrix2::GetFont() {
    if (fonts_->Count() == 0) {
        ShowMessage(u"No Fonts");
        return nullptr;
    }
    return fonts_->GetItem(0);
}

void TTabrix2::SetFont(const TXFont& font) {
    if (fonts_->Count() == 0) {
        ShowMessage(u"No Fonts");
        return;
    }
    fonts_->GetItem(0)->Assign(font);
}

void TTabrix2::SetStrTRUE(const std::u16string& text) {
    strTRUE_ = text;
    formulas_->SetStrTRUE(text);
}

void TTabrix2::SetStrFALSE(const std::u16string& text) {
    strFALSE_ = text;
    formulas_->SetStrFALSE(text);
}

std::string TTabrix2::GetComponentVersion() const { return "2.0"; }

TCellFormat* TTabrix2::DefaultCellFormat() const {
    int count = cellFormats_->Count();
    if (count == 0) return nullptr;
    return cellFormats_->GetItem(count > kDefaultCellFormat ? kDefaultCellFormat : 0);
}

std::unique_ptr<TSheetDrawing> TTabrix2::NewSheetDrawing(TSheet& sheet) { return xls::NewSheetDrawing(*this, sheet); }

uint16_t TTabrix2::DefaultCellFormatIndex() const { return cellFormats_->DefaultIndex(); }

void TTabrix2::SetFormulaService(std::unique_ptr<TFormulaService> service) {
    formulas_ = std::move(service);
    formulas_->SetVersion(version_);
    formulas_->SetStrTRUE(strTRUE_);
    formulas_->SetStrFALSE(strFALSE_);
}

void TTabrix2::Clear() {
    ReadNotes.clear();
    formulas_->Clear();
    globals_->SetDefaults();
    XFShift = true;
    PaletteRead = false;
    sheets_->Reset();
    cellFormats_->Clear();
    cellFormats_->Reset();
    fonts_->Clear();
    fonts_->AddDefaults();
    styles_->Clear();
    // Chart sheets give their drawings' ids back to the drawing group before it empties.
    sheetCharts_->Clear();
    pictures_->Clear();
    extraObjects_->Clear();
}

void TTabrix2::ReadFromStream(TStream* source) {
    const TExcelVersion versionBefore = version_;
    Clear();
    sheets_->Clear();
    fonts_->Clear();
    cellFormats_->Clear();
    cellFormats_->NumberFormats().Reset();
    try {
        ReadWorkbookFile(*this, source);
        std::u16string base;
        size_t cut = Filename.find_last_of(u"\\:");
        if (cut != std::u16string::npos) base = Filename.substr(0, cut + 1);
        formulas_->SetBasePath(base);
        if (AfterReadEvent) AfterReadEvent(this);

        cellFormats_->SetDefaultCount();
        fonts_->SetDefaultCount();
            LoadCalcOptions();
        std::vector<int> order;
        pictures_->GetPictureOrder(order);
        for (int i = 0; i < sheets_->Count(); ++i) {
            TSheet* sheet = sheets_->GetItem(i);
            if (TSheetDrawing* drawing = sheet->MadeDrawing()) drawing->RemapBlipIds(order);
            sheet->AfterRead();
        }
        for (int i = 0; i < sheetCharts_->Count(); ++i)
            if (TEscherDrawing* drawing = sheetCharts_->GetItem(i)->Drawing()) drawing->RemapBlipIds(order);
    } catch (...) {
        // Never leave a half-read workbook behind: the empty one, as Clear makes it, in
        // the version and colours it had before.
        Clear();
        ResetPalette();
        SetVersion(versionBefore);
        throw;
    }
}

// BIFF2 and BIFF3 workbooks are saved as BIFF4, the plain file this library writes, and
// so take their new formulas in BIFF4 tokens.
void TTabrix2::PrepareForFormulas() {
    if (version_ == xvExcel21 || version_ == xvExcel30) SetVersion(xvExcel40);
}

void TTabrix2::WriteToStream(TStream* target) {
    if (version_ == xvExcel21 || version_ == xvExcel30) {
        CheckPlainWorkbook(*this);
        SetVersion(xvExcel40);
    }
    if (OnProgress) {
        OnProgress(this, 0);
        ProgressTotal = 0;
        for (int i = 0; i < sheets_->Count(); ++i) ProgressTotal += sheets_->GetItem(i)->RecordStorage().Count();
        ProgressDone = 0;
    }
    StoreCalcOptions();
    formulas_->SetInternalSheetCount(sheets_->Count() + sheetCharts_->Count());
    for (int i = 0; i < sheets_->Count(); ++i)
        if (TSheetDrawing* drawing = sheets_->GetItem(i)->MadeDrawing()) drawing->CheckPictures();
    for (int i = 0; i < sheetCharts_->Count(); ++i)
        if (TEscherDrawing* drawing = sheetCharts_->GetItem(i)->Drawing()) drawing->CheckPictures();
    WriteWorkbookFile(*this, target);
    if (OnProgress) OnProgress(this, 100);
}

void TTabrix2::LoadCalcOptions() {
    if (sheets_->Count() == 0) return;
    optionsDialog_->LoadFrom(sheets_->GetItem(0)->RecordStorage());
}

void TTabrix2::StoreCalcOptions() {
    for (int i = 0; i < sheets_->Count(); ++i) optionsDialog_->StoreInto(sheets_->GetItem(i)->RecordStorage());
}

std::vector<int> TTabrix2::SheetOrder() const {
    // A chart sheet goes before the first worksheet that stood after it in the file.
    std::vector<int> order;
    int chart = 0;
    const int charts = sheetCharts_->Count();
    for (int i = 0; i < sheets_->Count(); ++i) {
        while (chart < charts && sheetCharts_->GetItem(chart)->Position < sheets_->GetItem(i)->FilePosition)
            order.push_back(-1 - chart++);
        order.push_back(i);
    }
    while (chart < charts) order.push_back(-1 - chart++);
    return order;
}

int TTabrix2::SheetPosition(int index) const {
    if (sheetCharts_->Count() == 0) return index;
    const std::vector<int> order = SheetOrder();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == index) return int(i);
    return index;
}

void TTabrix2::GetSheetIndex(const std::u16string& name, int& index, int& count) const {
    const TSheet* sheet = sheets_->FindByName(name);
    if (!sheet) {
        index = -1;
        count = 0;
        return;
    }
    index = SheetPosition(sheets_->IndexOf(sheet));
    count = sheets_->Count() + sheetCharts_->Count();
}

std::u16string TTabrix2::GetSheetText(int kind, int sheet, int col, int row) const {
    int entry = sheet;
    if (sheetCharts_->Count() > 0) {
        const std::vector<int> order = SheetOrder();
        CheckListIndex(sheet, int(order.size()));
        entry = order[size_t(sheet)];
    }
    if (entry < 0) return kind == 0 ? sheetCharts_->GetItem(-1 - entry)->Name : u"";
    switch (kind) {
        case 0: return sheets_->GetItem(entry)->GetName();
        case 1: return sheets_->GetItem(entry)->GetCellAsString(col, row);
        default: return u"";
    }
}

void TTabrix2::GetExternNameValue(int externSheet, int nameIndex, TFormulaValue& value) {
    formulas_->GetExternNameValue(externSheet, nameIndex, value);
}

void TTabrix2::AddNumberFormat(const std::u16string& text, int id) { cellFormats_->NumberFormats().Put(text, id, 1); }

void TTabrix2::StepProgress() {
    if (!OnProgress || ProgressTotal <= 0) return;
    double f = 100.0 / ProgressTotal;
    int32_t old = ProgressDone;
    ProgressDone += 100;
    long before = std::lround(old * f);
    long after = std::lround(ProgressDone * f);
    if (before != after) OnProgress(this, static_cast<int32_t>(after));
}

}  // namespace xls
