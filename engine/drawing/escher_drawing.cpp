#include "engine/drawing/escher_drawing.h"

#include <algorithm>

#include "engine/biff/record_bytes.h"
#include "engine/biff/xls_stream.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/controls.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

constexpr const char* kGroupLength = "Error while reading Shape. Group Length <> 0";

// Reads the data of the record whose header was just read; false at the end of the
// stream. BOF data is stored unenciphered.
bool ReadData(TXLSStream& stream, uint16_t id, uint16_t length, std::vector<uint8_t>& data) {
    data.resize(length);
    if (length == 0) return true;
    size_t got = IsBOF(id) ? stream.ReadSkipCipher(data.data(), length) : stream.Read(data.data(), length);
    return got == length;
}

void AddBlock(std::vector<TRecordBlock>& records, uint16_t id, const std::vector<uint8_t>& data) {
    TRecordBlock b;
    b.Id = id;
    b.Data = data;
    records.push_back(std::move(b));
}

// Reads records up to and including the EOF that closes the substream already open
// (nested BOF/EOF pairs are kept whole). Stops at the end of the stream.
void ReadSubstream(TXLSStream& stream, const std::function<void(uint16_t, const std::vector<uint8_t>&)>& add) {
    int depth = 1;
    std::vector<uint8_t> data;
    while (depth > 0) {
        TRecordHeader header;
        if (stream.ReadHeader(header) < 4) return;
        if (!ReadData(stream, header.Id, header.Length, data)) return;
        add(header.Id, data);
        if (IsBOF(header.Id)) ++depth;
        else if (header.Id == BIFFRECID_EOF) --depth;
    }
}

struct TNoteFields {
    int Row = 0;
    int Col = 0;
    uint16_t Options = 0;
    uint16_t ObjId = 0;
    std::u16string Author;
};

// The fields of a BIFF8 NOTE record; false when it is too short to hold them.
bool ParseNote(const uint8_t* data, size_t length, TNoteFields& note) {
    if (!data || length < 8) return false;
    TRecordReader r(data, length);
    note.Row = r.U16();
    note.Col = r.U16();
    note.Options = r.U16();
    note.ObjId = r.U16();
    note.Author.clear();
    if (r.Left() < 3) return true;
    size_t count = r.U16();
    const bool wide = (r.U8() & 1) != 0;
    count = std::min(count, r.Left() / (wide ? 2 : 1));
    for (size_t i = 0; i < count; ++i) note.Author.push_back(wide ? char16_t(r.U16()) : char16_t(r.U8()));
    return true;
}

void ForEachLeaf(const TShapeGroup& group, const std::function<void(TShape&)>& f) {
    for (int i = 0; i < group.Count(); ++i) {
        TShape* shape = group.GetShape(i);
        if (shape->IsGroup()) ForEachLeaf(static_cast<const TShapeGroup&>(*shape), f);
        else f(*shape);
    }
}

}  // namespace

TEscherDrawing::TEscherDrawing(TMSOPictures* group, TInternalNames* names, TXFonts* fonts)
    : group_(group), names_(names), fonts_(fonts), root_(this) {
    // The patriarch holds its Spgr and Sp records alone.
    root_.HasOPT = false;
    root_.AnchorKind = TShape::TAnchorKind::None;
    root_.HasClientData = false;
    if (group_) ++group_->drawings_;
}

TEscherDrawing::~TEscherDrawing() {
    root_.Clear();
    if (group_) {
        --group_->drawings_;
        if (dgId_) {
            try {
                group_->DeleteDrawing(dgId_);
            } catch (const Exception&) {
                // The group no longer knows the id: nothing to give back.
            }
        }
    }
}

void TEscherDrawing::Clear() {
    root_.Clear();
    headRecords_.Clear();
    solverRecords_.Clear();
    looseNotes_.clear();
    looseRecords_.clear();
    read_ = false;
    notesBound_ = 0;
    lastNoteShape_ = -1;
    noteShapes_.clear();
    noteShapesBuilt_ = false;
    if (dgId_ && group_) {
        uint16_t id = dgId_;
        dgId_ = 0;
        group_->DeleteDrawing(id);
    }
    dgId_ = 0;
}

bool TEscherDrawing::BelongsToDrawing(uint16_t id) {
    return id == BIFFRECID_MSODRAWING || id == BIFFRECID_OBJ || id == BIFFRECID_TXO || id == BIFFRECID_CONTINUE ||
           id == BIFFRECID_IMDATA || IsBOF(id);
}

void TEscherDrawing::LoadFromStream(TXLSStream& stream, uint16_t length) {
    std::vector<TRecordBlock> records;
    std::vector<uint8_t> data;
    if (!ReadData(stream, BIFFRECID_MSODRAWING, length, data)) throw Exception("Unexpected end of MSODRAWING");
    AddBlock(records, BIFFRECID_MSODRAWING, data);
    auto add = [&records](uint16_t id, const std::vector<uint8_t>& d) { AddBlock(records, id, d); };
    while (BelongsToDrawing(stream.PeekRecordId())) {
        TRecordHeader header;
        if (stream.ReadHeader(header) < 4 || !ReadData(stream, header.Id, header.Length, data)) break;
        AddBlock(records, header.Id, data);
        if (IsBOF(header.Id)) ReadSubstream(stream, add);  // an embedded chart
    }
    LoadFromRecords(records);
}

std::unique_ptr<TShape> TEscherDrawing::NewShape(uint32_t flags) {
    std::unique_ptr<TShape> shape;
    if (flags & 1) {
        if (flags & 2) shape = std::make_unique<TShapeGroupChildAnchor>(this);
        else shape = std::make_unique<TShapeGroupClientAnchor>(this);
    } else if (flags & 2) {
        shape = std::make_unique<TShapeChildAnchor>();
    } else {
        shape = std::make_unique<TShapeClientAnchor>();
    }
    // A shape read has only the records the file gives it.
    shape->AnchorKind = TShape::TAnchorKind::None;
    shape->HasOPT = false;
    shape->HasClientData = false;
    return shape;
}

void TEscherDrawing::NoteIds(const TShape& shape) {
    highestShapeId_ = std::max(highestShapeId_, shape.ShapeId);
    lastObjId_ = std::max(lastObjId_, shape.ObjectId());
}

void TEscherDrawing::LoadFromRecords(const std::vector<TRecordBlock>& records) {
    TDrawingRecordReader reader(records);
    TMSOHeader dg = reader.EscherHeader();
    if (dg.RecType != kMsoDgContainer) throw Exception("Expected record missing: DGCONTAINER");
    read_ = true;
    lastObjId_ = 0;
    shapeCounter_ = 0;
    depth_ = 0;
    try {
        TMSOHeader h = reader.EscherHeader();
        if (h.RecType != kMsoDg || h.Length < 8) throw Exception("Expected record missing: DG");
        const std::vector<uint8_t> body = reader.EscherBytes(h.Length);
        TByteReader dg(body.data(), body.size(), "Expected record missing: DG");
        dgId_ = h.Instance();
        dgShapeCount_ = dg.U32();
        currentShapeId_ = dg.U32();
        if (group_) group_->RegisterDrawing(this, dgId_);
        // Atoms before the shapes (RegroupItems) are kept as read.
        for (;;) {
            h = reader.EscherHeader();
            if (h.RecType == kMsoSpgrContainer) break;
            if (h.IsContainer()) throw Exception("Expected record missing: SPGRCONTAINER");
            std::vector<uint8_t> atom = reader.EscherBytes(h.Length);
            headRecords_.Add(h, atom.data(), atom.size());
        }
        const uint32_t all = h.Length;
        TMSOHeader sp = reader.EscherHeader();
        if (sp.RecType != kMsoSpContainer) throw Exception("Expected record missing: SPCONTAINER");
        if (uint64_t(sp.Length) + 8 > all) throw Exception(kGroupLength);
        ReadShapeContainer(reader, root_, sp.Length, true);
        if (!(root_.Flags & 4)) throw Exception("SP is not root");
        ReadShapes(reader, root_, all - (uint64_t(sp.Length) + 8));

        // What the DgContainer holds after the shapes (a solver container) is kept as read:
        // the rest of the last shape's record, then one MSODRAWING record.
        auto keep = [this](const std::vector<uint8_t>& data) {
            TByteReader r(data.data(), data.size(), "Error while reading MSODRAWING records");
            while (r.Left() > 0) {
                TMSOHeader rh = ReadMSOHeader(r);
                if (rh.IsContainer()) {
                    solverRecords_.Add(rh, nullptr, 0);
                    continue;
                }
                std::vector<uint8_t> atom = r.Bytes(rh.Length);
                solverRecords_.Add(rh, atom.data(), atom.size());
            }
        };
        keep(reader.RestOfRecord());
        if (reader.PeekId() == BIFFRECID_MSODRAWING) keep(reader.Next().Data);
    } catch (const Exception& e) {
        throw WithCause(Format("Error on reading shape #%d", shapeCounter_), e);
    }
    // Records the shapes did not take stay where they stood, after the drawing.
    while (reader.AtRecordEnd() && reader.Index() + 1 < reader.Count()) looseRecords_.push_back(reader.Next());
}

void TEscherDrawing::ReadShapes(TDrawingRecordReader& reader, TShapeGroup& group, uint64_t count) {
    while (count > 0) {
        ++shapeCounter_;
        TMSOHeader h = reader.EscherHeader();
        if (uint64_t(h.Length) + 8 > count) throw Exception(kGroupLength);
        count -= uint64_t(h.Length) + 8;
        uint64_t members = 0;
        bool isGroup = h.RecType == kMsoSpgrContainer;
        if (isGroup) {
            members = h.Length;
            h = reader.EscherHeader();
            if (uint64_t(h.Length) + 8 > members) throw Exception(kGroupLength);
            members -= uint64_t(h.Length) + 8;
        }
        if (h.RecType != kMsoSpContainer) throw Exception("Expected record missing: SPCONTAINER");
        std::unique_ptr<TShape> shape;
        ReadShapeContainer(reader, shape, h.Length);
        if (isGroup && !shape->IsGroup()) throw Exception(kGroupLength);
        TShape* added = shape.get();
        group.AddShape(std::move(shape));
        if (OnShapeAdded) OnShapeAdded(this, added);
        if (isGroup) {
            // Groups nest no deeper than any drawing needs, so no file can exhaust the stack.
            if (++depth_ > 100) throw Exception(kGroupLength);
            ReadShapes(reader, static_cast<TShapeGroup&>(*added), members);
            --depth_;
        }
    }
}

void TEscherDrawing::ReadShapeContainer(TDrawingRecordReader& reader, TShape& root, uint64_t length, bool) {
    std::unique_ptr<TShape> none;
    ReadShapeContainer(reader, none, length, &root);
}

void TEscherDrawing::ReadShapeContainer(TDrawingRecordReader& reader, std::unique_ptr<TShape>& made,
                                        uint64_t length, TShape* existing) {
    TShape* shape = existing;
    TMSORect rect;
    bool haveRect = false;
    while (length > 0) {
        TMSOHeader r = reader.EscherHeader();
        if (length < 8) throw Exception(kShapeLength);
        length -= 8;
        if (r.IsContainer()) {
            // A container inside a shape is kept header by header, its children as atoms.
            if (r.Length > length) throw Exception(kShapeLength);
            if (!shape) throw Exception("Expected record missing: SP");
            if (!shape->Records) shape->Records = std::make_unique<TMSORecords>();
            shape->Records->Add(r, nullptr, 0);
            continue;
        }
        if (r.Length > length) throw Exception(kShapeLength);
        length -= r.Length;
        std::vector<uint8_t> body = reader.EscherBytes(r.Length);
        if (r.RecType == kMsoSpgr) {
            TByteReader in(body.data(), body.size(), "Expected record missing: SPGR");
            rect = {int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32())};
            haveRect = true;
            if (shape && shape->IsGroup()) static_cast<TShapeGroup*>(shape)->GroupRect = rect;
            continue;
        }
        if (r.RecType == kMsoSp) {
            TByteReader in(body.data(), body.size(), "Expected record missing: SP");
            const uint32_t id = in.U32(), flags = in.U32();
            if (!shape) {
                made = NewShape(flags);
                shape = made.get();
            }
            shape->ShapeId = id;
            shape->Flags = flags;
            shape->ShapeType = r.Instance();
            if (haveRect && shape->IsGroup()) static_cast<TShapeGroup*>(shape)->GroupRect = rect;
            NoteIds(*shape);
            continue;
        }
        if (!shape) throw Exception("Expected record missing: SP");
        switch (r.RecType) {
            case kMsoOpt:
                shape->OPT.LoadFromBuffer(body.data(), body.size(), r.Instance());
                shape->HasOPT = true;
                continue;
            case kMsoClientAnchor:
                if (body.size() != 18 || shape->AnchorKind != TShape::TAnchorKind::None) break;
                {
                    TRecordReader in(body.data(), body.size());
                    shape->Anchor = {in.U16(), in.U16(), in.U16(), in.U16(), in.U16(),
                                     in.U16(), in.U16(), in.U16(), in.U16()};
                }
                shape->AnchorKind = TShape::TAnchorKind::Client;
                continue;
            case kMsoChildAnchor:
                if (body.size() != 16 || shape->AnchorKind != TShape::TAnchorKind::None) break;
                {
                    TRecordReader in(body.data(), body.size());
                    shape->ChildAnchor = {int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32())};
                }
                shape->AnchorKind = TShape::TAnchorKind::Child;
                continue;
            case kMsoClientData: {
                if (!body.empty()) throw Exception("Size of CLIENTDATA > 0");
                if (shape->HasClientData) throw Exception(kShapeLength);
                shape->HasClientData = true;
                if (reader.PeekId() != BIFFRECID_OBJ) throw Exception("Expected record missing: OBJ");
                shape->ObjData = reader.Next().Data;
                shape->HasObj = true;
                NoteIds(*shape);
                ReadControl(*shape);
                // An embedded chart's substream follows its OBJ record.
                if (IsBOF(reader.PeekId())) {
                    if (refuseCharts_) throw Exception("A chart's drawing may hold no chart");
                    std::vector<TRecordBlock> records;
                    int depth = 0;
                    do {
                        const TRecordBlock& b = reader.Next();
                        records.push_back(b);
                        if (IsBOF(b.Id)) ++depth;
                        else if (b.Id == BIFFRECID_EOF) --depth;
                    } while (depth > 0 && reader.Index() + 1 < reader.Count());
                    auto chart = std::make_unique<TShapeOutsideMsoChart>(0, group_, fonts_);
                    chart->ReadFromRecords(records);
                    shape->Client = std::move(chart);
                }
                continue;
            }
            case kMsoClientTextbox:
                // The text follows in a TXO record; without one the record stays raw.
                if (auto* button = dynamic_cast<TShapeControlButton*>(shape->Client.get());
                    button && !button->HasText && reader.PeekId() == BIFFRECID_TXO) {
                    button->HasText = true;
                    button->TextboxBody = body;
                    button->ReadFrom(reader);
                    continue;
                }
                if (reader.PeekId() == BIFFRECID_TXO && !shape->Client) {
                    std::unique_ptr<TShapeOutsideMsoBaseText> text;
                    if (shape->ObjectType() == 25) text = std::make_unique<TShapeOutsideMsoNote>(0);
                    else text = std::make_unique<TShapeOutsideMsoBaseText>(0);
                    text->TextboxBody = body;
                    text->ReadFrom(reader);
                    shape->Client = std::move(text);
                    continue;
                }
                break;
            default:
                break;
        }
        if (!shape->Records) shape->Records = std::make_unique<TMSORecords>();
        shape->Records->Add(r, body.data(), body.size());
    }
    if (!shape) throw Exception("Expected record missing: SP");
}

void TEscherDrawing::ReadControl(TShape& shape) {
    const int type = shape.ObjectType();
    if (type != 7 && type != 18 && type != 20) return;
    std::vector<TObjSubRecord> records = SplitObjRecords(shape.ObjData);
    if (type == 7) {
        auto button = std::make_unique<TShapeControlButton>(0, this);
        button->ReadObjRecords(records);
        // Its text comes with the shape's ClientTextbox, when it has one.
        if (auto* text = dynamic_cast<TShapeOutsideMsoBaseText*>(shape.Client.get())) text->AssignTo(*button);
        else button->HasText = false;
        shape.Client = std::move(button);
        return;
    }
    std::unique_ptr<TShapeControlListBox> list;
    if (type == 20) list = std::make_unique<TShapeControlComboBox>(0);
    else list = std::make_unique<TShapeControlListBox>(0);
    list->ReadObjRecords(records);
    shape.Client = std::move(list);
}

void TEscherDrawing::ReadNote(const uint8_t* data, uint16_t length) {
    TNoteFields note;
    if (ParseNote(data, length, note) && SetNoteData(note.Col, note.Row, note.Author, note.ObjId, note.Options)) {
        auto* client = static_cast<TShapeOutsideMsoNote*>(root_.GetShape(lastNoteShape_)->Client.get());
        client->NoteRecord.assign(data, data + length);
        return;
    }
    looseNotes_.emplace_back(data, data + length);
}

int TEscherDrawing::NoteShapeIndex(uint16_t objectId) {
    const auto isNote = [this](int i) {
        return dynamic_cast<const TShapeOutsideMsoNote*>(root_.GetShape(i)->Client.get()) != nullptr;
    };
    const auto build = [&] {
        noteShapes_.clear();
        for (int k = 0; k < root_.Count(); ++k) {
            const int id = root_.GetShape(k)->ObjectId();
            if (id >= 0 && isNote(k)) noteShapes_[uint16_t(id)].Shapes.push_back(k);
        }
        noteShapesRevision_ = root_.Revision();
        noteShapesBuilt_ = true;
    };
    const auto take = [this, objectId] {
        const auto found = noteShapes_.find(objectId);
        if (found == noteShapes_.end()) return -1;
        TNoteShapes& notes = found->second;
        return notes.Shapes[notes.Next++ % notes.Shapes.size()];
    };
    if (!noteShapesBuilt_ || noteShapesRevision_ != root_.Revision()) build();
    int i = take();
    // A shape's object id or client may have changed in place since the index was built.
    if (i >= 0 && (root_.GetShape(i)->ObjectId() != objectId || !isNote(i))) {
        build();
        i = take();
    }
    return i;
}

bool TEscherDrawing::SetNoteData(int col, int row, const std::u16string& author, uint16_t objectId,
                                 uint16_t options) {
    const int i = NoteShapeIndex(objectId);
    if (i < 0) return false;
    lastNoteShape_ = i;
    auto* note = static_cast<TShapeOutsideMsoNote*>(root_.GetShape(i)->Client.get());
    note->CellCol = col;
    note->CellRow = row;
    note->NoteOptions = options;
    note->Author = author;
    note->HasCell = true;
    note->NoteOrder = ++notesBound_;
    note->NoteRecord.clear();
    return true;
}

std::vector<TRecordBlock> TEscherDrawing::SaveToRecords() const {
    TDrawingRecordWriter writer;
    if (ShapeCount() > 0 || read_) {
        size_t shapes = 0;
        for (int i = 0; i < root_.Count(); ++i) shapes += root_.GetShape(i)->GetSize();
        const size_t spgr = 8 + root_.OwnContainerSize() + shapes;
        const size_t dg = 16 + headRecords_.GetSize() + spgr + solverRecords_.GetSize();
        std::vector<uint8_t> head;
        WriteMSOHeader(head, 0xF, 0, kMsoDgContainer, static_cast<uint32_t>(dg));
        WriteMSOHeader(head, 0, dgId_, kMsoDg, 8);
        PutU32(head, changed_ ? static_cast<uint32_t>(ShapeCount() + 1) : dgShapeCount_);
        PutU32(head, changed_ ? currentShapeId_ : currentShapeId_);
        headRecords_.WriteTo(head);
        WriteMSOHeader(head, 0xF, 0, kMsoSpgrContainer, static_cast<uint32_t>(spgr - 8));
        writer.Escher(head);
        root_.WriteOwnContainer(writer);
        for (int i = 0; i < root_.Count(); ++i) root_.GetShape(i)->Write(writer, i > 0);
        if (solverRecords_.Count() > 0) {
            std::vector<uint8_t> solver;
            solverRecords_.WriteTo(solver);
            writer.NewEscherRecord();
            writer.Escher(solver);
        }
    }
    for (const TRecordBlock& b : looseRecords_) writer.Record(b.Id, b.Data);
    std::vector<std::pair<const TShape*, const TShapeOutsideMsoNote*>> notes;
    for (int i = 0; i < root_.Count(); ++i) {
        const TShape* shape = root_.GetShape(i);
        auto* note = dynamic_cast<const TShapeOutsideMsoNote*>(shape->Client.get());
        if (note && note->HasCell) notes.emplace_back(shape, note);
    }
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
        return a.second->NoteOrder < b.second->NoteOrder;
    });
    for (const auto& [shape, note] : notes) {
        const uint16_t objId = static_cast<uint16_t>(std::max(shape->ObjectId(), 0));
        // The record as read while it still says what the note holds.
        TNoteFields read;
        bool same = ParseNote(note->NoteRecord.data(), note->NoteRecord.size(), read) && read.Row == note->CellRow &&
                    read.Col == note->CellCol && read.Options == note->NoteOptions && read.ObjId == objId &&
                    read.Author == note->Author;
        writer.Record(BIFFRECID_NOTE, same ? note->NoteRecord : note->NoteData(objId));
    }
    for (const auto& d : looseNotes_) writer.Record(BIFFRECID_NOTE, d);
    return writer.Finish();
}

void TEscherDrawing::SaveToStream(TXLSStream& stream) const {
    for (const TRecordBlock& b : SaveToRecords()) {
        stream.WriteHeader(b.Id, b.Length());
        if (!b.Data.empty()) stream.Write(b.Data.data(), b.Data.size());
    }
}

void TEscherDrawing::RemapBlipIds(const std::vector<int>& order) {
    ForEachLeaf(root_, [&order](TShape& shape) {
        int32_t b = shape.OPT.GetBlipId();
        // Blip id 0 names no picture.
        if (b <= 0) return;
        auto it = std::find(order.begin(), order.end(), b - 1);
        if (it == order.end()) throw Exception(Format("Can not find Blip Id #%d", b));
        int32_t now = static_cast<int32_t>(it - order.begin()) + 1;
        if (now != b) shape.OPT.SetBlipId(now);
    });
    // The drawings of embedded charts name pictures of the same store.
    ForEachLeaf(root_, [&order](TShape& shape) {
        if (auto* chart = dynamic_cast<TShapeOutsideMsoChart*>(shape.Client.get()); chart && chart->Drawing)
            chart->Drawing->RemapBlipIds(order);
    });
}

void TEscherDrawing::CheckPictures() {
    if (!group_) return;
    ForEachLeaf(root_, [this](TShape& shape) {
        if (shape.ShapeType != 75) return;
        int32_t p = shape.OPT.GetValue(0x0104);
        if (p > group_->PictureCount()) throw Exception("Unassigned picture in file.");
        if (p > 0 && group_->GetPicture(p - 1)->RefCount == 0) group_->GetPicture(p - 1)->RefCount = 1;
    });
    ForEachLeaf(root_, [](TShape& shape) {
        if (auto* chart = dynamic_cast<TShapeOutsideMsoChart*>(shape.Client.get()); chart && chart->Drawing)
            chart->Drawing->CheckPictures();
    });
}

uint32_t TEscherDrawing::NextShapeId() {
    uint32_t id = std::max(currentShapeId_, highestShapeId_ + 1);
    if (group_) {
        // A drawing whose cluster is used up takes a further one.
        size_t cluster = id / 1024;
        bool owned = id >= 1024 && cluster - 1 < group_->DGG.Items.size() &&
                     group_->DGG.Items[cluster - 1].Drawing == this;
        if (!owned) id = group_->AddCluster(this, dgId_);
        group_->DrawingChanged(dgId_);
    }
    currentShapeId_ = id + 1;
    highestShapeId_ = id;
    changed_ = true;
    return id;
}

uint16_t TEscherDrawing::NextObjId() { return static_cast<uint16_t>(++lastObjId_); }

void TEscherDrawing::PrepareNewShape() {
    changed_ = true;
    if (!group_) return;
    if (ShapeCount() > 0 || dgId_ != 0) {
        group_->DrawingChanged(dgId_);
        return;
    }
    group_->AddDrawing(this, dgId_, currentShapeId_);
    root_.Flags = 5;
    root_.ShapeId = currentShapeId_;
    highestShapeId_ = currentShapeId_;
    ++currentShapeId_;
}

}  // namespace xls
