#pragma once
// A sheet's drawing together with the collections of drawing objects, controls and
// embedded charts over it: what the workbook hands each of its sheets.
#include <memory>

#include "engine/drawing/charts.h"
#include "engine/drawing/controls.h"
#include "engine/drawing/drawing_objects.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/sheet_drawing.h"

namespace xls {

class TSheetDrawingParts final : public TSheetDrawing {
public:
    TSheetDrawingParts(TMSOPictures* group, TInternalNames* names, TXFonts* fonts, TFormulaHandler* formulas = nullptr);

    void Clear() override;
    int ShapeCount() const override { return drawing_.ShapeCount(); }
    bool HasRecords() const override { return drawing_.HasRecords(); }
    void LoadFromStream(TXLSStream& stream, uint16_t length) override { drawing_.LoadFromStream(stream, length); }
    void ReadNote(const uint8_t* data, uint16_t length) override { drawing_.ReadNote(data, length); }
    bool SetNoteData(int col, int row, const std::u16string& author, uint16_t objectId, uint16_t options) override {
        return drawing_.SetNoteData(col, row, author, objectId, options);
    }
    void SaveToStream(TXLSStream& stream) const override { drawing_.SaveToStream(stream); }
    void RemapBlipIds(const std::vector<int>& order) override { drawing_.RemapBlipIds(order); }
    void CheckPictures() override { drawing_.CheckPictures(); }
    void DeleteShapesInArea(int col1, int row1, int col2, int row2) override {
        drawing_.DeleteShapesInArea(col1, row1, col2, row2);
    }
    void MoveShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) override {
        drawing_.MoveShapesInArea(col1, row1, col2, row2, destCol, destRow);
    }
    void CopyShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) override {
        drawing_.CopyShapesInArea(col1, row1, col2, row2, destCol, destRow);
    }
    void CollectShapesInArea(std::vector<TShape*>& list, int col1, int row1, int col2, int row2) override {
        drawing_.CollectShapesInArea(list, col1, row1, col2, row2);
    }
    void AddShapeCopies(const std::vector<TShape*>& list, int colDelta, int rowDelta) override {
        drawing_.AddShapeCopies(list, colDelta, rowDelta);
    }

    TEscherDrawing& Escher() override { return drawing_; }
    TDrawingObjects& DrawingObjects() override { return objects_; }
    TControlObjects& ControlsObjects() override { return controls_; }
    TDrwCharts& Charts() override { return charts_; }

    // Told of every shape the drawing reads, after the charts took theirs.
    TEscherDrawing::TShapeAddedEvent OnShapeAdded;

private:
    // Lists a shape the drawing read or took in its collection.
    void FileShape(TShape& shape);

    TEscherDrawing drawing_;
    TDrawingObjects objects_;
    TControlObjects controls_;
    TDrwCharts charts_;
};

}  // namespace xls
