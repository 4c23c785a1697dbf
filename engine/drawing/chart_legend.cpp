#include "engine/drawing/chart_legend.h"

#include "engine/drawing/chart_records.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

constexpr const char* kNoData = "Property has no data.";

// Calls f for each child of the record, in order.
template <typename F>
void ForChildren(TChartRecord* record, F f) {
    for (int i = 0; i < record->Count(); ++i) f(i, record->GetChild(i));
}

}  // namespace

// ---- fill effects, frames, legend

TGelFrame::~TGelFrame() { ReleaseUpdate(); }

void TGelFrame::ReleaseUpdate() {
    // The table goes back into the record, which from now on is written as it stands.
    if (auto* update = dynamic_cast<TChartRecordUpdate*>(Records())) {
        UpdateRecord();
        update->OnUpdate = nullptr;
    }
}

void TGelFrame::Detach(TChartRecord* record) {
    if (record == Records()) others_.clear();
    TRecordObject::Detach(record);
}

void TGelFrame::SetRecords(TChartRecord* record) {
    ReleaseUpdate();
    TRecordObject::SetRecords(nullptr);
    Table.Clear();
    Table.PropCount = 0;
    others_.clear();
    written_.clear();
    if (!record) return;
    TMSOReader r(record->Data.data(), record->Length(), "Error while reading GELFRAME");
    if (r.Left() < 8) throw Exception("First MSO record in Gelframe is not OPT");
    bool first = true;
    TOPT table;
    std::vector<uint8_t> others;
    while (r.Left() > 0) {
        const size_t at = r.Position();
        TMSOHeader h = r.Header();
        if (first && h.RecType != kMsoOpt) throw Exception("First MSO record in Gelframe is not OPT");
        first = false;
        std::vector<uint8_t> body = r.Bytes(h.Length);
        if (h.RecType == kMsoOpt) {
            table.LoadFromBuffer(body.data(), body.size(), h.Instance());
            table.PropCount = h.Instance();
        } else {
            // Records beside the property table (a second table of other properties) are
            // kept as read and written after it.
            others.insert(others.end(), record->Data.begin() + long(at), record->Data.begin() + long(r.Position()));
        }
    }
    table.CopyTo(Table);
    Table.PropCount = table.PropCount;
    others_ = std::move(others);
    Bind(record);
    written_ = TableBytes();
    if (auto* update = dynamic_cast<TChartRecordUpdate*>(record))
        update->OnUpdate = [this](TChartRecord&) { UpdateRecord(); };
}

std::vector<uint8_t> TGelFrame::TableBytes() const {
    std::vector<uint8_t> out;
    Table.WriteTo(out, true);
    out.insert(out.end(), others_.begin(), others_.end());
    return out;
}

void TGelFrame::UpdateRecord() {
    TChartRecord* record = Records();
    if (!record) return;
    // A table left as it was read leaves the record's bytes as they were.
    std::vector<uint8_t> now = TableBytes();
    if (now == written_) return;
    record->Data = now;
    written_ = std::move(now);
}

TMSOBlipType TGelFrame::PictureType() const {
    int i = Table.IndexOf(0x186);
    if (i < 0 || Table.GetValueAt(i) == 0) return msoblipERROR;
    const std::vector<uint8_t>& data = Table.GetComplexData(i);
    if (data.size() < 2) return msoblipUNKNOWN;
    switch (GetU16(data.data()) >> 4) {
        case 0x3D4: return msoblipEMF;
        case 0x216: return msoblipWMF;
        case 0x542: return msoblipPICT;
        case 0x46A: return msoblipJPEG;
        case 0x6E0: return msoblipPNG;
        case 0x7A8: return msoblipDIB;
        default: return msoblipUNKNOWN;
    }
}

void TPaintFrame::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        switch (child->RecId) {
            case kChartLineFormat: LineFormat.SetRecords(child); break;
            case kChartAreaFormat: AreaFormat.SetRecords(child); break;
            case kChartGelFrame: FillEffects.SetRecords(child); break;
            default: break;
        }
    });
}

void TChartLegend::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        if (child->RecId == kChartFrame) Frame.SetRecords(child);
    });
}

uint8_t TChartLegend::GetLegendType() const {
    CheckData();
    return Records()->Data[16];
}

}  // namespace xls
