#include "engine/drawing/drw_collection.h"

namespace xls {

void DeleteTopLevelShape(TEscherDrawing& drawing, const TShape* shape) {
    TShapeGroup& root = drawing.Root();
    for (int i = 0; i < root.Count(); ++i)
        if (root.GetShape(i) == shape) {
            root.Delete(i);
            return;
        }
}

}  // namespace xls
