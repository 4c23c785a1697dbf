// Shapes that follow cells: moved with inserted and deleted rows, copied with copied
// cells. Anchors never wrap: a shape pushed off the sheet is dropped (a move) or not
// copied, and one that would reach past the last row or column is cut there.
#include <algorithm>

#include "engine/drawing/escher_drawing.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

constexpr int kLastCol = 255;
constexpr int kLastRow = 65535;

bool OnSheet(int col, int row) { return col >= 0 && col <= kLastCol && row >= 0 && row <= kLastRow; }

// Only top-level shapes anchored to cells follow them; groups never do.
bool FollowsCells(const TShape& shape) { return dynamic_cast<const TShapeClientAnchor*>(&shape) != nullptr; }

TShapeOutsideMsoNote* NoteOf(const TShape& shape) { return dynamic_cast<TShapeOutsideMsoNote*>(shape.Client.get()); }

// The far corner of an anchor keeps its distance from the near one, cut at the sheet's
// edge (then at the end of the last cell).
void FarCorner(int near, int span, int last, int fullOffset, uint16_t& cell, uint16_t& offset) {
    const int far = near + span;
    if (far > last) {
        cell = uint16_t(last);
        offset = uint16_t(fullOffset);
    } else {
        cell = uint16_t(std::max(far, 0));
    }
}

// Gives the copy of a shape its own object id, in its client and its common object data.
void SetObjectId(TShape& shape, uint16_t objId) {
    if (shape.Client) shape.Client->ObjId = objId;
    if (shape.ObjData.size() >= 8 && GetU16(&shape.ObjData[0]) == 0x0015) SetU16(&shape.ObjData[6], objId);
}

}  // namespace

void TEscherDrawing::ShapePosition(const TShape& shape, int& col, int& row) {
    if (const TShapeOutsideMsoNote* note = NoteOf(shape)) {
        col = note->CellCol;
        row = note->CellRow;
    } else {
        col = shape.Anchor.Col1;
        row = shape.Anchor.Row1;
    }
}

void TEscherDrawing::PlaceShape(TShape& shape, int col, int row) {
    TMSOClientAnchor& a = shape.Anchor;
    const int width = int(a.Col2) - int(a.Col1), height = int(a.Row2) - int(a.Row1);
    a.Col1 = uint16_t(col);
    a.Row1 = uint16_t(row);
    FarCorner(col, width, kLastCol, 1023, a.Col2, a.Dx2);
    FarCorner(row, height, kLastRow, 255, a.Row2, a.Dy2);
    if (TShapeOutsideMsoNote* note = NoteOf(shape)) {
        note->CellCol = col;
        note->CellRow = row;
    }
}

bool TEscherDrawing::CanCopy(const TShape& shape) {
    // Its object data: in the OBJ record, or in the client that writes the record itself.
    const bool objData = shape.HasObj || (shape.Client && shape.Client->OwnsObjData);
    if (!FollowsCells(shape) || !objData || shape.ObjectId() < 0) return false;
    // Charts, buttons, list boxes and combo boxes (object types 5, 7, 18, 20) hold data
    // outside their OBJ record: they are copied with the client that holds it, or not.
    switch (shape.ObjectType()) {
        case 5: case 7: case 18: case 20:
            if (!shape.Client) return false;
            break;
        default:
            break;
    }
    return !shape.Client || shape.Client->CanCopy();
}

void TEscherDrawing::MoveShape(int index, int col, int row) {
    TShape* shape = root_.GetShape(index);
    if (dynamic_cast<TShapeChildAnchor*>(shape)) throw Exception("Not implemented: Move shape child anchor");
    if (!FollowsCells(*shape)) throw Exception("Dont know how to Move this shape");
    if (!OnSheet(col, row)) throw Exception(Format("Invalid cell %d:%d", col, row));
    PlaceShape(*shape, col, row);
}

std::unique_ptr<TShape> TEscherDrawing::NewCopy(const TShape& source, int colDelta, int rowDelta) {
    std::unique_ptr<TShape> copy;
    if (dynamic_cast<const TShapeGroupChildAnchor*>(&source)) copy = std::make_unique<TShapeGroupChildAnchor>(this);
    else if (dynamic_cast<const TShapeGroupClientAnchor*>(&source)) copy = std::make_unique<TShapeGroupClientAnchor>(this);
    else if (dynamic_cast<const TShapeChildAnchor*>(&source)) copy = std::make_unique<TShapeChildAnchor>();
    else if (dynamic_cast<const TShapeClientAnchor*>(&source)) copy = std::make_unique<TShapeClientAnchor>();
    else throw Exception("Dont know how to Copy this shape");
    source.CopyTo(*copy);
    // The copy's object id goes into its common object data, which it must have.
    if (copy->ObjectId() < 0) CheckListIndex(0, 0);
    if (copy->Client) copy->Client->FollowCopy(colDelta, rowDelta);
    return copy;
}

TShape* TEscherDrawing::AppendCopy(std::unique_ptr<TShape> copy) {
    // The new id goes through the drawing group, which recounts the drawing when saved.
    copy->ShapeId = NextShapeId();
    SetObjectId(*copy, NextObjId());
    TShape* added = copy.get();
    root_.AddShape(std::move(copy));
    return added;
}

void TEscherDrawing::CopyShape(int index, int col, int row) {
    const TShape& source = *root_.GetShape(index);
    if (!OnSheet(col, row)) throw Exception(Format("Invalid cell %d:%d", col, row));
    const bool place = dynamic_cast<const TShapeChildAnchor*>(&source) == nullptr && FollowsCells(source);
    int fromCol = col, fromRow = row;
    if (place) ShapePosition(source, fromCol, fromRow);
    std::unique_ptr<TShape> copy = NewCopy(source, col - fromCol, row - fromRow);
    if (place) PlaceShape(*copy, col, row);
    AppendCopy(std::move(copy));
}

void TEscherDrawing::CopyShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) {
    if (col1 > col2 || row1 > row2) return;
    // Every copy is made before any is added: a shape that can not be copied leaves the
    // drawing as it was. Copies added are not visited.
    std::vector<std::unique_ptr<TShape>> copies;
    for (int i = 0; i < ShapeCount(); ++i) {
        const TShape& shape = *root_.GetShape(i);
        if (!FollowsCells(shape)) continue;
        int col, row;
        ShapePosition(shape, col, row);
        if (col < col1 || col > col2 || row < row1 || row > row2) continue;
        const int toCol = col - col1 + destCol, toRow = row - row1 + destRow;
        // Shapes whose cell leaves the sheet stay uncopied, as do shapes with nothing to
        // copy them by.
        if (!CanCopy(shape) || !OnSheet(toCol, toRow)) continue;
        copies.push_back(NewCopy(shape, toCol - col, toRow - row));
        PlaceShape(*copies.back(), toCol, toRow);
    }
    for (auto& copy : copies) AppendCopy(std::move(copy));
}

void TEscherDrawing::CollectShapesInArea(std::vector<TShape*>& list, int col1, int row1, int col2, int row2) {
    for (int i = 0; i < ShapeCount(); ++i) {
        TShape* shape = root_.GetShape(i);
        if (!FollowsCells(*shape)) continue;
        int col, row;
        ShapePosition(*shape, col, row);
        if (col >= col1 && col <= col2 && row >= row1 && row <= row2) list.push_back(shape);
    }
}

void TEscherDrawing::AddShapeCopies(const std::vector<TShape*>& list, int colDelta, int rowDelta) {
    // Every copy is made before any is added, as within a drawing.
    std::vector<std::unique_ptr<TShape>> copies;
    for (const TShape* shape : list) {
        int col, row;
        ShapePosition(*shape, col, row);
        const int toCol = col + colDelta, toRow = row + rowDelta;
        if (!FollowsCells(*shape) || !CanCopy(*shape) || !OnSheet(toCol, toRow)) continue;
        std::unique_ptr<TShape> copy = NewCopy(*shape, colDelta, rowDelta);
        // The copy keeps its place relative to the cells it follows.
        TMSOClientAnchor& a = copy->Anchor;
        const int width = int(a.Col2) - int(a.Col1), height = int(a.Row2) - int(a.Row1);
        const int fromCol = a.Col1 + colDelta, fromRow = a.Row1 + rowDelta;
        if (TShapeOutsideMsoNote* note = NoteOf(*copy)) {
            note->CellCol = toCol;
            note->CellRow = toRow;
        }
        if (OnSheet(fromCol, fromRow)) {
            a.Col1 = uint16_t(fromCol);
            a.Row1 = uint16_t(fromRow);
            FarCorner(fromCol, width, kLastCol, 1023, a.Col2, a.Dx2);
            FarCorner(fromRow, height, kLastRow, 255, a.Row2, a.Dy2);
        } else {
            PlaceShape(*copy, toCol, toRow);
        }
        copies.push_back(std::move(copy));
    }
    for (auto& copy : copies) {
        // An empty drawing takes its drawing id and shape ids first.
        if (ShapeCount() == 0) PrepareNewShape();
        TShape* added = AppendCopy(std::move(copy));
        if (OnShapeAdded) OnShapeAdded(this, added);
    }
}

void TEscherDrawing::MoveShapesInArea(int col1, int row1, int col2, int row2, int destCol, int destRow) {
    if (col1 > col2 || row1 > row2) return;
    std::vector<TShape*> moving;
    CollectShapesInArea(moving, col1, row1, col2, row2);
    bool dropped = false;
    for (TShape* shape : moving) {
        int col, row;
        ShapePosition(*shape, col, row);
        const int toCol = col - col1 + destCol, toRow = row - row1 + destRow;
        if (OnSheet(toCol, toRow)) {
            PlaceShape(*shape, toCol, toRow);
            continue;
        }
        // Pushed off the sheet with the cells it stood on.
        if (OnShapeRemoved) OnShapeRemoved(this, shape);
        for (int i = 0; i < ShapeCount(); ++i)
            if (root_.GetShape(i) == shape) {
                root_.Delete(i);
                break;
            }
        dropped = true;
    }
    if (dropped) ShapesRemoved();
}

void TEscherDrawing::DeleteShapesInArea(int col1, int row1, int col2, int row2) {
    bool dropped = false;
    for (int i = ShapeCount() - 1; i >= 0; --i) {
        TShape* shape = root_.GetShape(i);
        const TShapeOutsideMsoNote* note = FollowsCells(*shape) ? NoteOf(*shape) : nullptr;
        if (!note || note->CellCol < col1 || note->CellCol > col2 || note->CellRow < row1 || note->CellRow > row2)
            continue;
        if (OnShapeRemoved) OnShapeRemoved(this, shape);
        root_.Delete(i);
        dropped = true;
    }
    if (dropped) ShapesRemoved();
}

}  // namespace xls
