#pragma once
// Form controls of a worksheet: list boxes, combo boxes and buttons. Each is a host-control
// shape whose client object holds the control's OBJ record: the linked cell and the
// source area of a list (raw cell and area reference tokens), the scroll-bar and selection
// data, and the macro a control runs (a name token naming a defined name by its index).
// The sheet's collections list the controls with their published properties.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/drawing/drw_anchor.h"
#include "engine/drawing/drw_collection.h"
#include "engine/drawing/shapes.h"

namespace xls {

class TEscherDrawing;

// One sub-record of an OBJ record: its type and data.
struct TObjSubRecord {
    uint16_t Type = 0;
    uint16_t Length = 0;  // as announced (the list data's need not be its size)
    std::vector<uint8_t> Data;
};

// Splits an OBJ record's data into its sub-records. The list-data sub-record (0x0013) runs
// to the record's last two bytes whatever length it announces, and ends the walk.
std::vector<TObjSubRecord> SplitObjRecords(const std::vector<uint8_t>& obj);

// How the 1-based indexes of defined names change: old index -> new one, 0 for a name
// that is gone.
using TMacroNameRemap = std::function<int(int oldIndex)>;

class TShapeControl : public TShapeOutsideMso {
public:
    using TShapeOutsideMso::TShapeOutsideMso;
};

class TShapeControlListBox : public TShapeControl {
public:
    explicit TShapeControlListBox(uint16_t objId);

    bool Combo = false;
    std::vector<uint8_t> ScrollData;       // 20 bytes
    std::vector<uint8_t> LinkFormula;      // tokens of the linked cell
    std::vector<uint8_t> LinkFormulaData;  // the linked-cell sub-record as read
    uint16_t ListFormulaSize = 16;
    std::vector<uint8_t> ListFormulaReserved;  // 4 bytes
    std::vector<uint8_t> ListTail;         // 7 bytes: reserved, lines, selected, flags
    std::vector<uint8_t> ListData;         // the list-data sub-record as read
    uint16_t ListDataLength = 0x1FDE;      // the length it announced
    std::vector<uint8_t> ListFormula;      // tokens of the source area
    std::vector<uint8_t> Selections;
    std::vector<uint8_t> Macro;
    // The OBJ record is composed from the fields; clear: the data read are written back.
    bool Modified = true;

    int ObjType() const override { return Combo ? 20 : 18; }
    // Takes the OBJ sub-records read from the file.
    void ReadObjRecords(const std::vector<TObjSubRecord>& records);
    // Writes the OBJ record.
    void Write(TDrawingRecordWriter& writer) const override;

    bool CanCopy() const override { return true; }
    std::unique_ptr<TShapeOutsideMso> Copy() const override;
    // The linked cell and the source area follow the copy, as read and as composed.
    void FollowCopy(int colDelta, int rowDelta) override;

    void GetLinkCell(int& col, int& row) const;
    void SetLinkCell(int col, int row);
    void GetSourceArea(int& col1, int& row1, int& col2, int& row2) const;
    void SetSourceArea(int col1, int row1, int col2, int row2);
    void OffsetMacroName(const TMacroNameRemap& remap);

private:
    // A linked cell or source area read from the file that is not a plain cell or area
    // reference leaves its formula empty: the record is then never composed, so no
    // default stands in for what the file holds.
    void CheckComposable() const;
};

class TShapeControlComboBox : public TShapeControlListBox {
public:
    explicit TShapeControlComboBox(uint16_t objId);
    std::unique_ptr<TShapeOutsideMso> Copy() const override;
};

class TShapeControlButton : public TShapeOutsideMsoBaseText {
public:
    TShapeControlButton(uint16_t objId, TEscherDrawing* drawing);

    TEscherDrawing* Drawing;
    std::vector<uint8_t> Macro;
    // Sub-records other than the common data, the macro and the end, kept as read.
    std::vector<TObjSubRecord> OtherRecords;
    // False for a button read without a text: it is written without one too.
    bool HasText = true;

    int ObjType() const override { return 7; }
    bool IsText() const override { return HasText; }
    void ReadObjRecords(const std::vector<TObjSubRecord>& records);
    // Writes the OBJ record, then the text records.
    void Write(TDrawingRecordWriter& writer) const override;
    std::unique_ptr<TShapeOutsideMso> Copy() const override;

    // The macro's defined name; empty when there is none or the index names none.
    std::u16string GetMacroName() const;
    void SetMacroName(const std::u16string& name);
    void OffsetMacroName(const TMacroNameRemap& remap);
};

// The items of the control collections.
class TControlListBox : public TDrwAnchor {
public:
    std::string GetDestCell() const;
    void SetDestCell(const std::string& text);
    std::string GetSourceArea() const;
    void SetSourceArea(const std::string& text);

protected:
    TShapeControlListBox& Control() const;
};

class TControlComboBox : public TControlListBox {};

class TControlButton : public TDrwAnchor {
public:
    std::u16string GetMacroName() const { return Control().GetMacroName(); }
    void SetMacroName(const std::u16string& name) { Control().SetMacroName(name); }
    std::u16string GetText() const { return Control().Text; }
    void SetText(const std::u16string& text) { Control().SetText(text); }

private:
    TShapeControlButton& Control() const;
};

class TControlListBoxes : public TDrwCollection<TControlListBox> {
public:
    explicit TControlListBoxes(TEscherDrawing* drawing) : TDrwCollection(drawing, "ListBox ") {}

protected:
    TShape* NewShape(TEscherDrawing& drawing) override {
        return drawing.AddListBox(std::make_unique<TShapeControlListBox>(drawing.NextObjId()));
    }
};

class TControlComboBoxes : public TDrwCollection<TControlComboBox> {
public:
    explicit TControlComboBoxes(TEscherDrawing* drawing) : TDrwCollection(drawing, "ComboBox ") {}

protected:
    TShape* NewShape(TEscherDrawing& drawing) override {
        return drawing.AddComboBox(std::make_unique<TShapeControlComboBox>(drawing.NextObjId()));
    }
};

class TControlButtons : public TDrwCollection<TControlButton> {
public:
    explicit TControlButtons(TEscherDrawing* drawing) : TDrwCollection(drawing, "Button ") {}

protected:
    TShape* NewShape(TEscherDrawing& drawing) override {
        return drawing.AddButton(std::make_unique<TShapeControlButton>(drawing.NextObjId(), &drawing));
    }
};

class TControlObjects {
public:
    explicit TControlObjects(TEscherDrawing* drawing)
        : drawing_(drawing), listBoxes_(drawing), comboBoxes_(drawing), buttons_(drawing) {}

    TControlListBoxes& ListBoxes() { return listBoxes_; }
    TControlComboBoxes& ComboBoxes() { return comboBoxes_; }
    TControlButtons& Buttons() { return buttons_; }

    // Deletes the controls' shapes from the drawing and empties the collections.
    void Clear();
    int Count() const { return listBoxes_.Count() + comboBoxes_.Count() + buttons_.Count(); }
    // Files a top-level control shape by its client; false when it is no control.
    bool AddFromShape(TShape* shape);
    void RemoveShape(const TShape* shape) {
        listBoxes_.RemoveShape(shape);
        comboBoxes_.RemoveShape(shape);
        buttons_.RemoveShape(shape);
    }
    // After the defined names changed: the controls' macros follow their names.
    void OffsetMacroNames(const TMacroNameRemap& remap);

private:
    TEscherDrawing* drawing_;
    TControlListBoxes listBoxes_;
    TControlComboBoxes comboBoxes_;
    TControlButtons buttons_;
};

}  // namespace xls
