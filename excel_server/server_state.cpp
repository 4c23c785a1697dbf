#include "excel_server/server_state.h"

#include "engine/formula/worksheet_functions.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls::excel {

ServerBook::ServerBook(const std::u16string& fileName) : engine_(std::make_unique<TTabrix2>()), fileName_(fileName) {
    engine_->Filename = fileName;
    // Functions beyond the calculator's own come from the worksheet-function library.
    engine_->OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args,
                             TFormulaValue& result, TFunctionContext& context) {
        ComputeWorksheetFunction(context, name, args, result);
    };
    engine_->Read();
}

TTabrix2& ServerBook::Engine() {
    if (!engine_) throw Exception("The workbook has been closed");
    return *engine_;
}

TBookCalculation& ServerBook::Calculation() {
    TTabrix2& engine = Engine();
    if (!calculation_) calculation_ = std::make_unique<TBookCalculation>(engine);
    return *calculation_;
}

void ServerBook::Save() {
    Calculation().StoreResults();
    Engine().Write();
}

TSheet& ServerBook::SheetById(int id) {
    TSheet* sheet = Engine().Sheets().FindById(id);
    if (!sheet) throw Exception("The sheet has been deleted");
    return *sheet;
}

TSheet& ServerBook::SheetAt(int index) {
    TSheets& sheets = Engine().Sheets();
    if (index < 1 || index > sheets.Count())
        throw Exception(Format("Sheet index %d is outside the workbook's %d sheets", index, sheets.Count()));
    return *sheets.GetItem(index - 1);
}

std::shared_ptr<ServerBook> ServerState::BookAt(int index) {
    if (index < 1 || index > static_cast<int>(Books.size()))
        throw Exception(Format("Workbook index %d is outside the %d open workbooks", index, static_cast<int>(Books.size())));
    return Books[index - 1];
}

void ServerState::CloseAll() {
    for (auto& book : Books) book->Close();
    Books.clear();
}

void CheckCell(int row, int column) {
    if (row < 1 || row > kMaxRows) throw Exception(Format("Row %d is outside 1 to %d", row, kMaxRows));
    if (column < 1 || column > kMaxColumns) throw Exception(Format("Column %d is outside 1 to %d", column, kMaxColumns));
}

}  // namespace xls::excel
