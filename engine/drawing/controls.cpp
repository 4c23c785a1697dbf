/*
 * Turns the OBJ record of a form control into sub-records, reads them into list-box, combo-box and
 * button client objects, and writes them back. A list box writes its sub-records unchanged until a
 * setter changes its linked cell or source area; after that the record is rebuilt from the fields.
 * Copying moves the references by the copy's offset, and renaming defined names moves the macro's
 * name index. The collection items turn the raw tokens into A1-style reference strings and back.
 */
#include "engine/drawing/controls.h"

#include <algorithm>

#include "engine/biff/cell_ref.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/formula/internal_names.h"
#include "engine/formula/token_walkers.h"
#include "platform/byte_reader.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

// The sub-record type ids that the readers switch on and the writers emit.
constexpr uint16_t kFtEnd = 0x0000;
constexpr uint16_t kFtMacro = 0x0004;
constexpr uint16_t kFtScroll = 0x000C;
constexpr uint16_t kFtLink = 0x000E;
constexpr uint16_t kFtList = 0x0013;
constexpr uint16_t kFtCommon = 0x0015;
// The length the list-data sub-record announces when it is composed; readers take the
// sub-record up to the record's end whatever it says.
constexpr uint16_t kListLength = 0x1FDE;
// Token ids written into and checked in the control formulas; kPtgRefErr3d takes the place of a
// name token whose name is gone.
constexpr uint8_t kPtgRef = 0x24;
constexpr uint8_t kPtgArea = 0x25;
constexpr uint8_t kPtgNameX = 0x39;
constexpr uint8_t kPtgRefErr3d = 0x3C;
// Macro data: token size, 4 reserved bytes, then the name token at offset 6 whose name
// index stands at offset 9.
constexpr size_t kMacroToken = 6;
constexpr size_t kMacroIndex = 9;

// The length is cut to 16 bits, so each caller must pass data that fits.
void PutHeader(std::vector<uint8_t>& out, uint16_t type, size_t length) {
    PutU16(out, type);
    PutU16(out, static_cast<uint16_t>(length));
}

// 18 data bytes: object type, id and options (6 bytes), then 12 zero bytes.
void PutCommon(std::vector<uint8_t>& out, int objType, uint16_t objId, uint16_t options) {
    PutHeader(out, kFtCommon, 18);
    PutU16(out, static_cast<uint16_t>(objType));
    PutU16(out, objId);
    PutU16(out, options);
    out.insert(out.end(), 12, 0);
}

void PutSub(std::vector<uint8_t>& out, uint16_t type, const std::vector<uint8_t>& data) {
    PutHeader(out, type, data.size());
    PutBytes(out, data.data(), data.size());
}

// A sub-record's data through the one bounded reader, raising shortMessage past its end.
TByteReader SubReader(const TObjSubRecord& r, const char* shortMessage) {
    return TByteReader(r.Data.data(), r.Data.size(), shortMessage);
}

// The first two bytes, the object type, are skipped because ObjType() comes from the class; data
// shorter than 6 bytes raises through the reader.
void ReadCommon(const TObjSubRecord& r, TShapeOutsideMso& client) {
    TByteReader d = SubReader(r, "OBJ sub-record 0015 is too short");
    d.Skip(2);
    client.ObjId = d.U16();
    client.ObjOptions = d.U16();
}

// The name index of macro data holding a name token; 0 when it holds none.
int MacroIndex(const std::vector<uint8_t>& macro) {
    // The name index ends at offset 11, so shorter data, or data whose token at offset 6 is no
    // name token, counts as no macro.
    if (macro.size() < kMacroIndex + 2 || macro[kMacroToken] != kPtgNameX) return 0;
    return GetU16(&macro[kMacroIndex]);
}

// The name token follows the remap; a name that is gone leaves a reference error.
void RemapMacro(std::vector<uint8_t>& macro, const TMacroNameRemap& remap) {
    // A mapped index equal to the old one leaves the bytes untouched. The two bytes after the
    // index are cleared only when the data reaches them, so short data is never written past its
    // end.
    const int index = MacroIndex(macro);
    if (index <= 0) return;
    const int mapped = remap(index);
    if (mapped == index) return;
    if (mapped <= 0) {
        macro[kMacroToken] = kPtgRefErr3d;
        SetU16(&macro[kMacroIndex], 0);
        if (macro.size() >= kMacroIndex + 4) SetU16(&macro[kMacroIndex + 2], 0);
        return;
    }
    SetU16(&macro[kMacroIndex], static_cast<uint16_t>(mapped));
}

}  // namespace

// The walk needs a whole 4-byte header, so a tail of fewer than 4 bytes is dropped. A zero-length
// end sub-record is kept like any other. A length past the record raises.
std::vector<TObjSubRecord> SplitObjRecords(const std::vector<uint8_t>& obj) {
    std::vector<TObjSubRecord> records;
    TByteReader in(obj.data(), obj.size(), "OBJ record is too short");
    while (in.Left() >= 4) {
        TObjSubRecord r;
        r.Type = in.U16();
        r.Length = in.U16();
        if (r.Type == kFtList) {
            // The list data runs to the record's last two bytes (the ftEnd it holds).
            r.Data = in.Bytes(in.Left() >= 2 ? in.Left() - 2 : 0);
            records.push_back(std::move(r));
            break;
        }
        if (r.Length > in.Left()) throw Exception(Format("OBJ sub-record %.4X runs past its record", r.Type));
        r.Data = in.Bytes(r.Length);
        records.push_back(std::move(r));
    }
    return records;
}

// ---- list boxes and combo boxes

TShapeControlListBox::TShapeControlListBox(uint16_t objId)
    : TShapeControl(objId),
      ScrollData(20, 0),
      LinkFormula{kPtgRef, 1, 0, 1, 0},
      ListFormulaReserved(4, 0),
      ListTail{0xF0, 5, 0, 0, 0, 8, 0},
      ListFormula{kPtgArea, 0, 0, 5, 0, 0, 0, 0, 0} {
    // value 0, minimum 0, maximum 4, increment 1, page 5, vertical, arrows 16 wide, flags 1
    const uint16_t scroll[] = {0, 0, 4, 1, 5, 0, 16, 1};
    // The first 4 bytes stay zero; the eight values fill offsets 4 to 19.
    for (size_t i = 0; i < 8; ++i) SetU16(&ScrollData[4 + 2 * i], scroll[i]);
    OwnsObjData = true;
    ObjOptions = 0x2011;
}

// A combo box differs only by this flag, which turns ObjType() to 20 and adds the drop data when
// the record is composed.
TShapeControlComboBox::TShapeControlComboBox(uint16_t objId) : TShapeControlListBox(objId) { Combo = true; }

// Macro and the linked-cell data are cleared first, so that a record without them keeps nothing
// from before. Every other field keeps its default unless its sub-record is read. A type not named
// below raises.
void TShapeControlListBox::ReadObjRecords(const std::vector<TObjSubRecord>& records) {
    Macro.clear();
    LinkFormulaData.clear();
    for (const TObjSubRecord& r : records) {
        switch (r.Type) {
            case kFtEnd:
                continue;
            case kFtCommon:
                ReadCommon(r, *this);
                continue;
            case kFtScroll:
                // Data shorter than 20 bytes raises here.
                ScrollData = SubReader(r, "OBJ sub-record 000C is too short").Bytes(20);
                continue;
            case kFtLink: {
                LinkFormulaData = r.Data;
                // The token size, 4 reserved bytes and a 5-byte cell reference.
                TByteReader d = SubReader(r, "OBJ sub-record 000E is too short");
                // 11 bytes = 2-byte token size + 4 reserved + 5-byte reference; only a token size
                // of 5 is taken as a plain cell.
                if (d.Left() >= 11 && d.U16() == 5) {
                    d.Skip(4);
                    LinkFormula = d.Bytes(5);
                } else {
                    LinkFormula.clear();  // names no cell: the link stays as read
                }
                continue;
            }
            case kFtMacro:
                Macro = r.Data;
                continue;
            case kFtList: {
                ListData = r.Data;
                ListDataLength = r.Length;
                // The sizes, 4 reserved bytes, a 9-byte area, the 7 bytes of lines and
                // flags, then a byte for each line when it keeps selections.
                TByteReader d = SubReader(r, "OBJ sub-record 0013 is too short");
                // 24 bytes = 2 + 2 + 4 + 9 + 7; the tokens' size at offset 2 must be 9. The line
                // count sits at offset 18 and the flags at 22, inside the tail. For example, 3
                // lines with selections need 27 bytes.
                bool read = d.Left() >= 24 && d.U16At(2) == 9;
                if (read) {
                    const size_t lines = d.U16At(18);
                    const bool selections = (d.U8At(22) & 0x30) != 0;
                    read = !selections || d.Left() >= 24 + lines;
                    if (read) {
                        // The formula's size at offset 0; the tokens' size, already checked to be
                        // 9, is skipped.
                        ListFormulaSize = d.U16();
                        d.Skip(2);
                        ListFormulaReserved = d.Bytes(4);
                        ListFormula = d.Bytes(9);
                        ListTail = d.Bytes(7);
                        Selections = d.Bytes(selections ? lines : 0);
                    }
                }
                // ListData still holds the sub-record, and with Modified cleared below Write
                // echoes it.
                if (!read) ListFormula.clear();  // names no area: the list stays as read
                break;
            }
            default:
                throw Exception(Format("Unknown record %.4X in OBJ LBS", r.Type));
        }
        // Nothing after the list data is read, as in SplitObjRecords.
        if (r.Type == kFtList) break;
    }
    OwnsObjData = true;
    // The record read counts as unchanged until a setter changes a reference.
    Modified = false;
}

// Order: common data, scroll data, macro, then the link and the list, either composed from the
// fields or as read.
void TShapeControlListBox::Write(TDrawingRecordWriter& writer) const {
    std::vector<uint8_t> obj;
    PutCommon(obj, ObjType(), ObjId, ObjOptions);
    PutSub(obj, kFtScroll, ScrollData);
    if (!Macro.empty()) PutSub(obj, kFtMacro, Macro);
    if (Modified) {
        // 6 = the 2-byte token size plus 4 reserved bytes ahead of the tokens.
        PutHeader(obj, kFtLink, LinkFormula.size() + 6);
        PutU16(obj, static_cast<uint16_t>(LinkFormula.size()));
        PutU32(obj, 0);
        PutBytes(obj, LinkFormula.data(), LinkFormula.size());
        PutHeader(obj, kFtList, kListLength);
        PutU16(obj, ListFormulaSize);
        PutU16(obj, static_cast<uint16_t>(ListFormula.size()));
        PutBytes(obj, ListFormulaReserved.data(), ListFormulaReserved.size());
        PutBytes(obj, ListFormula.data(), ListFormula.size());
        std::vector<uint8_t> tail = ListTail;
        // The copy's bytes 3–4, the selected field by ListTail's layout, are written as 2;
        // ListTail itself is left as it is.
        SetU16(&tail[3], 2);
        PutBytes(obj, tail.data(), tail.size());
        PutBytes(obj, Selections.data(), Selections.size());
        // These two zero bytes are the final two that SplitObjRecords leaves out of the list data.
        PutU16(obj, 0);
        if (Combo) {
            // A combo box adds these 10 bytes after the list's closing zeros.
            const uint8_t drop[10] = {0, 0, 8, 0, 0, 0, 0, 0, 0, 0x0A};
            PutBytes(obj, drop, sizeof drop);
        }
    } else {
        if (!LinkFormulaData.empty()) PutSub(obj, kFtLink, LinkFormulaData);
        // Unchanged, the sub-record keeps even the length it announced.
        PutHeader(obj, kFtList, ListDataLength);
        PutBytes(obj, ListData.data(), ListData.size());
        PutU16(obj, 0);
    }
    writer.Record(BIFFRECID_OBJ, obj);
}

// The copy constructor carries every byte field and the Modified flag, so a copy writes the same
// way as its source.
std::unique_ptr<TShapeOutsideMso> TShapeControlListBox::Copy() const {
    return std::make_unique<TShapeControlListBox>(*this);
}

std::unique_ptr<TShapeOutsideMso> TShapeControlComboBox::Copy() const {
    return std::make_unique<TShapeControlComboBox>(*this);
}

// follow skips empty spans and spans that run past the data, so a short or odd buffer is left
// alone.
void TShapeControlListBox::FollowCopy(int colDelta, int rowDelta) {
    auto follow = [&](std::vector<uint8_t>& data, size_t at, size_t length) {
        if (length > 0 && at + length <= data.size())
            AdjustCell(xvExcel97, data.data() + at, int(length), colDelta, rowDelta, false, false);
    };
    follow(LinkFormula, 0, LinkFormula.size());
    follow(ListFormula, 0, ListFormula.size());
    // The sub-records as read: the link's tokens after their size and 4 reserved bytes;
    // the list's after the formula's size, the tokens' size and 4 reserved bytes, whatever
    // reference they hold (Gnumeric writes a 3-D area), when the formula's size holds them.
    if (LinkFormulaData.size() >= 6) follow(LinkFormulaData, 6, GetU16(&LinkFormulaData[0]));
    // The tokens start at offset 8, and the formula's size must cover 6 + the tokens' size. For
    // example, a size of 16 with 9-byte tokens gives 15 ≤ 16, and bytes 8–16 are adjusted.
    if (ListData.size() >= 8 && 6u + GetU16(&ListData[2]) <= GetU16(&ListData[0]))
        follow(ListData, 8, GetU16(&ListData[2]));
}

void TShapeControlListBox::GetLinkCell(int& col, int& row) const {
    // The empty formula that reading leaves for an unusual link raises here. The row is at offset
    // 1 and the column at offset 3.
    if (LinkFormula.size() != 5 || LinkFormula[0] != kPtgRef) throw Exception("Unknown SBS formula.");
    col = GetU16(&LinkFormula[3]);
    row = GetU16(&LinkFormula[1]);
}

void TShapeControlListBox::GetSourceArea(int& col1, int& row1, int& col2, int& row2) const {
    // The area token's layout is row1, row2, col1, col2.
    if (ListFormula.size() != 9 || ListFormula[0] != kPtgArea) throw Exception("Unknown LBS formula.");
    row1 = GetU16(&ListFormula[1]);
    row2 = GetU16(&ListFormula[3]);
    col1 = GetU16(&ListFormula[5]);
    col2 = GetU16(&ListFormula[7]);
}

void TShapeControlListBox::CheckComposable() const {
    // The values are thrown away; the calls serve only to raise on a formula that cannot be
    // composed.
    int c = 0, r = 0, c2 = 0, r2 = 0;
    GetLinkCell(c, r);
    GetSourceArea(c, r, c2, r2);
}

void TShapeControlListBox::SetLinkCell(int col, int row) {
    CheckComposable();
    int oldCol = 0, oldRow = 0;
    GetLinkCell(oldCol, oldRow);
    // Setting the same cell leaves Modified as it is, so a record read from the file is still
    // written back unchanged. Values beyond 16 bits are cut.
    if (col == oldCol && row == oldRow) return;
    SetU16(&LinkFormula[1], static_cast<uint16_t>(row));
    SetU16(&LinkFormula[3], static_cast<uint16_t>(col));
    Modified = true;
}

void TShapeControlListBox::SetSourceArea(int col1, int row1, int col2, int row2) {
    CheckComposable();
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    GetSourceArea(c1, r1, c2, r2);
    // As with the linked cell, an unchanged area keeps the record as read.
    if (c1 == col1 && r1 == row1 && c2 == col2 && r2 == row2) return;
    SetU16(&ListFormula[1], static_cast<uint16_t>(row1));
    SetU16(&ListFormula[3], static_cast<uint16_t>(row2));
    SetU16(&ListFormula[5], static_cast<uint16_t>(col1));
    SetU16(&ListFormula[7], static_cast<uint16_t>(col2));
    Modified = true;
}

void TShapeControlListBox::OffsetMacroName(const TMacroNameRemap& remap) { RemapMacro(Macro, remap); }

// ---- buttons

TShapeControlButton::TShapeControlButton(uint16_t objId, TEscherDrawing* drawing)
    : TShapeOutsideMsoBaseText(objId), Drawing(drawing) {
    InitDefaults();
    OwnsObjData = true;
    ObjOptions = 0x4001;
}

// Every sub-record other than common data, macro and end is kept in file order. HasText is left
// untouched.
void TShapeControlButton::ReadObjRecords(const std::vector<TObjSubRecord>& records) {
    Macro.clear();
    OtherRecords.clear();
    for (const TObjSubRecord& r : records) {
        if (r.Type == kFtEnd) continue;
        if (r.Type == kFtMacro) Macro = r.Data;
        else if (r.Type == kFtCommon) ReadCommon(r, *this);
        else OtherRecords.push_back(r);
    }
    OwnsObjData = true;
}

void TShapeControlButton::Write(TDrawingRecordWriter& writer) const {
    std::vector<uint8_t> obj;
    PutCommon(obj, ObjType(), ObjId, ObjOptions);
    if (!Macro.empty()) PutSub(obj, kFtMacro, Macro);
    for (const TObjSubRecord& r : OtherRecords) PutSub(obj, r.Type, r.Data);
    // Unlike the list box, the button writes its own end sub-record.
    PutHeader(obj, kFtEnd, 0);
    writer.Record(BIFFRECID_OBJ, obj);
    if (HasText) TShapeOutsideMsoBaseText::Write(writer);
}

std::unique_ptr<TShapeOutsideMso> TShapeControlButton::Copy() const {
    // The copy is built with object id 0 and the same Drawing, then gets AssignTo and the fields
    // this class adds.
    auto copy = std::make_unique<TShapeControlButton>(0, Drawing);
    AssignTo(*copy);
    copy->ObjOptions = ObjOptions;
    copy->Macro = Macro;
    copy->OtherRecords = OtherRecords;
    copy->HasText = HasText;
    return copy;
}

std::u16string TShapeControlButton::GetMacroName() const {
    // The stored index is 1-based and GetItem is 0-based. For example, index 3 reads item 2; 0, a
    // missing name table or an index past Count() gives the empty string.
    const int index = MacroIndex(Macro);
    TInternalNames* names = Drawing ? Drawing->Names() : nullptr;
    if (index <= 0 || !names || index > names->Count()) return u"";
    return names->GetItem(index - 1)->GetName();
}

void TShapeControlButton::SetMacroName(const std::u16string& name) {
    TInternalNames* names = Drawing ? Drawing->Names() : nullptr;
    // FindName's 0-based result is stored plus one, matching GetMacroName.
    const int index = names ? names->FindName(name) : -1;
    if (index < 0) throw Exception("Can not find Name " + WideToUtf8(name));
    // The name token goes through the entry a macro read from the file used.
    const uint16_t entry = Macro.size() >= kMacroToken + 3 && Macro[kMacroToken] == kPtgNameX
                               ? GetU16(&Macro[kMacroToken + 1])
                               : 2;
    // The token size counts the whole name token (7 bytes); a pad byte makes the data even.
    std::vector<uint8_t> macro;
    // The layout is 2 + 4 + 1 + 2 + 2 + 2 + 1 = 14 bytes, which puts the name index at offset 9
    // where MacroIndex reads it.
    PutU16(macro, 7);
    PutU32(macro, 0);
    PutU8(macro, kPtgNameX);
    PutU16(macro, entry);
    PutU16(macro, static_cast<uint16_t>(index + 1));
    PutU16(macro, 0);
    PutU8(macro, 0);
    Macro = std::move(macro);
}

void TShapeControlButton::OffsetMacroName(const TMacroNameRemap& remap) { RemapMacro(Macro, remap); }

// ---- collection items

TShapeControlListBox& TControlListBox::Control() const {
    // A combo-box client is a list box too, so combo-box items pass this cast. A missing shape or
    // a client of another class raises.
    auto* control = Shape ? dynamic_cast<TShapeControlListBox*>(Shape->Client.get()) : nullptr;
    if (!control) throw Exception("Property has no data.");
    return *control;
}

std::string TControlListBox::GetDestCell() const {
    int col = 0, row = 0;
    Control().GetLinkCell(col, row);
    // The linked cell is always shown with an absolute column and row.
    return WideToAnsi(ColRowToRefStr(col, row, true, true));
}

void TControlListBox::SetDestCell(const std::string& text) {
    int col = 0, row = 0;
    bool absCol = false, absRow = false;
    // The absolute flags that are parsed are dropped; only the column and row reach the control.
    if (!RefStrToColRow(AnsiToWide(text), col, row, absCol, absRow)) throw Exception("Invalid cell reference");
    Control().SetLinkCell(col, row);
}

std::string TControlListBox::GetSourceArea() const {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    Control().GetSourceArea(c1, r1, c2, r2);
    return WideToAnsi(AreaToRefStr(c1, r1, c2, r2, true, true, true, true));
}

void TControlListBox::SetSourceArea(const std::string& text) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool a = false, b = false, c = false, d = false;
    // As with the cell, only the corners are kept, not the absolute flags.
    if (!AreaStrToColRow(AnsiToWide(text), c1, r1, c2, r2, a, b, c, d)) throw Exception("Invalid area reference");
    Control().SetSourceArea(c1, r1, c2, r2);
}

TShapeControlButton& TControlButton::Control() const {
    auto* control = Shape ? dynamic_cast<TShapeControlButton*>(Shape->Client.get()) : nullptr;
    if (!control) throw Exception("Property has no data.");
    return *control;
}

// ---- collections

void TControlObjects::Clear() {
    // Each collection empties itself.
    listBoxes_.Clear();
    comboBoxes_.Clear();
    buttons_.Clear();
}

bool TControlObjects::AddFromShape(TShape* shape) {
    TShapeOutsideMso* client = shape->Client.get();
    // A combo box is a list box too: it is asked for first.
    if (dynamic_cast<TShapeControlComboBox*>(client)) comboBoxes_.AddFromShape(shape);
    else if (dynamic_cast<TShapeControlListBox*>(client)) listBoxes_.AddFromShape(shape);
    else if (dynamic_cast<TShapeControlButton*>(client)) buttons_.AddFromShape(shape);
    else return false;
    return true;
}

void TControlObjects::OffsetMacroNames(const TMacroNameRemap& remap) {
    // This walks every top-level shape of the drawing, not only the collected items; without a
    // drawing nothing changes. Combo boxes go through the list-box branch.
    if (!drawing_) return;
    for (int i = 0; i < drawing_->ShapeCount(); ++i) {
        TShapeOutsideMso* client = drawing_->Root().GetShape(i)->Client.get();
        if (auto* button = dynamic_cast<TShapeControlButton*>(client)) button->OffsetMacroName(remap);
        else if (auto* list = dynamic_cast<TShapeControlListBox*>(client)) list->OffsetMacroName(remap);
    }
}

}  // namespace xls
