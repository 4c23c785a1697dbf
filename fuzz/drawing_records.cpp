// Feeds the drawing readers: the input is split into records (u16 id, u16 length, data);
// MSODRAWINGGROUP data go to the drawing group, the records from the first MSODRAWING on
// to a sheet drawing, NOTE records are bound to its notes; the form controls read are
// asked for their links and macros and edited; whatever reads is written and read again.
// Every failure must be a message, never a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/drawing/controls.h"
#include "engine/drawing/escher_drawing.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

using namespace xls;

namespace {

// Every control's link, area and macro is read, and changed once.
void EditControls(TEscherDrawing& drawing) {
    for (int i = 0; i < drawing.ShapeCount(); ++i) {
        TShapeOutsideMso* client = drawing.Root().GetShape(i)->Client.get();
        if (auto* list = dynamic_cast<TShapeControlListBox*>(client)) {
            int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            try {
                list->GetLinkCell(c1, r1);
                list->SetLinkCell(c1 + 1, r1);
            } catch (const Exception&) {
            }
            try {
                list->GetSourceArea(c1, r1, c2, r2);
                list->SetSourceArea(c1, r1, c2, r2 + 1);
            } catch (const Exception&) {
            }
            list->OffsetMacroName([](int index) { return index - 1; });
        } else if (auto* button = dynamic_cast<TShapeControlButton*>(client)) {
            button->GetMacroName();
            button->OffsetMacroName([](int index) { return index > 1 ? index - 1 : 0; });
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TRecordBlock> records;
    std::vector<uint8_t> group;
    std::vector<std::vector<uint8_t>> notes;
    for (size_t at = 0; at + 4 <= size;) {
        uint16_t id = GetU16(data + at), length = GetU16(data + at + 2);
        at += 4;
        size_t n = std::min<size_t>(length, size - at);
        std::vector<uint8_t> body(data + at, data + at + n);
        at += n;
        if (id == 0x00EB) group.insert(group.end(), body.begin(), body.end());
        else if (id == 0x001C) notes.push_back(body);
        else if (id == 0x00EC || !records.empty()) records.push_back(TRecordBlock{id, body});
    }
    TEscherGroup pictures;
    try {
        pictures.LoadFromBuffer(group.data(), group.size());
        std::vector<uint8_t> again = pictures.SaveToBuffer();
        TEscherGroup back;
        back.LoadFromBuffer(again.data(), again.size());
        for (int i = 0; i < back.PictureCount(); ++i) back.GetPicture(i)->PictureBytes();
    } catch (const Exception&) {
    }
    if (records.empty()) return 0;
    TEscherDrawing drawing(&pictures, nullptr, nullptr);
    try {
        drawing.LoadFromRecords(records);
        for (const auto& n : notes) drawing.ReadNote(n.data(), static_cast<uint16_t>(n.size()));
        std::vector<int> order;
        pictures.GetPictureOrder(order);
        drawing.RemapBlipIds(order);
        drawing.CheckPictures();
        EditControls(drawing);
        std::vector<TRecordBlock> written = drawing.SaveToRecords();
        TEscherDrawing back(&pictures, nullptr, nullptr);
        back.LoadFromRecords(written);
    } catch (const Exception&) {
    }
    return 0;
}
