#include "engine/drawing/sheet_drawing_parts.h"

namespace xls {

TSheetDrawingParts::TSheetDrawingParts(TMSOPictures* group, TInternalNames* names, TXFonts* fonts,
                                       TFormulaHandler* formulas)
    : drawing_(group, names, fonts) {
    charts_.FormulaHandler = formulas;
    drawing_.OnShapeAdded = [this](TEscherDrawing* drawing, TShape* shape) {
        // A chart shape anchored to cells gets its object model.
        if (shape->ShapeType == 201 && shape->AnchorKind == TShape::TAnchorKind::Client) charts_.AddFromShape(shape);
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
