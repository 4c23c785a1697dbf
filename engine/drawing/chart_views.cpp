#include "engine/drawing/chart_views.h"

#include "engine/drawing/chart_records.h"
#include "platform/exception.h"
#include "platform/format.h"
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

// ---- TRecordObject

TRecordObject::~TRecordObject() { Unbind(); }

void TRecordObject::Bind(TChartRecord* record) {
    if (record_ == record) return;
    Unbind();
    record_ = record;
    if (record_) record_->AddView(this);
}

void TRecordObject::SetRecords(TChartRecord* record) {
    if (record && record->Length() < MinLength()) record = nullptr;
    Bind(record);
}

void TRecordObject::Unbind() {
    if (record_) record_->RemoveView(this);
    record_ = nullptr;
}

void TRecordObject::Detach(TChartRecord* record) {
    if (record_ == record) record_ = nullptr;
}

void TRecordObject::CheckData() const {
    if (!record_) throw Exception(kNoData);
}

void TRecordObject::CheckChildIndex(int index) const {
    CheckData();
    if (index < 0 || index >= record_->Count()) throw Exception(kNoData);
}

// ---- texts, series, data points, labels

void TChartText::SetRecords(TChartRecord* record) { TRecordObject::SetRecords(record); }

TXFont* TChartText::Font() const {
    TChartRecord* text = Records();
    if (!text) return nullptr;
    TXFont* font = nullptr;
    ForChildren(text, [&font](int, TChartRecord* child) {
        if (child->RecId == kChartFontX) font = child->Font;
    });
    return font;
}

void TDataPoint::SetRecords(TChartRecord* record) {
    if (record && record->Count() == 0) throw Exception("DATAFORMAT has no child records");
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        switch (child->RecId) {
            case kChartLineFormat: LineFormat.SetRecords(child); break;
            case kChartMarkerFormat: MarkerFormat.SetRecords(child); break;
            case kChartAreaFormat: AreaFormat.SetRecords(child); break;
            case kChartPieFormat: PieFormat.SetRecords(child->Length() >= 2 ? child : nullptr); break;
            case kChartAttachedLabel: Label.SetRecords(child->Length() >= 2 ? child : nullptr); break;
            default: break;
        }
    });
}

void TXLSChartSerie::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    ValuesIndex = Values2Index = CategoryIndex = NameIndex = -1;
    BarShape.Unbind();
    DataPoints.clear();
    if (!Records()) return;
    ForChildren(record, [this](int i, TChartRecord* child) {
        if (child->RecId == kChartDataFormat && child->Length() >= 2) {
            if (GetU16(child->Data.data()) == 0xFFFF) {
                DefDataPoint.SetRecords(child);
                if (child->Count() > 0 && child->GetChild(0)->RecId == kChartBarShape3D &&
                    child->GetChild(0)->Length() >= 2)
                    BarShape.SetRecords(child->GetChild(0));
            } else {
                DataPoints.push_back(std::make_unique<TDataPoint>());
                DataPoints.back()->SetRecords(child);
            }
        } else if (child->RecId == kChartAI && child->Length() >= 8) {
            switch (child->Data[0]) {
                case 0: NameIndex = i; break;
                case 1: ValuesIndex = i; break;
                case 2: CategoryIndex = i; break;
                case 3: Values2Index = i; break;
                default: break;
            }
        }
    });
}

TXLSChartSerie* TXLSChartSeries::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[size_t(index)].get();
}

TXLSChartSerie* TXLSChartSeries::Add() {
    items_.push_back(std::make_unique<TXLSChartSerie>());
    return items_.back().get();
}

void TChartLabel::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        switch (child->RecId) {
            case kChartPos: PosRecord.SetRecords(child); break;
            case kChartAI: AIRecord.SetRecords(child); break;
            case kChartObjectLink: ObjectLinkRecord.SetRecords(child); break;
            case kChartSeriesText: SeriesTextRecord.SetRecords(child); break;
            default: break;
        }
    });
}

TChartLabel* TChartLabels::GetItem(int index) const {
    CheckListIndex(index, Count());
    return items_[size_t(index)].get();
}

TChartLabel* TChartLabels::Add() {
    items_.push_back(std::make_unique<TChartLabel>());
    return items_.back().get();
}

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

// ---- chart groups, axes, plot area

void TChartStyle::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        switch (child->RecId) {
            case kChartLegend: Legend.SetRecords(child); break;
            case kChart3D: Chart3D.SetRecords(child); break;
            case kChartDataFormat:
                if (child->Length() >= 6 && GetU16(&child->Data[4]) > 0xF000) DefDatapoint.SetRecords(child);
                break;
            default: break;
        }
    });
}

TXLSChartType TChartStyleScatter::GetChartType() const {
    TChartRecord* group = Records();
    if (group && group->Count() > 0) {
        TChartRecord* scatter = group->GetChild(0);
        if (scatter->Length() >= 6 && (GetU16(&scatter->Data[4]) & 1)) return xctBubble;
    }
    return xctScatter;
}

void TChartAxis::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        if (child->RecId == kChartTick) TickFormat.SetRecords(child);
        else BindScaling(child);
    });
}

void TCategoryAxis::BindScaling(TChartRecord* child) {
    if (child->RecId == kChartCatSerRange) CatSerAxisScaling.SetRecords(child);
}

void TSerieAxis::BindScaling(TChartRecord* child) {
    if (child->RecId == kChartCatSerRange) CatSerAxisScaling.SetRecords(child);
}

void TValueAxis::BindScaling(TChartRecord* child) {
    if (child->RecId == kChartValueRange) ValueAxisScaling.SetRecords(child);
}

namespace {

std::unique_ptr<TChartStyle> NewStyle(uint16_t id) {
    switch (id) {
        case kChartBar: return std::make_unique<TChartStyleBarColumn>();
        case kChartLine: return std::make_unique<TChartStyleLine>();
        case kChartPie: return std::make_unique<TChartStylePie>();
        case kChartArea: return std::make_unique<TChartStyleArea>();
        case kChartScatter: return std::make_unique<TChartStyleScatter>();
        case kChartRadar: return std::make_unique<TChartStyleRadar>();
        case kChartSurface: return std::make_unique<TChartStyleSurface>();
        case kChartRadarArea: return std::make_unique<TChartStyleRadarArea>();
        case kChartBopPop: return std::make_unique<TChartStyleBopPop>();
        default: throw Exception(Format("Unknown chart style %.4X", id));
    }
}

}  // namespace

void TChartPlotArea::SetRecords(TChartRecord* record) {
    TRecordObject::SetRecords(record);
    if (!Records()) return;
    ForChildren(record, [this](int, TChartRecord* child) {
        switch (child->RecId) {
            case kChartChartFormat: {
                if (child->Count() == 0) throw Exception("Chart style record is missing");
                std::unique_ptr<TChartStyle> style = NewStyle(child->GetChild(0)->RecId);
                style->SetRecords(child);
                ChartStyle = std::move(style);
                break;
            }
            case kChartAxis: {
                if (child->Length() < 2) break;
                const uint16_t type = GetU16(child->Data.data());
                switch (type) {
                    case 0: CategoryAxis.SetRecords(child); break;
                    case 1: ValueAxis.SetRecords(child); break;
                    case 2: SerieAxis.SetRecords(child); break;
                    default: throw Exception(Format("Unknown axis type %d", int(type)));
                }
                break;
            }
            case kChartFrame: Frame.SetRecords(child); break;
            default: break;
        }
    });
}

}  // namespace xls
