#include "engine/drawing/sheet_drawing_parts.h"

namespace xls {

TSheetDrawingParts::TSheetDrawingParts(TMSOPictures* group, TInternalNames* names, TXFonts* fonts)
    : drawing_(group, names, fonts) {}

// The collections go first: their items stand on the drawing's shapes.
void TSheetDrawingParts::Clear() {
    objects_.Clear();
    controls_.Clear();
    drawing_.Clear();
}

}  // namespace xls
