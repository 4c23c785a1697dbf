#include "engine/drawing/sheet_drawing_parts.h"

namespace xls {

TSheetDrawingParts::TSheetDrawingParts(TMSOPictures* group, TInternalNames* names, TXFonts* fonts,
                                       TFormulaHandler* formulas)
    : drawing_(group, names, fonts), objects_(&drawing_), controls_(&drawing_) {
    charts_.Drawing = &drawing_;
    charts_.FormulaHandler = formulas;
    drawing_.OnChartMade = [this](TShapeOutsideMsoChart& chart) { charts_.NameOwnSheet(chart); };
    drawing_.OnShapeAdded = [this](TEscherDrawing* drawing, TShape* shape) {
        FileShape(*shape);
        if (OnShapeAdded) OnShapeAdded(drawing, shape);
    };
    drawing_.OnShapeRemoved = [this](TEscherDrawing*, TShape* shape) {
        objects_.RemoveShape(shape);
        controls_.RemoveShape(shape);
        charts_.RemoveShape(shape);
    };
}

void TSheetDrawingParts::FileShape(TShape& shape) {
    // Only top-level shapes anchored to cells are listed: the collections' items stand
    // on them and delete them from the top level.
    if (shape.AnchorKind != TShape::TAnchorKind::Client) return;
    const int count = drawing_.ShapeCount();
    const bool listed = dynamic_cast<TShapeClientAnchor*>(&shape) && count > 0 &&
                        drawing_.Root().GetShape(count - 1) == &shape;
    // A shape whose client is a chart substream gets its object model, whatever shape type
    // its writer gave it.
    if (dynamic_cast<TShapeOutsideMsoChart*>(shape.Client.get())) {
        charts_.AddFromShape(&shape);
        return;
    }
    if (!listed) return;
    if (shape.ShapeType == 201) controls_.AddFromShape(&shape);
    else objects_.AddFromShape(&shape);
}

// The collections go first: their items stand on the drawing's shapes.
void TSheetDrawingParts::Clear() {
    objects_.Clear();
    controls_.Clear();
    charts_.Clear();
    drawing_.Clear();
}

}  // namespace xls
