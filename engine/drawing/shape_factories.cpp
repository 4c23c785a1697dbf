// New shapes of a sheet's drawing: each factory appends one client-anchored shape with
// the anchor, properties, OBJ data and client object a new object of its kind has.
#include <initializer_list>
#include <utility>

#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/fonts.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"
#include "platform/scope_guard.h"

namespace xls {

namespace {

constexpr uint32_t kNewShapeFlags = 0x0A00;  // has an anchor, has a shape type
constexpr uint16_t kNoteFontSize20 = 160;    // 8 points

struct TProp {
    uint16_t Id;
    int32_t Value;
};

void AddProps(TShape& shape, std::initializer_list<TProp> props) {
    for (const TProp& p : props) shape.OPT.Add(p.Id, p.Value, false);
    shape.OPT.UpdateCount();
}

// The OBJ data of a shape: the common object data, the further sub-records, the end.
void SetObjData(TShape& shape, uint16_t objectType, uint16_t objId, uint16_t options,
                const std::vector<uint8_t>& further = {}) {
    std::vector<uint8_t>& obj = shape.ObjData;
    obj.clear();
    PutU16(obj, 0x0015);
    PutU16(obj, 18);
    PutU16(obj, objectType);
    PutU16(obj, objId);
    PutU16(obj, options);
    obj.resize(obj.size() + 12, 0);
    obj.insert(obj.end(), further.begin(), further.end());
    PutU16(obj, 0);
    PutU16(obj, 0);
    shape.HasObj = true;
}

}  // namespace

TShapeClientAnchor* TEscherDrawing::NewClientShape(uint32_t shapeType, std::unique_ptr<TShapeOutsideMso> client,
                                                   int col1, int row1, int col2, int row2) {
    PrepareNewShape();
    auto shape = std::make_unique<TShapeClientAnchor>();
    shape->ShapeType = shapeType;
    shape->Client = std::move(client);
    shape->ShapeId = NextShapeId();
    shape->Flags = kNewShapeFlags;
    shape->Anchor = TMSOClientAnchor{};
    shape->Anchor.Col1 = uint16_t(col1);
    shape->Anchor.Row1 = uint16_t(row1);
    shape->Anchor.Col2 = uint16_t(col2);
    shape->Anchor.Row2 = uint16_t(row2);
    TShapeClientAnchor* added = shape.get();
    root_.AddShape(std::move(shape));
    return added;
}

TShapeClientAnchor* TEscherDrawing::AddTextBox() {
    auto text = std::make_unique<TShapeOutsideMsoBaseText>(NextObjId());
    text->InitDefaults();
    TShapeClientAnchor* shape = NewClientShape(202, std::move(text), 1, 1, 3, 5);
    AddProps(*shape, {{0x80, int32_t(NewTextId())}, {0x8B, 2}, {0xBF, 0x00080008}, {0x181, 0x08000041},
                      {0x1C0, 0x08000040}});
    SetObjData(*shape, 6, NextObjId(), 0x6011);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddLine() {
    TShapeClientAnchor* shape = NewClientShape(20, nullptr, 1, 1, 3, 5);
    AddProps(*shape, {{0xBF, 0x00080008}, {0x144, 4}, {0x17F, 0x00010000}, {0x1BF, 0x00100000},
                      {0x1C0, 0x08000040}, {0x1FF, 0x00100010}});
    SetObjData(*shape, 1, NextObjId(), 0x6011);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddListBox(std::unique_ptr<TShapeOutsideMso> client) {
    if (!client) throw Exception("A list box needs its control");
    TShapeClientAnchor* shape = NewClientShape(201, std::move(client), 3, 1, 5, 5);
    AddProps(*shape, {{0x7F, 0x01040104}, {0xBF, 0x00080008}, {0x1C0, 0x08000040}, {0x1FF, 0x00100010}});
    // The control writes the OBJ record itself.
    shape->HasObj = false;
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddComboBox(std::unique_ptr<TShapeOutsideMso> client) {
    TShapeClientAnchor* shape = AddListBox(std::move(client));
    shape->Anchor.Row2 = uint16_t(shape->Anchor.Row1 + 1);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddButton(std::unique_ptr<TShapeOutsideMso> client) {
    if (!client) throw Exception("A button needs its control");
    if (auto* text = dynamic_cast<TShapeOutsideMsoBaseText*>(client.get())) {
        text->InitDefaults();
        text->SetText(u"Button");
    }
    TShapeClientAnchor* shape = NewClientShape(201, std::move(client), 3, 1, 4, 2);
    AddProps(*shape, {{0x7F, 0x01040104}, {0x80, int32_t(NewTextId())}, {0x85, 1}, {0x8B, 2}, {0xBF, 0x001A0008},
                      {0x181, 0x08000043}, {0x183, 0x08000043}, {0x1BF, 0x00110011}, {0x1C0, 0x08000040},
                      {0x3BF, 0x00080008}});
    shape->HasObj = false;
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddNote() {
    auto note = std::make_unique<TShapeOutsideMsoNote>(NextObjId());
    note->InitDefaults();
    note->HasCell = true;
    if (fonts_) {
        // Notes show in an 8-point font; notes share one entry of the font table.
        TXFont probe;
        probe.Size20 = kNoteFontSize20;
        TXFont* font = fonts_->FindOrAdd(probe);
        font->AddRef();
        SetU16(&note->TXORuns[2], uint16_t(font->Index));
    }
    TShapeClientAnchor* shape = NewClientShape(202, std::move(note), 1, 1, 3, 5);
    AddProps(*shape, {{0x80, int32_t(NewTextId())}, {0x8B, 2}, {0xBF, 0x00080008}, {0x158, 0}, {0x181, 0x08000050},
                      {0x183, 0x08000050}, {0x1BF, 0x00100010}, {0x201, 0}, {0x23F, 0x00030003},
                      {0x3BF, 0x00020002}});
    // The note data as the spreadsheet writes it: a GUID, the shared-note flag and four
    // unused bytes; readers take a note without them for a damaged object.
    std::vector<uint8_t> nts;
    PutU16(nts, 0x000D);
    PutU16(nts, 22);
    const uint32_t seed = NewTextId() ^ (shape->ShapeId << 16);
    for (int i = 0; i < 16; ++i) PutU8(nts, uint8_t((seed >> (8 * (i % 4))) + 37 * i));
    nts.resize(nts.size() + 6, 0);
    SetObjData(*shape, 25, NextObjId(), 0x4011, nts);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddAutoShape() {
    TShapeClientAnchor* shape = NewClientShape(183, nullptr, 1, 1, 2, 5);
    AddProps(*shape, {{0xBF, 0x00080008}, {0x181, 0x08000041}, {0x1C0, 0x08000040}});
    SetObjData(*shape, 30, NextObjId(), 0x6011);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddPicture() {
    TShapeClientAnchor* shape = NewClientShape(75, nullptr, 1, 1, 3, 7);
    shape->OPT.Add(0x104, 0, true);
    shape->OPT.AddString(0x105, u"[???]");
    shape->OPT.UpdateCount();
    std::vector<uint8_t> further;
    PutU16(further, 0x0007);
    PutU16(further, 2);
    PutU16(further, 0xFFFF);
    PutU16(further, 0x0008);
    PutU16(further, 2);
    PutU16(further, 0x0000);
    SetObjData(*shape, 8, NextObjId(), 0x6011, further);
    return shape;
}

TShapeClientAnchor* TEscherDrawing::AddChart() {
    auto chart = std::make_unique<TShapeOutsideMsoChart>(NextObjId(), group_, fonts_);
    // A whole default chart, so that the OBJ record is followed by its substream.
    chart->Records.AddDefaultRecords(0);
    TShapeClientAnchor* shape = NewClientShape(201, std::move(chart), 2, 1, 8, 16);
    AddProps(*shape, {{0x7F, 0x01040104}, {0xBF, 0x00080008}, {0x181, 0x0800004E}, {0x183, 0x0800004D},
                      {0x1BF, 0x00100010}, {0x1C0, 0x0800004D}, {0x1FF, 0x00100010}, {0x23F, 0x00020000}});
    SetObjData(*shape, 5, NextObjId(), 0x6011);
    if (OnChartMade) {
        ScopeFail drop([&] { DeleteShapeById(shape->ShapeId); });
        OnChartMade(static_cast<TShapeOutsideMsoChart&>(*shape->Client));
    }
    return shape;
}

void TEscherDrawing::DeleteShapeById(uint32_t shapeId) {
    // An empty drawing has nothing to remove and no id to give back.
    if (ShapeCount() == 0) return;
    root_.DeleteById(shapeId);
    ShapesRemoved();
}

void TEscherDrawing::ShapesRemoved() {
    changed_ = true;
    if (ShapeCount() > 0) {
        if (group_ && dgId_) group_->DrawingChanged(dgId_);
        return;
    }
    // Emptied: what stood with the shapes goes with them, and the drawing id goes back.
    headRecords_.Clear();
    solverRecords_.Clear();
    read_ = false;
    if (group_ && dgId_) {
        const uint16_t id = dgId_;
        dgId_ = 0;
        group_->DeleteDrawing(id);
    }
}

}  // namespace xls
