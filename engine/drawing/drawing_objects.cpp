#include "engine/drawing/drawing_objects.h"

#include <algorithm>

#include "engine/drawing/escher_group.h"
#include "engine/drawing/mso_picture.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

constexpr size_t kMaxText = 32767;
constexpr size_t kMaxRecordData = 8224;
constexpr size_t kNoteHead = 11;  // row, column, options, object id, length, flags
constexpr uint16_t kFillColor = 0x181;
constexpr uint16_t kLineColor = 0x1C0;
constexpr uint16_t kLineEnd = 0x1D1;
constexpr uint16_t kPictureIndex = 0x104;
constexpr uint16_t kPictureName = 0x105;

TShape& ShapeOf(TShape* shape) {
    if (!shape) throw Exception("Property has no data.");
    return *shape;
}

// The shape type, and the object type of its OBJ data with it.
void SetType(TShape& shape, uint32_t shapeType, uint16_t objType) {
    shape.ShapeType = shapeType;
    if (shape.ObjData.size() >= 6 && GetU16(&shape.ObjData[0]) == 0x0015) SetU16(&shape.ObjData[4], objType);
}

const uint16_t kAutoShapeTypes[] = {183, 184, 66, 67, 68, 69, 70, 76, 77, 78, 79, 80, 81, 82, 83};

// The name after the last folder separator.
std::u16string FilePart(const std::u16string& path) {
    const size_t at = path.find_last_of(u"\\/:");
    return at == std::u16string::npos ? path : path.substr(at + 1);
}

}  // namespace

// ---- texts and notes

std::u16string TCustomDrwText::GetText() const {
    auto* text = dynamic_cast<TShapeOutsideMsoBaseText*>(ShapeOf(Shape).Client.get());
    return text ? text->Text : std::u16string();
}

void TCustomDrwText::SetText(const std::u16string& text) {
    auto* client = dynamic_cast<TShapeOutsideMsoBaseText*>(ShapeOf(Shape).Client.get());
    if (!client) throw Exception("Property has no data.");
    client->SetText(text.substr(0, kMaxText));
}

TShapeOutsideMsoNote& TDrwNote::Note() const {
    auto* note = dynamic_cast<TShapeOutsideMsoNote*>(ShapeOf(Shape).Client.get());
    if (!note) throw Exception("Property has no data.");
    return *note;
}

void TDrwNote::SetCellCol(int32_t col) {
    if (col < 0 || col > 255) throw Exception("Note column out of range");
    Note().CellCol = col;
}

void TDrwNote::SetCellRow(int32_t row) {
    if (row < 0 || row > 65535) throw Exception("Note row out of range");
    Note().CellRow = row;
}

void TDrwNote::SetAuthor(const std::u16string& author) {
    const bool narrow = std::all_of(author.begin(), author.end(), [](char16_t c) { return c < 0x100; });
    if (kNoteHead + author.size() * (narrow ? 1 : 2) > kMaxRecordData) throw Exception("Note author too long");
    Note().Author = author;
}

// ---- basic shapes and autoshapes

TBasicShapeType TDrwBasic::GetShapeType() const {
    const TShape& shape = ShapeOf(Shape);
    switch (shape.ShapeType) {
        case 1: return bstRectangle;
        case 3: return bstEllipse;
        case 20: return shape.OPT.GetValue(kLineEnd) == 1 ? bstArrow : bstLine;
        default: return bstLine;
    }
}

void TDrwBasic::SetShapeType(TBasicShapeType type) {
    TShape& shape = ShapeOf(Shape);
    if (type == bstRectangle) SetType(shape, 1, 2);
    else if (type == bstEllipse) SetType(shape, 3, 3);
    else SetType(shape, 20, 1);
    shape.OPT.Clear();
    shape.HasOPT = true;
    if (type == bstRectangle || type == bstEllipse) {
        shape.OPT.Add(0x0BF, 0x00080008, false);
        shape.OPT.Add(kFillColor, 0x0800000D, false);
        shape.OPT.Add(0x1BF, 0x00100010, false);
        shape.OPT.Add(kLineColor, 0x08000040, false);
    } else {
        shape.OPT.Add(0x0BF, 0x00080008, false);
        shape.OPT.Add(0x144, 4, false);
        shape.OPT.Add(0x17F, 0x00010000, false);
        shape.OPT.Add(0x1BF, 0x00100000, false);
        shape.OPT.Add(kLineColor, 0x08000040, false);
        shape.OPT.Add(kLineEnd, type == bstArrow ? 1 : 0, false);
        shape.OPT.Add(0x1FF, 0x00100010, false);
    }
    shape.OPT.UpdateCount();
}

int32_t TDrwBasic::GetLineColor() const { return ShapeOf(Shape).OPT.GetValue(kLineColor); }
void TDrwBasic::SetLineColor(int32_t color) { ShapeOf(Shape).OPT.SetValue(kLineColor, color); }
int32_t TDrwBasic::GetFillColor() const { return ShapeOf(Shape).OPT.GetValue(kFillColor); }
void TDrwBasic::SetFillColor(int32_t color) { ShapeOf(Shape).OPT.SetValue(kFillColor, color); }

TAutoShapeType TDrwAutoShape::GetShapeType() const {
    const uint32_t type = ShapeOf(Shape).ShapeType;
    for (size_t i = 0; i < std::size(kAutoShapeTypes); ++i)
        if (kAutoShapeTypes[i] == type) return static_cast<TAutoShapeType>(i);
    return astSun;
}

void TDrwAutoShape::SetShapeType(TAutoShapeType type) {
    if (size_t(type) >= std::size(kAutoShapeTypes)) throw Exception("Invalid autoshape type");
    ShapeOf(Shape).ShapeType = kAutoShapeTypes[type];
}

int32_t TDrwAutoShape::GetLineColor() const { return ShapeOf(Shape).OPT.GetValue(kLineColor); }
void TDrwAutoShape::SetLineColor(int32_t color) { ShapeOf(Shape).OPT.SetValue(kLineColor, color); }
int32_t TDrwAutoShape::GetFillColor() const { return ShapeOf(Shape).OPT.GetValue(kFillColor); }
void TDrwAutoShape::SetFillColor(int32_t color) { ShapeOf(Shape).OPT.SetValue(kFillColor, color); }

// ---- pictures

int32_t TDrwPicture::GetPictureId() const { return ShapeOf(Shape).OPT.GetValue(kPictureIndex); }

void TDrwPicture::SetPictureId(int32_t id) {
    TShape& shape = ShapeOf(Shape);
    TMSOPictures* group = Drawing ? Drawing->Group() : nullptr;
    const int count = group ? group->PictureCount() : 0;
    if (count > 0) {
        if (id < 0 || id > count) throw Exception("Picture Id out of range.");
        if (shape.OPT.IndexOf(kPictureName) >= 0)
            shape.OPT.SetString(kPictureName, id == 0 ? u"" : FilePart(group->GetPicture(id - 1)->Filename));
    } else if (id != 0) {
        // No picture to name: the frame would name one the file does not hold.
        throw Exception("Picture Id out of range.");
    }
    if (shape.OPT.IndexOf(kPictureIndex) >= 0) shape.OPT.SetValue(kPictureIndex, id);
}

std::u16string TDrwPicture::GetPictureName() const { return ShapeOf(Shape).OPT.GetString(kPictureName); }

void TDrwPicture::SetPictureName(const std::u16string& name) {
    TMSOPictures* group = Drawing ? Drawing->Group() : nullptr;
    const int count = group ? group->PictureCount() : 0;
    // The whole path first; then the file name alone, which is what the name property holds.
    for (bool filePart : {false, true})
        for (int i = 0; i < count; ++i) {
            const std::u16string& file = group->GetPicture(i)->Filename;
            if (WideSameText(filePart ? FilePart(file) : file, name)) return SetPictureId(i + 1);
        }
    throw Exception("Can not find picture: " + WideToUtf8(name));
}

// ---- the collections

void TDrawingObjects::Clear() {
    texts_.Clear();
    notes_.Clear();
    basics_.Clear();
    autoShapes_.Clear();
    pictures_.Clear();
}

bool TDrawingObjects::AddFromShape(TShape* shape) {
    if (shape->ShapeType == 75) {
        pictures_.AddFromShape(shape);
        return true;
    }
    if (shape->ShapeType != 202) return false;
    if (dynamic_cast<TShapeOutsideMsoNote*>(shape->Client.get())) notes_.AddFromShape(shape);
    else texts_.AddFromShape(shape);
    return true;
}

}  // namespace xls
