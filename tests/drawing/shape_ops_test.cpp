// New shapes of a sheet's drawing, shapes that follow copied and moved cells, and the
// anchor of the drawing-object items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/test_common.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/controls.h"
#include "engine/drawing/drw_anchor.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/fonts.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

using testcommon::MessageOf;
using Bytes = std::vector<uint8_t>;

// A form control's client: it writes its own OBJ record and can not be copied.
class TTestControl : public TShapeOutsideMso {
public:
    explicit TTestControl(uint16_t objId) : TShapeOutsideMso(objId) { OwnsObjData = true; }
    void Write(TDrawingRecordWriter& writer) const override {
        Bytes obj;
        for (int v : {0x15, 18, 18, int(ObjId), 0x6011}) PutU16(obj, uint16_t(v));
        obj.resize(obj.size() + 12 + 4, 0);
        writer.Record(0x005D, obj);
    }
};

// A button's client: its OBJ record, then its text.
class TTestButton : public TShapeOutsideMsoBaseText {
public:
    explicit TTestButton(uint16_t objId) : TShapeOutsideMsoBaseText(objId) { OwnsObjData = true; }
    void Write(TDrawingRecordWriter& writer) const override {
        Bytes obj;
        for (int v : {0x15, 18, 7, int(ObjId), 0x6011}) PutU16(obj, uint16_t(v));
        obj.resize(obj.size() + 12 + 4, 0);
        writer.Record(0x005D, obj);
        TShapeOutsideMsoBaseText::Write(writer);
    }
};

Bytes CommonObjectData(uint16_t type, uint16_t id) {
    Bytes obj;
    for (int v : {0x15, 18, int(type), int(id), 0}) PutU16(obj, uint16_t(v));
    obj.resize(obj.size() + 12 + 4, 0);
    return obj;
}

std::vector<uint16_t> PropertyIds(const TShape& shape) {
    std::vector<uint16_t> ids;
    for (int i = 0; i < shape.OPT.Count(); ++i) ids.push_back(shape.OPT.GetId(i));
    return ids;
}

std::vector<int> AnchorOf(const TShape& shape) {
    const TMSOClientAnchor& a = shape.Anchor;
    return {a.Col1, a.Row1, a.Col2, a.Row2};
}

// The OBJ sub-records as (type, length) pairs.
std::vector<std::pair<int, int>> SubRecords(const TShape& shape) {
    std::vector<std::pair<int, int>> out;
    for (size_t at = 0; at + 4 <= shape.ObjData.size();) {
        const int type = GetU16(&shape.ObjData[at]), length = GetU16(&shape.ObjData[at + 2]);
        out.emplace_back(type, length);
        at += 4 + size_t(length);
    }
    return out;
}

struct TSheetFixture {
    TEscherGroup group;
    TXFonts fonts;
    TEscherDrawing drawing{&group, nullptr, &fonts};
};

TEST(ShapeFactories, EachFactoryMakesItsShape) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    struct TCase {
        const char* Name;
        TShapeClientAnchor* Shape;
        uint32_t Type;
        std::vector<int> Anchor;
        std::vector<uint16_t> Props;
        int ObjectType;  // -1: the client writes the OBJ record
        std::vector<std::pair<int, int>> Sub;
    };
    std::vector<TCase> cases = {
        {"text box", d.AddTextBox(), 202, {1, 1, 3, 5}, {0x80, 0x8B, 0xBF, 0x181, 0x1C0}, 6, {{0x15, 18}, {0, 0}}},
        {"line", d.AddLine(), 20, {1, 1, 3, 5}, {0xBF, 0x144, 0x17F, 0x1BF, 0x1C0, 0x1FF}, 1, {{0x15, 18}, {0, 0}}},
        {"list box", d.AddListBox(std::make_unique<TTestControl>(d.NextObjId())), 201, {3, 1, 5, 5},
         {0x7F, 0xBF, 0x1C0, 0x1FF}, -1, {}},
        {"combo box", d.AddComboBox(std::make_unique<TTestControl>(d.NextObjId())), 201, {3, 1, 5, 2},
         {0x7F, 0xBF, 0x1C0, 0x1FF}, -1, {}},
        {"button", d.AddButton(std::make_unique<TTestButton>(d.NextObjId())), 201, {3, 1, 4, 2},
         {0x7F, 0x80, 0x85, 0x8B, 0xBF, 0x181, 0x183, 0x1BF, 0x1C0, 0x3BF}, -1, {}},
        {"note", d.AddNote(), 202, {1, 1, 3, 5},
         {0x80, 0x8B, 0xBF, 0x158, 0x181, 0x183, 0x1BF, 0x201, 0x23F, 0x3BF}, 25, {{0x15, 18}, {0x0D, 22}, {0, 0}}},
        {"autoshape", d.AddAutoShape(), 183, {1, 1, 2, 5}, {0xBF, 0x181, 0x1C0}, 30, {{0x15, 18}, {0, 0}}},
        {"picture", d.AddPicture(), 75, {1, 1, 3, 7}, {0x104, 0x105}, 8, {{0x15, 18}, {7, 2}, {8, 2}, {0, 0}}},
        {"chart", d.AddChart(), 201, {2, 1, 8, 16}, {0x7F, 0xBF, 0x181, 0x183, 0x1BF, 0x1C0, 0x1FF, 0x23F}, 5,
         {{0x15, 18}, {0, 0}}},
    };
    ASSERT_EQ(d.ShapeCount(), 9);
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(d.Root().GetShape(int(i)), c.Shape);
        EXPECT_EQ(c.Shape->ShapeType, c.Type);
        EXPECT_EQ(c.Shape->Flags, 0x0A00u);
        EXPECT_EQ(c.Shape->AnchorKind, TShape::TAnchorKind::Client);
        EXPECT_EQ(AnchorOf(*c.Shape), c.Anchor);
        EXPECT_EQ(c.Shape->Anchor.Dx1 | c.Shape->Anchor.Dy2 | c.Shape->Anchor.Flags, 0);
        EXPECT_EQ(PropertyIds(*c.Shape), c.Props);
        EXPECT_EQ(c.Shape->OPT.PropCount, c.Props.size());
        EXPECT_EQ(c.Shape->ObjectType(), c.ObjectType);
        EXPECT_EQ(c.Shape->HasObj, c.ObjectType >= 0);
        EXPECT_EQ(SubRecords(*c.Shape), c.Sub);
        if (i > 0) {
            EXPECT_EQ(c.Shape->ShapeId, cases[i - 1].Shape->ShapeId + 1);
        }
    }
    // The first shape of the workbook: drawing 1, patriarch 1024, the text box 1025; its
    // client took object id 1, the file shows 2.
    EXPECT_EQ(d.DgId(), 1);
    EXPECT_EQ(d.Root().ShapeId, 1024u);
    EXPECT_EQ(cases[0].Shape->ShapeId, 1025u);
    EXPECT_EQ(cases[0].Shape->Client->ObjId, 1);
    EXPECT_EQ(cases[0].Shape->ObjectId(), 2);
    auto* button = dynamic_cast<TShapeOutsideMsoBaseText*>(cases[4].Shape->Client.get());
    EXPECT_EQ(button->Text, u"Button");
    EXPECT_EQ(cases[7].Shape->OPT.GetString(0x105), u"[???]");
    EXPECT_TRUE(cases[7].Shape->OPT.Item(0).IsBlip());
    EXPECT_NE(dynamic_cast<TShapeOutsideMsoChart*>(cases[8].Shape->Client.get()), nullptr);

    // Written and read back, the shapes are the same.
    TEscherGroup group2;
    TEscherDrawing back(&group2, nullptr, nullptr);
    // Without its chart (which has no substream of its own yet) the drawing reads back.
    d.DeleteShapeById(cases[8].Shape->ShapeId);
    back.LoadFromRecords(d.SaveToRecords());
    ASSERT_EQ(back.ShapeCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(AnchorOf(*back.Root().GetShape(i)), cases[size_t(i)].Anchor);
        EXPECT_EQ(PropertyIds(*back.Root().GetShape(i)), cases[size_t(i)].Props);
    }
}

TEST(ShapeFactories, NotesShareAnEightPointFont) {
    TSheetFixture f;
    const int before = f.fonts.Count();
    auto* a = dynamic_cast<TShapeOutsideMsoNote*>(f.drawing.AddNote()->Client.get());
    auto* b = dynamic_cast<TShapeOutsideMsoNote*>(f.drawing.AddNote()->Client.get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(f.fonts.Count(), before + 1);
    const int font = GetU16(&a->TXORuns[2]);
    EXPECT_EQ(f.fonts.GetItem(font)->Size20, 160);
    EXPECT_EQ(GetU16(&b->TXORuns[2]), font);
    EXPECT_TRUE(a->HasCell);
    // Its NOTE record names an author of one character at least and ends with the unused byte.
    a->CellRow = 2;
    a->CellCol = 1;
    EXPECT_EQ(a->NoteData(5), (Bytes{2, 0, 1, 0, 0, 0, 5, 0, 1, 0, 0, ' ', 0}));
    a->Author = u"Ann";
    EXPECT_EQ(a->NoteData(5), (Bytes{2, 0, 1, 0, 0, 0, 5, 0, 3, 0, 0, 'A', 'n', 'n', 0}));
}

TEST(ShapeFactories, DeletingTheLastShapeGivesTheDrawingIdBack) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    d.DeleteShapeById(1025);  // an empty drawing: nothing happens
    EXPECT_EQ(d.DgId(), 0);
    EXPECT_TRUE(f.group.DGG.Items.empty());
    TShape* a = d.AddTextBox();
    TShape* b = d.AddLine();
    d.DeleteShapeById(9999);  // no such shape
    EXPECT_EQ(d.ShapeCount(), 2);
    d.DeleteShapeById(a->ShapeId);
    EXPECT_EQ(d.ShapeCount(), 1);
    EXPECT_EQ(d.DgId(), 1);
    d.DeleteShapeById(b->ShapeId);
    EXPECT_EQ(d.ShapeCount(), 0);
    EXPECT_EQ(d.DgId(), 0);
    EXPECT_TRUE(f.group.DGG.Items.empty());
    EXPECT_FALSE(d.HasRecords());
    d.AddAutoShape();
    EXPECT_EQ(d.DgId(), 1);
    EXPECT_EQ(f.group.DGG.Items.size(), 1u);
}

TEST(ShapeAreas, CopiesWithinADrawingFollowTheCellsWithNewIds) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    TShape* box = d.AddTextBox();  // (1, 1)-(3, 5)
    static_cast<TShapeOutsideMsoBaseText&>(*box->Client).SetText(u"hello");
    d.AddListBox(std::make_unique<TTestControl>(d.NextObjId()));  // (3, 1): a control is not copied
    TShape* line = d.AddLine();
    line->Anchor = {0, 0, 0, 100, 0, 3, 0, 65534, 0};  // far down: its copy would leave the sheet
    // A list box read from a file (its OBJ data kept raw) is not copied either.
    TShape* rawList = d.AddAutoShape();
    rawList->ObjData = CommonObjectData(18, 77);
    d.CopyShapesInArea(0, 0, 3, 2, 5, 10);
    d.DeleteShapeById(rawList->ShapeId);
    ASSERT_EQ(d.ShapeCount(), 4);
    TShape* copy = d.Root().GetShape(3);
    EXPECT_EQ(AnchorOf(*copy), (std::vector<int>{6, 11, 8, 15}));
    EXPECT_EQ(AnchorOf(*box), (std::vector<int>{1, 1, 3, 5}));
    EXPECT_GT(copy->ShapeId, line->ShapeId);
    EXPECT_NE(copy->ObjectId(), box->ObjectId());
    EXPECT_EQ(copy->Client->ObjId, copy->ObjectId());
    EXPECT_EQ(static_cast<TShapeOutsideMsoBaseText&>(*copy->Client).Text, u"hello");

    // A copy reaching past the last row is cut there; one whose cell leaves the sheet is not made.
    d.CopyShapesInArea(0, 100, 0, 100, 0, 65530);
    ASSERT_EQ(d.ShapeCount(), 5);
    EXPECT_EQ(AnchorOf(*d.Root().GetShape(4)), (std::vector<int>{0, 65530, 3, 65535}));
    EXPECT_EQ(d.Root().GetShape(4)->Anchor.Dy2, 255);
    d.CopyShapesInArea(0, 50, 0, 100, 0, 65500);
    EXPECT_EQ(d.ShapeCount(), 5);
    d.CopyShapesInArea(0, 0, 3, 2, 254, 0);  // the box at column 255, cut; the control not copied
    ASSERT_EQ(d.ShapeCount(), 6);
    EXPECT_EQ(AnchorOf(*d.Root().GetShape(5)), (std::vector<int>{255, 1, 255, 5}));
    EXPECT_EQ(d.Root().GetShape(5)->Anchor.Dx2, 1023);

    // The drawing group counts the copies: the saved group gives the highest id.
    Bytes dgg = f.group.SaveToBuffer();
    EXPECT_EQ(GetU32(&dgg[16]), d.Root().GetShape(5)->ShapeId + 1);  // spidMax
    EXPECT_EQ(GetU32(&dgg[24]), d.Root().GetShape(5)->ShapeId + 1 - 1024);  // ids used in the cluster
}

TEST(ShapeAreas, CopiesIntoAnotherDrawingFollowTheCellOffsetAndAreFiled) {
    TSheetFixture f;
    TEscherDrawing dest(&f.group, nullptr, &f.fonts);
    std::vector<TShape*> filed;
    dest.OnShapeAdded = [&filed](TEscherDrawing*, TShape* shape) { filed.push_back(shape); };
    TShape* box = f.drawing.AddTextBox();
    TShape* note = f.drawing.AddNote();
    auto* noteClient = static_cast<TShapeOutsideMsoNote*>(note->Client.get());
    noteClient->CellCol = 0;
    noteClient->CellRow = 3;
    noteClient->Author = u"ann";
    note->Anchor = {0, 1, 0, 2, 0, 3, 0, 6, 0};
    f.drawing.AddChart();  // (2, 1)
    std::vector<TShape*> list;
    f.drawing.CollectShapesInArea(list, 0, 0, 2, 3);
    ASSERT_EQ(list.size(), 3u);

    dest.AddShapeCopies(list, 0, 0);
    ASSERT_EQ(dest.ShapeCount(), 3);
    EXPECT_EQ(filed.size(), 3u);
    EXPECT_EQ(dest.DgId(), 2);
    EXPECT_EQ(AnchorOf(*dest.Root().GetShape(0)), AnchorOf(*box));
    EXPECT_EQ(dest.Root().GetShape(0)->ShapeId, 2049u);

    dest.AddShapeCopies(list, 2, 10);
    ASSERT_EQ(dest.ShapeCount(), 6);
    EXPECT_EQ(AnchorOf(*dest.Root().GetShape(3)), (std::vector<int>{3, 11, 5, 15}));
    EXPECT_EQ(AnchorOf(*dest.Root().GetShape(5)), (std::vector<int>{4, 11, 10, 26}));
    TShape* noteCopy = dest.Root().GetShape(4);
    auto* copied = dynamic_cast<TShapeOutsideMsoNote*>(noteCopy->Client.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->CellCol, 2);
    EXPECT_EQ(copied->CellRow, 13);
    EXPECT_EQ(copied->Author, u"ann");
    EXPECT_EQ(AnchorOf(*noteCopy), (std::vector<int>{3, 12, 5, 16}));
    // Object ids are unique within the destination.
    std::vector<int> ids;
    for (int i = 0; i < dest.ShapeCount(); ++i) ids.push_back(dest.Root().GetShape(i)->ObjectId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

// The records a shape's client writes after its OBJ data.
std::vector<TRecordBlock> ClientRecords(const TShape& shape) {
    TDrawingRecordWriter writer;
    shape.Client->Write(writer);
    return writer.Finish();
}

// Copies of controls keep their sub-records, their links following the copy as formulas
// do; a button keeps its macro; a chart copies its whole substream and its own drawing.
TEST(ShapeAreas, ControlsAndChartsAreCopiedWithWhatTheyHold) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    TShape* list = d.AddListBox(std::make_unique<TShapeControlListBox>(d.NextObjId()));  // (3, 1)
    auto& listClient = static_cast<TShapeControlListBox&>(*list->Client);
    // The linked cell C5 (row and column relative), the source area A$1:A$5 (columns relative).
    listClient.LinkFormula = {0x24, 4, 0, 2, 0xC0};
    listClient.ListFormula = {0x25, 0, 0, 4, 0, 0, 0x40, 0, 0x40};
    TShape* button = d.AddButton(std::make_unique<TShapeControlButton>(d.NextObjId(), &d));  // (3, 1)
    auto& buttonClient = static_cast<TShapeControlButton&>(*button->Client);
    buttonClient.Macro = {7, 0, 0, 0, 0, 0, 0x39, 2, 0, 1, 0, 0, 0, 0};
    TShape* chart = d.AddChart();  // (2, 1)
    auto& chartClient = static_cast<TShapeOutsideMsoChart&>(*chart->Client);
    chartClient.NewChartDrawing().AddTextBox();
    const int textIds = 1;

    d.CopyShapesInArea(0, 0, 5, 2, 1, 10);  // one column right, ten rows down
    ASSERT_EQ(d.ShapeCount(), 6);
    TShape* listCopy = d.Root().GetShape(3);
    TShape* buttonCopy = d.Root().GetShape(4);
    TShape* chartCopy = d.Root().GetShape(5);
    EXPECT_EQ(AnchorOf(*listCopy), (std::vector<int>{4, 11, 6, 15}));
    EXPECT_EQ(AnchorOf(*chartCopy), (std::vector<int>{3, 11, 9, 26}));
    auto& listCopied = static_cast<TShapeControlListBox&>(*listCopy->Client);
    int col = 0, row = 0, col2 = 0, row2 = 0;
    EXPECT_EQ(listCopied.LinkFormula, (Bytes{0x24, 14, 0, 3, 0xC0}));
    EXPECT_EQ(listCopied.ListFormula, (Bytes{0x25, 0, 0, 4, 0, 1, 0x40, 1, 0x40}));
    listClient.GetLinkCell(col, row);
    EXPECT_EQ(row, 4);
    listClient.GetSourceArea(col, row, col2, row2);
    EXPECT_EQ(row2, 4);
    EXPECT_NE(listCopy->ObjectId(), list->ObjectId());
    EXPECT_EQ(listCopied.ScrollData, listClient.ScrollData);
    auto& buttonCopied = static_cast<TShapeControlButton&>(*buttonCopy->Client);
    EXPECT_EQ(buttonCopied.Macro, buttonClient.Macro);
    EXPECT_EQ(buttonCopied.Text, u"Button");
    EXPECT_NE(buttonCopy->ObjectId(), button->ObjectId());
    // The chart's substream is written as the original's; its drawing has ids of its own.
    auto& chartCopied = static_cast<TShapeOutsideMsoChart&>(*chartCopy->Client);
    std::vector<TRecordBlock> a, b;
    chartClient.Records.WriteRecords(a);
    chartCopied.Records.WriteRecords(b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Id, b[i].Id) << i;
        if (a[i].Id != 0x00EC && a[i].Id != 0x005D) {
            EXPECT_EQ(a[i].Data, b[i].Data) << i;
        }
    }
    ASSERT_NE(chartCopied.Drawing, nullptr);
    ASSERT_EQ(chartCopied.Drawing->ShapeCount(), textIds);
    EXPECT_NE(chartCopied.Drawing->DgId(), chartClient.Drawing->DgId());
    EXPECT_NE(chartCopied.Drawing->Root().GetShape(0)->ShapeId, chartClient.Drawing->Root().GetShape(0)->ShapeId);
    EXPECT_NE(chartCopy->ObjectId(), chart->ObjectId());
    EXPECT_EQ(ClientRecords(*listCopy).size(), 1u);

    // A relative link pushed off the sheet becomes a reference error.
    d.CopyShapesInArea(3, 1, 3, 1, 3, 65535);
    EXPECT_EQ(static_cast<TShapeControlListBox&>(*d.Root().GetShape(6)->Client).LinkFormula[0], 0x2A);

    // Nothing is copied when one shape of the area can not be: a list box whose link as
    // read is damaged stops the copy before the text box before it is added.
    TSheetFixture g;
    g.drawing.AddTextBox();
    TShape* damaged = g.drawing.AddListBox(std::make_unique<TShapeControlListBox>(g.drawing.NextObjId()));
    static_cast<TShapeControlListBox&>(*damaged->Client).LinkFormulaData = {3, 0, 0, 0, 0, 0, 0x24, 1, 0};
    const uint32_t next = g.drawing.GetCurrentShapeId();
    EXPECT_EQ(MessageOf([&] { g.drawing.CopyShapesInArea(0, 0, 5, 5, 0, 20); }), "Formula tokens are damaged");
    EXPECT_EQ(g.drawing.ShapeCount(), 2);
    EXPECT_EQ(g.drawing.GetCurrentShapeId(), next);
}

TEST(ShapeAreas, RowsMoveShapesBelowThemAndNeverWrap) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    TShape* note = d.AddNote();
    auto* noteClient = static_cast<TShapeOutsideMsoNote*>(note->Client.get());
    noteClient->CellCol = 0;
    noteClient->CellRow = 3;
    note->Anchor = {0, 1, 0, 2, 0, 3, 0, 6, 0};
    // Rows 1 to 2 deleted: the note's cell goes to (0, 1) and its box with it.
    d.MoveShapesInArea(0, 3, 255, 65535, 0, 1);
    EXPECT_EQ(noteClient->CellRow, 1);
    EXPECT_EQ(AnchorOf(*note), (std::vector<int>{0, 1, 2, 5}));

    TShape* low = d.AddTextBox();
    low->Anchor = {0, 2, 0, 4, 0, 4, 0, 8, 0};
    TShape* high = d.AddTextBox();
    high->Anchor = {0, 2, 0, 3, 0, 4, 0, 8, 0};
    d.MoveShapesInArea(0, 4, 255, 65535, 0, 7);  // 3 rows inserted at row 4
    EXPECT_EQ(AnchorOf(*low), (std::vector<int>{2, 7, 4, 11}));
    EXPECT_EQ(AnchorOf(*high), (std::vector<int>{2, 3, 4, 8}));

    // Rows deleted down to the last one: the area below them is empty, nothing moves.
    d.MoveShapesInArea(0, 65536, 255, 65535, 0, 5);
    EXPECT_EQ(AnchorOf(*low), (std::vector<int>{2, 7, 4, 11}));
    EXPECT_EQ(AnchorOf(*high), (std::vector<int>{2, 3, 4, 8}));

    // Rows inserted: a shape reaching past the last row is cut, one pushed off goes.
    low->Anchor = {0, 2, 0, 65530, 0, 4, 0, 65534, 7};
    high->Anchor = {0, 2, 0, 65533, 0, 4, 0, 65535, 0};
    std::vector<TShape*> removed;
    d.OnShapeRemoved = [&removed](TEscherDrawing*, TShape* shape) { removed.push_back(shape); };
    d.MoveShapesInArea(0, 10, 255, 65535, 0, 13);
    EXPECT_EQ(removed, std::vector<TShape*>{high});
    ASSERT_EQ(d.ShapeCount(), 2);
    EXPECT_EQ(AnchorOf(*d.Root().GetShape(1)), (std::vector<int>{2, 65533, 4, 65535}));
    EXPECT_EQ(d.Root().GetShape(1)->Anchor.Dy2, 255);
    // Pushing the rest off empties the drawing, which gives its id back.
    d.MoveShapesInArea(0, 1, 255, 65535, 0, 65536);
    EXPECT_EQ(d.ShapeCount(), 0);
    EXPECT_EQ(d.DgId(), 0);
}

TEST(ShapeAreas, MoveAndCopyRefuseWhatTheyCanNotPlace) {
    TSheetFixture f;
    TEscherDrawing& d = f.drawing;
    d.AddTextBox();
    d.Root().AddShape(std::make_unique<TShapeGroupClientAnchor>(&d));
    d.Root().AddShape(std::make_unique<TShapeChildAnchor>());
    d.AddListBox(std::make_unique<TTestControl>(d.NextObjId()));
    EXPECT_EQ(MessageOf([&] { d.MoveShape(1, 0, 0); }), "Dont know how to Move this shape");
    EXPECT_EQ(MessageOf([&] { d.MoveShape(2, 0, 0); }), "Not implemented: Move shape child anchor");
    EXPECT_EQ(MessageOf([&] { d.MoveShape(0, 0, 65536); }), "Invalid cell 0:65536");
    EXPECT_EQ(MessageOf([&] { d.CopyShape(3, 0, 0); }), "Can not assign this interface");
    EXPECT_EQ(d.ShapeCount(), 4);
    d.MoveShape(0, 7, 9);
    EXPECT_EQ(AnchorOf(*d.Root().GetShape(0)), (std::vector<int>{7, 9, 9, 13}));
    d.CopyShape(0, 0, 0);
    EXPECT_EQ(AnchorOf(*d.Root().GetShape(4)), (std::vector<int>{0, 0, 2, 4}));
    // A group copies its children, each with an id of its own.
    auto* group = static_cast<TShapeGroup*>(d.Root().GetShape(1));
    EXPECT_EQ(MessageOf([&] { d.CopyShape(1, 0, 0); }), "List index out of bounds (0)");
    group->ObjData = CommonObjectData(0, 40);
    group->HasObj = true;
    group->AddShape(std::make_unique<TShapeChildAnchor>());
    d.CopyShape(1, 0, 0);
    auto* groupCopy = static_cast<TShapeGroup*>(d.Root().GetShape(5));
    ASSERT_EQ(groupCopy->Count(), 1);
    EXPECT_NE(groupCopy->GetShape(0)->ShapeId, 0u);
    group->AddShape(std::make_unique<TShapeClientAnchor>());
    EXPECT_EQ(MessageOf([&] { d.CopyShape(1, 0, 0); }), "ClientAnchor in ShapeGroup");
}

TEST(DrawingAnchor, PropertiesWorkOnTheShape) {
    TSheetFixture f;
    TDrwAnchor anchor;
    EXPECT_EQ(MessageOf([&] { anchor.GetCol1(); }), "Property has no data.");
    anchor.SetShape(f.drawing.AddTextBox());
    TShape& s = *anchor.Shape;
    struct TCase {
        void (TDrwAnchor::*Set)(double);
        double (TDrwAnchor::*Get)() const;
        double Value;
        uint16_t TMSOClientAnchor::*Field;
        uint16_t Stored;
        double Back;
    };
    const TCase cases[] = {
        {&TDrwAnchor::SetCol1Offset, &TDrwAnchor::GetCol1Offset, 1.0, &TMSOClientAnchor::Dx1, 1024, 1.0},
        {&TDrwAnchor::SetCol1Offset, &TDrwAnchor::GetCol1Offset, 1.7, &TMSOClientAnchor::Dx1, 1024, 1.0},
        {&TDrwAnchor::SetCol1Offset, &TDrwAnchor::GetCol1Offset, -0.3, &TMSOClientAnchor::Dx1, 0, 0.0},
        {&TDrwAnchor::SetCol2Offset, &TDrwAnchor::GetCol2Offset, 0.5, &TMSOClientAnchor::Dx2, 512, 0.5},
        {&TDrwAnchor::SetRow1Offset, &TDrwAnchor::GetRow1Offset, 0.25, &TMSOClientAnchor::Dy1, 64, 0.25},
        {&TDrwAnchor::SetRow2Offset, &TDrwAnchor::GetRow2Offset, 1.0, &TMSOClientAnchor::Dy2, 256, 1.0},
        {&TDrwAnchor::SetRow2Offset, &TDrwAnchor::GetRow2Offset, 0.5 / 256, &TMSOClientAnchor::Dy2, 0, 0.0},
    };
    for (const TCase& c : cases) {
        (anchor.*c.Set)(c.Value);
        EXPECT_EQ(s.Anchor.*c.Field, c.Stored) << c.Value;
        EXPECT_EQ((anchor.*c.Get)(), c.Back) << c.Value;
    }
    // Not a number is refused and leaves the anchor as it was.
    EXPECT_EQ(MessageOf([&] { anchor.SetCol1Offset(std::nan("")); }), "Anchor offset is not a number");
    EXPECT_EQ(MessageOf([&] { anchor.SetRow2Offset(-std::nan("")); }), "Anchor offset is not a number");
    EXPECT_EQ(s.Anchor.Dx1, 0);
    anchor.SetCol2(70000);
    EXPECT_EQ(anchor.GetCol2(), 4464);
    anchor.SetRow1(7);
    EXPECT_EQ(s.Anchor.Row1, 7);
    anchor.SetFlipHorizontal(true);
    EXPECT_TRUE(anchor.GetFlipHorizontal());
    anchor.SetFlipHorizontal(false);
    EXPECT_EQ(s.Flags, 0x0A00u);
    anchor.SetFlipVertical(true);
    EXPECT_EQ(s.Flags, 0x0A80u);
    anchor.Name = "Text 2";
    EXPECT_EQ(anchor.GetDisplayName(), "Text 2");
}

}  // namespace
}  // namespace xls
