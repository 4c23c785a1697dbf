// The hidden form's stored settings: the engine it owns starts from these values, in
// this order, in place of the component's own defaults. Reading a file replaces the
// sheet; the workbook-wide values that a read does not set stay in force.
#include "engine/workbook/tabrix.h"
#include "native/native_state.h"

namespace xls {
namespace {

void ApplyStoredSheet(TSheet& sheet) {
    sheet.SetName(u"Sheet1");
    sheet.SetDefaultColWidth(8);
    sheet.SetDefaultRowHeight(255);
    TPrintSettings& print = sheet.PrintSettings();
    print.SetCopies(0);
    print.SetFooterMargin(0.5);
    print.SetHeaderMargin(0.5);
    print.MarginBottom = 1.0;
    print.MarginTop = 1.0;
    print.MarginLeft = 0.75;
    print.MarginRight = 0.75;
    print.SetMarginBottomCm(2.54);
    print.SetMarginTopCm(2.54);
    print.SetMarginLeftCm(1.905);
    print.SetMarginRightCm(1.905);
    print.SetOptions(Bit(psoPortrait));
    print.SetPaperSize(psA4);
    print.SetScalingFactor(100);
    print.SetStartingPage(1);
    print.HorizPagebreaks().Clear();
    print.VertPagebreaks().Clear();
    print.SetResolution(600);
    sheet.SetOptions(Bit(soGridlines) | Bit(soRowColHeadings) | Bit(soShowZeros));
    sheet.SetWorkspaceOptions(Bit(woShowAutoBreaks) | Bit(woRowSumsBelow) | Bit(woColSumsRight) |
                              Bit(woOutlineSymbols));
    sheet.SetSheetProtection(kAllSheetProtections);
    sheet.SetZoom(0);
    sheet.SetZoomPreview(0);
    sheet.RecalcFormulas = true;
    sheet.Hidden = hsVisible;
}

void ApplyStoredSettings(TTabrix2& book) {
    book.SetVersion(xvExcel97);
    // Exactly one sheet.
    while (book.Sheets().Count() > 1) book.Sheets().Delete(book.Sheets().Count() - 1);
    ApplyStoredSheet(*book.Sheets().GetItem(0));
    TWorkbookData& workbook = book.Workbook();
    workbook.SetLeft(100);
    workbook.SetTop(100);
    workbook.SetWidth(10000);
    workbook.SetHeight(7000);
    workbook.SetSelectedTab(0);
    workbook.SetOptions(Bit(woHScroll) | Bit(woVScroll) | Bit(woTabs));
    TOptionsDialog& options = book.OptionsDialog();
    options.SetSaveExtLinkVal(false);
    options.SetCalcCount(100);
    options.SetCalcMode(cmAutomatic);
    options.SetDelta(0.001);
    options.SetShowObjects(soShowAll);
    options.SetIteration(false);
    options.SetPrecisionAsDisplayed(true);
    options.SetR1C1Mode(false);
    options.SetRecalcBeforeSave(false);
    options.SetUncalced(false);
    options.SetSaveRecalc(true);
    TXFont font;
    font.Name = u"Arial";
    font.Charset = 0;
    font.Family = 2;
    font.Color = xcBlack;
    font.SetSize(10);
    font.SetSize20(200);
    font.Style = 0;
    font.SubSuperScript = xssNone;
    font.Underline = xulNone;
    book.SetFont(font);
    book.SetBookProtected(false);
    book.SetBackup(false);
    book.SetRefreshAll(false);
    book.SetStrTRUE(u"TRUE");
    book.SetStrFALSE(u"FALSE");
    book.ShowFormulas = false;
    book.IsMac = false;
    book.PreserveMacros = true;
}

}  // namespace

TForm1::TForm1() : XLSdll(std::make_unique<TTabrix2>()) { ApplyStoredSettings(*XLSdll); }

TForm1::~TForm1() = default;

}  // namespace xls
