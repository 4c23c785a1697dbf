#include "engine/drawing/chart_series.h"

#include "engine/drawing/chart_records.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

// Calls f(index, child) for each child of the record, in order.
template <typename F>
void ForChildren(TChartRecord* record, F f) {
    for (int i = 0; i < record->Count(); ++i) f(i, record->GetChild(i));
}

}  // namespace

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

}  // namespace xls
