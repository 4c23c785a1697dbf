#pragma once
// The series side of an embedded chart's object model: texts, series, their data points
// with line, area and marker formats, and the chart's labels.
#include <memory>
#include <vector>

#include "engine/drawing/chart_record_object.h"

namespace xls {

class TXFont;

// TEXT: a text of the chart, with the font of its last FONTX.
class TChartText : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TXFont* Font() const;

protected:
    size_t MinLength() const override { return 28; }
};

class TLineFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 12; }
};

class TAreaFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 16; }
};

class TMarkerFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 20; }
};

// DATAFORMAT: one data point, or with point index 0xFFFF the whole series.
class TDataPoint : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TLineFormat LineFormat;
    TAreaFormat AreaFormat;
    TMarkerFormat MarkerFormat;
    TRecordObject PieFormat;
    TRecordObject Label;

protected:
    size_t MinLength() const override { return 8; }
};

// SERIES: where its AI records stand, its data points.
class TXLSChartSerie : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    int ValuesIndex = -1;
    int Values2Index = -1;
    int CategoryIndex = -1;
    int NameIndex = -1;
    TRecordObject BarShape;
    TDataPoint DefDataPoint;
    std::vector<std::unique_ptr<TDataPoint>> DataPoints;
};

class TXLSChartSeries {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TXLSChartSerie* GetItem(int index) const;
    TXLSChartSerie* Add();
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXLSChartSerie>> items_;
};

// TEXT of the chart level: a label, with its position, link and text records.
class TChartLabel : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TRecordObject PosRecord;
    TRecordObject AIRecord;
    TRecordObject ObjectLinkRecord;
    TRecordObject SeriesTextRecord;
};

class TChartLabels {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TChartLabel* GetItem(int index) const;
    TChartLabel* Add();
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TChartLabel>> items_;
};

}  // namespace xls
