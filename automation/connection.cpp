#include "automation/connection.h"

#include "automation/late_binding.h"
#include "platform/automation/com_runtime.h"
#include "platform/exception.h"

namespace xls {
namespace {

constexpr int16_t kWorksheetType = -4167;

}  // namespace

// The form initialises automation on the thread of the connection, for as long as it holds
// the server. A host may have initialised the thread already: S_FALSE (the same model,
// counted: it is ended like ours) and RPC_E_CHANGED_MODE (another model, which stays the
// host's) both leave the thread ready, and only what succeeded here is ended here.
TForm1::TForm1() : comInitialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

TForm1::~TForm1() {
    ExcelApp = Variant();
    if (comInitialised_) CoUninitialize();
}

std::unique_ptr<TForm1>& Form1() {
    static std::unique_ptr<TForm1> form;
    return form;
}

const Variant& ExcelApp() {
    if (!Form1()) throw Exception("No workbook is open.");
    return Form1()->ExcelApp;
}

Variant OpenWorkbook() { return OleGet(ExcelApp(), u"Workbooks", {Variant::I4(1)}); }

Variant SheetCollection() { return OleFunction(OpenWorkbook(), u"Sheets"); }

int32_t SheetCount() { return OleToInt(OleFunction(SheetCollection(), u"Count")); }

Variant SheetOf(int32_t& sheet) { return OleGet(OpenWorkbook(), u"Sheets", {Variant::ByRef(VT_I4, &sheet)}); }

Variant SheetAt(int32_t index) { return OleGet(OpenWorkbook(), u"Sheets", {Variant::I4(index)}); }

Variant CellOf(int32_t& sheet, int32_t& row, int32_t& column) {
    return OleGet(SheetOf(sheet), u"Cells", {Variant::ByRef(VT_I4, &row), Variant::ByRef(VT_I4, &column)});
}

void AddSheetAfter(int32_t& last) {
    OleVariantRef after(SheetOf(last));
    OleProcedure(SheetCollection(), u"Add",
                 {Variant::Omitted(), after.Ref(), Variant::I4(1), Variant::I2(kWorksheetType)});
}

}  // namespace xls
