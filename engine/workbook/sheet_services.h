#pragma once
// The services the workbook hands its sheets: the formula layer behind TFormulaService
// and the drawing layer behind each sheet's TSheetDrawing.
#include <memory>

#include "engine/model/formula_service.h"
#include "engine/model/sheet_drawing.h"

namespace xls {

class TTabrix2;
class TSheet;

// The workbook's formula service over a TFormulaHandler that asks the workbook about its
// sheets and tells it when defined names go.
std::unique_ptr<TFormulaService> NewFormulaService(TTabrix2& owner);

// A new, empty drawing for the sheet, over the workbook's drawing group, names and fonts;
// it reports the shapes it reads to the sheet.
std::unique_ptr<TSheetDrawing> NewSheetDrawing(TTabrix2& owner, TSheet& sheet);

}  // namespace xls
