#include "engine/drawing/sheet_drawing_parts.h"

namespace xls {

TSheetDrawingParts::TSheetDrawingParts(TMSOPictures* group, TInternalNames* names, TXFonts* fonts,
                                       TFormulaHandler* formulas)
    : drawing_(group, names, fonts) {
    charts_.FormulaHandler = formulas;
    drawing_.OnShapeAdded = [this](TEscherDrawing* drawing, TShape* shape) {
        // A shape anchored to cells whose client is a chart substream gets its object model,
        // whatever shape type its writer gave it.
        if (shape->AnchorKind == TShape::TAnchorKind::Client) charts_.AddFromShape(shape);
        if (OnShapeAdded) OnShapeAdded(drawing, shape);
    };
}

// The collections go first: their items stand on the drawing's shapes.
void TSheetDrawingParts::Clear() {
    objects_.Clear();
    controls_.Clear();
    charts_.Clear();
    drawing_.Clear();
}

}  // namespace xls
