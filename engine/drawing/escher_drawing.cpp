#include "engine/drawing/escher_drawing.h"

#include "engine/biff/xls_stream.h"
#include "platform/exception.h"

namespace xls {

namespace {

constexpr uint16_t kMsoDrawing = 0x00EC;
constexpr uint16_t kObj = 0x005D;
constexpr uint16_t kTxo = 0x01B6;
constexpr uint16_t kEof = 0x000A;

// BOF of any version; chart records such as 0x1009 share the low byte but are none.
bool IsBof(uint16_t id) { return id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809; }

// Reads the data of the record whose header was just read; false at the end of the
// stream. BOF data is stored unenciphered.
bool ReadData(TXLSStream& stream, uint16_t id, uint16_t length, std::vector<uint8_t>& data) {
    data.resize(length);
    if (length == 0) return true;
    size_t got = IsBof(id) ? stream.ReadSkipCipher(data.data(), length) : stream.Read(data.data(), length);
    return got == length;
}

// Reads records into the storage up to and including the EOF that closes the substream
// already open (nested BOF/EOF pairs are kept whole). Stops at the end of the stream.
void ReadSubstream(TXLSStream& stream, TBaseRecordStorage& records) {
    int depth = 1;
    std::vector<uint8_t> data;
    while (depth > 0) {
        TRecordHeader header;
        if (stream.ReadHeader(header) < 4) return;
        if (!ReadData(stream, header.Id, header.Length, data)) return;
        records.AddRecord(header.Id, data.data(), header.Length);
        if (IsBof(header.Id)) ++depth;
        else if (header.Id == kEof) --depth;
    }
}

}  // namespace

// ---- TEscherGroup

TEscherGroup::~TEscherGroup() = default;

void TEscherGroup::LoadFromStream(TXLSStream& stream, uint16_t length) {
    // The kept records are read piece by piece, each with its own length.
    stream.EndContinuedRead();
    std::vector<uint8_t> data;
    if (!ReadData(stream, kRecordMsoDrawingGroup, length, data)) throw Exception("Unexpected end of MSODRAWINGGROUP");
    records_.AddRecord(kRecordMsoDrawingGroup, data.data(), length);
    for (;;) {
        uint16_t next = stream.PeekRecordId();
        if (next != kRecordContinue && next != kRecordMsoDrawingGroup) return;
        TRecordHeader header;
        if (stream.ReadHeader(header) < 4 || !ReadData(stream, header.Id, header.Length, data)) return;
        records_.AddRecord(header.Id, data.data(), header.Length);
    }
}

void TEscherGroup::SaveToStream(TXLSStream& stream) const {
    if (!IsUsed()) return;
    stream.WriteHeader(kRecordMsoDrawingGroup, 0);
    for (int i = 0; i < records_.Count(); ++i) {
        const TRecordBlock* b = records_.GetRecord(i);
        if (b && b->Length()) stream.Write(b->Data.data(), b->Length());
    }
}

// ---- TEscherDrawing

TEscherDrawing::TEscherDrawing(TMSOPictures* group, TInternalNames* names, TXFonts* fonts)
    : group_(group), names_(names), fonts_(fonts) {
    if (group_) ++group_->drawings_;
}

TEscherDrawing::~TEscherDrawing() {
    if (group_) --group_->drawings_;
}

void TEscherDrawing::LoadFromStream(TXLSStream& stream, uint16_t length) {
    std::vector<uint8_t> data;
    if (!ReadData(stream, kMsoDrawing, length, data)) throw Exception("Unexpected end of MSODRAWING");
    records_.AddRecord(kMsoDrawing, data.data(), length);
    for (;;) {
        uint16_t next = stream.PeekRecordId();
        bool belongs = next == kMsoDrawing || next == kObj || next == kTxo || next == kRecordContinue || IsBof(next);
        if (!belongs || next == 0) return;
        TRecordHeader header;
        if (stream.ReadHeader(header) < 4 || !ReadData(stream, header.Id, header.Length, data)) return;
        records_.AddRecord(header.Id, data.data(), header.Length);
        if (IsBof(header.Id)) ReadSubstream(stream, records_);  // an embedded chart
    }
}

// ---- TSheetCharts

TSheetChart* TSheetCharts::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[static_cast<size_t>(index)].get();
}

void TSheetCharts::LoadChartSheet(TXLSStream& stream, const std::u16string& name, int32_t position, TXFonts*,
                                  const uint8_t* bof, uint16_t bofLength) {
    auto chart = std::make_unique<TSheetChart>();
    chart->Name = name;
    chart->Position = position;
    chart->Records.AddRecord(0x0809, bof, bofLength);
    TSheetChart* added = chart.get();
    items_.push_back(std::move(chart));
    ReadSubstream(stream, added->Records);
}

void TSheetCharts::SaveChartSheet(int index, TXLSStream& stream) const { GetItem(index)->Records.WriteAll(stream); }

}  // namespace xls
