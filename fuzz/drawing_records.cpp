// Feeds the drawing readers: the input is split into records (u16 id, u16 length, data);
// MSODRAWINGGROUP data go to the drawing group, the records from the first MSODRAWING on
// to a sheet drawing, NOTE records are bound to its notes; whatever reads is written and
// read again. Every failure must be a message, never a crash or a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/drawing/escher_drawing.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

using namespace xls;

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
        std::vector<TRecordBlock> written = drawing.SaveToRecords();
        TEscherDrawing back(&pictures, nullptr, nullptr);
        back.LoadFromRecords(written);
    } catch (const Exception&) {
    }
    return 0;
}
