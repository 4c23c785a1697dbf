#pragma once
// What a sheet, its reader and its writer ask of the sheet's drawing: shapes, notes,
// controls and embedded charts. The drawing layer implements it; the workbook makes one
// for each sheet it builds.
#include <cstdint>
#include <string>
#include <vector>

namespace xls {

class TXLSStream;
class TShape;
class TEscherDrawing;
class TDrawingObjects;
class TControlObjects;
class TDrwCharts;

class TSheetDrawing {
public:
    virtual ~TSheetDrawing() = default;

    // Empties the drawing and the collections over it.
    virtual void Clear() = 0;
    virtual int ShapeCount() const = 0;
    // True when the drawing holds records to write back.
    virtual bool HasRecords() const = 0;

    // Reads the MSODRAWING whose header was just read and every record that belongs to
    // it; the stream then stands after the last of them.
    virtual void LoadFromStream(TXLSStream& stream, uint16_t length) = 0;
    // Binds a NOTE record to its note shape; one that finds none is kept as read.
    virtual void ReadNote(const uint8_t* data, uint16_t length) = 0;
    // Gives the note shape with that object id its cell, author and options; false when
    // there is none.
    virtual bool SetNoteData(int col, int row, const std::u16string& author, uint16_t objectId,
                             uint16_t options) = 0;
    virtual void SaveToStream(TXLSStream& stream) const = 0;
    // After a read: picture indexes become positions in the workbook's picture list.
    virtual void RemapBlipIds(const std::vector<int>& order) = 0;
    // Before a write: every picture shape has its picture.
    virtual void CheckPictures() = 0;

    // Shapes anchored in the area (columns col1..col2, rows row1..row2) follow the cells.
    virtual void DeleteShapesInArea(int col1, int row1, int col2, int row2) = 0;
    virtual void MoveShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) = 0;
    virtual void CopyShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) = 0;
    virtual void CollectShapesInArea(std::vector<TShape*>& list, int col1, int row1, int col2, int row2) = 0;
    // Copies of shapes of another sheet, moved by the offset of the cells they follow.
    virtual void AddShapeCopies(const std::vector<TShape*>& list, int colDelta, int rowDelta) = 0;

    // The drawing layer's own objects, for callers above the model.
    virtual TEscherDrawing& Escher() = 0;
    virtual TDrawingObjects& DrawingObjects() = 0;
    virtual TControlObjects& ControlsObjects() = 0;
    virtual TDrwCharts& Charts() = 0;
};

}  // namespace xls
