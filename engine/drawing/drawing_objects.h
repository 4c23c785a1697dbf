#pragma once
// The drawing objects of a worksheet: its text boxes, notes, basic shapes, autoshapes and
// pictures, each listed as an item bound to one top-level shape of the sheet's drawing.
// Items keep no copies: every property reads or writes the shape's own data.
#include <cstdint>
#include <string>

#include "engine/drawing/drw_anchor.h"
#include "engine/drawing/drw_collection.h"
#include "engine/drawing/escher_drawing.h"

namespace xls {

enum TBasicShapeType : uint8_t { bstLine, bstArrow, bstEllipse, bstRectangle };

enum TAutoShapeType : uint8_t {
    astSun,
    astMoon,
    astLeftArrow,
    astDownArrow,
    astUpArrow,
    astLeftRightArrow,
    astUpDownArrow,
    astQuadArrow,
    astLeftArrowCallout,
    astRightArrowCallout,
    astUpArrowCallout,
    astDownArrowCallout,
    astLeftRightArrowCallout,
    astUpDownArrowCallout,
    astQuadArrowCallout,
};

// A text box or a note: its own name (the anchor's display name stays empty) and the
// text of its shape's client.
class TCustomDrwText : public TDrwAnchor {
public:
    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    // Empty for a text-box shape that carries no text client.
    std::u16string GetText() const;
    // A text longer than 32767 characters keeps its first 32767.
    void SetText(const std::u16string& text);

private:
    std::string name_;
};

class TDrwText : public TCustomDrwText {};

class TDrwNote : public TCustomDrwText {
public:
    int32_t GetCellCol() const { return Note().CellCol; }
    // A column 0..255 and a row 0..65535: what the NOTE record holds.
    void SetCellCol(int32_t col);
    int32_t GetCellRow() const { return Note().CellRow; }
    void SetCellRow(int32_t row);
    std::u16string GetAuthor() const { return Note().Author; }
    // The NOTE record with the author must fit one record.
    void SetAuthor(const std::u16string& author);

private:
    TShapeOutsideMsoNote& Note() const;
};

class TDrwBasic : public TDrwAnchor {
public:
    TBasicShapeType GetShapeType() const;
    // Sets the shape type and a fresh property table (default line and fill colours).
    void SetShapeType(TBasicShapeType type);
    int32_t GetLineColor() const;
    void SetLineColor(int32_t color);
    int32_t GetFillColor() const;
    void SetFillColor(int32_t color);
};

class TDrwAutoShape : public TDrwAnchor {
public:
    TAutoShapeType GetShapeType() const;
    void SetShapeType(TAutoShapeType type);
    int32_t GetLineColor() const;
    void SetLineColor(int32_t color);
    int32_t GetFillColor() const;
    void SetFillColor(int32_t color);
};

class TDrwPicture : public TDrwAnchor {
public:
    TEscherDrawing* Drawing = nullptr;
    // The picture's 1-based position in the workbook's pictures, 0 for none.
    int32_t GetPictureId() const;
    void SetPictureId(int32_t id);
    std::u16string GetPictureName() const;
    // Selects the picture whose file name (with or without its folder) is the text.
    void SetPictureName(const std::u16string& name);
};

class TDrwTexts : public TDrwCollection<TDrwText> {
public:
    explicit TDrwTexts(TEscherDrawing* drawing) : TDrwCollection(drawing, "Text ") {}

protected:
    void InitItem(TDrwText& item, const std::string& name) override { item.SetName(name); }
    TShape* NewShape(TEscherDrawing& drawing) override { return drawing.AddTextBox(); }
};

class TDrwNotes : public TDrwCollection<TDrwNote> {
public:
    explicit TDrwNotes(TEscherDrawing* drawing) : TDrwCollection(drawing, "Note ") {}

protected:
    void InitItem(TDrwNote& item, const std::string& name) override { item.SetName(name); }
    TShape* NewShape(TEscherDrawing& drawing) override { return drawing.AddNote(); }
};

class TDrwBasics : public TDrwCollection<TDrwBasic> {
public:
    explicit TDrwBasics(TEscherDrawing* drawing) : TDrwCollection(drawing, "Basic ") {}

protected:
    TShape* NewShape(TEscherDrawing& drawing) override { return drawing.AddLine(); }
};

class TDrwAutoShapes : public TDrwCollection<TDrwAutoShape> {
public:
    explicit TDrwAutoShapes(TEscherDrawing* drawing) : TDrwCollection(drawing, "AutoShape ") {}

protected:
    TShape* NewShape(TEscherDrawing& drawing) override { return drawing.AddAutoShape(); }
};

class TDrwPictures : public TDrwCollection<TDrwPicture> {
public:
    explicit TDrwPictures(TEscherDrawing* drawing) : TDrwCollection(drawing, "Picture ") {}

protected:
    void InitItem(TDrwPicture& item, const std::string& name) override {
        item.Name = name;
        item.Drawing = Drawing;
    }
    TShape* NewShape(TEscherDrawing& drawing) override { return drawing.AddPicture(); }
};

class TDrawingObjects {
public:
    explicit TDrawingObjects(TEscherDrawing* drawing)
        : texts_(drawing), notes_(drawing), basics_(drawing), autoShapes_(drawing), pictures_(drawing) {}

    TDrwTexts& Texts() { return texts_; }
    TDrwNotes& Notes() { return notes_; }
    TDrwBasics& Basics() { return basics_; }
    TDrwAutoShapes& AutoShapes() { return autoShapes_; }
    TDrwPictures& Pictures() { return pictures_; }

    // Deletes the listed shapes from the drawing and empties the collections.
    void Clear();
    int Count() const {
        return texts_.Count() + notes_.Count() + basics_.Count() + autoShapes_.Count() + pictures_.Count();
    }
    // Files a top-level shape the drawing read or took: picture frames, text boxes and
    // notes; false for any other shape.
    bool AddFromShape(TShape* shape);
    // Drops the items of a shape the drawing removes.
    void RemoveShape(const TShape* shape) {
        texts_.RemoveShape(shape);
        notes_.RemoveShape(shape);
        basics_.RemoveShape(shape);
        autoShapes_.RemoveShape(shape);
        pictures_.RemoveShape(shape);
    }

private:
    TDrwTexts texts_;
    TDrwNotes notes_;
    TDrwBasics basics_;
    TDrwAutoShapes autoShapes_;
    TDrwPictures pictures_;
};

}  // namespace xls
