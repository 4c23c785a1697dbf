#include "engine/drawing/chart_plot.h"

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
