#pragma once
// The object model of an embedded chart: views bound to records of its record tree. A view
// reads and writes inside the one record it is bound to; a record shorter than the view
// needs leaves the view unbound, and a record that is freed unbinds every view into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drawing/mso_picture.h"
#include "engine/drawing/mso_records.h"

namespace xls {

class TChartRecord;
class TXFont;

class TRecordObject {
public:
    TRecordObject() = default;
    virtual ~TRecordObject();
    TRecordObject(const TRecordObject&) = delete;
    TRecordObject& operator=(const TRecordObject&) = delete;

    // Binds the view to the record; one shorter than MinLength leaves it unbound.
    virtual void SetRecords(TChartRecord* record);
    TChartRecord* Records() const { return record_; }
    bool IsBound() const { return record_ != nullptr; }
    // Raises "Property has no data." when the view is unbound.
    void CheckData() const;
    // As CheckData, and raises the same unless the bound record has that child.
    void CheckChildIndex(int index) const;
    void Unbind();
    // Called by a record that is being freed.
    virtual void Detach(TChartRecord* record);

protected:
    // The bytes a record needs for the fields the view reads and writes.
    virtual size_t MinLength() const { return 0; }
    // Binds to the record as it is (a child view of the record's bound holder).
    void Bind(TChartRecord* record);

private:
    TChartRecord* record_ = nullptr;
};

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

class TTickFormat : public TRecordObject {};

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

// GELFRAME: the fill effects, held as a property table while the chart is in memory and
// written back into the record before every save.
class TGelFrame : public TRecordObject {
public:
    ~TGelFrame() override;
    void SetRecords(TChartRecord* record) override;
    void Detach(TChartRecord* record) override;
    TOPT Table;
    // Writes the table into the record.
    void UpdateRecord();
    TMSOBlipType PictureType() const;

private:
    std::vector<uint8_t> others_;   // records beside the table, as read
    std::vector<uint8_t> written_;  // the record's data as the table last gave it
    void ReleaseUpdate();
    std::vector<uint8_t> TableBytes() const;
};

// FRAME: its line format, area format and fill effects.
class TPaintFrame : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TLineFormat LineFormat;
    TAreaFormat AreaFormat;
    TGelFrame FillEffects;

protected:
    size_t MinLength() const override { return 4; }
};

enum TChartLegendType : uint8_t { cltBottom, cltCorner, cltTop, cltRight, cltLeft, cltNotDocked };

class TChartLegend : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TPaintFrame Frame;
    // The type byte as stored (7 for a legend that is not docked).
    uint8_t GetLegendType() const;

protected:
    size_t MinLength() const override { return 20; }
};

class TChart3D : public TRecordObject {
protected:
    size_t MinLength() const override { return 14; }
};

enum TXLSChartType : uint8_t {
    xctNone, xctArea, xctBubble, xctColumn, xctLine, xctPie, xctRadar, xctScatter, xctSurface
};

// CHARTFORMAT: a chart group, its legend, 3-D view and default data format.
class TChartStyle : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    virtual TXLSChartType GetChartType() const { return xctNone; }
    TChart3D Chart3D;
    TChartLegend Legend;
    TDataPoint DefDatapoint;

protected:
    size_t MinLength() const override { return 18; }
};

class TChartStyleArea : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctArea; }
};
class TChartStyleBarColumn : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctColumn; }
};
class TChartStyleSurface : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctSurface; }
};
// A scatter group with the bubble flag (bit 0 of its flags at 4) draws bubbles.
class TChartStyleScatter : public TChartStyle {
public:
    TXLSChartType GetChartType() const override;
};
class TChartStylePie : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctPie; }
};
class TChartStyleBopPop : public TChartStyle {};
class TChartStyleLine : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctLine; }
};
class TChartStyleRadar : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctRadar; }
};
class TChartStyleRadarArea : public TChartStyle {};

class TCatSerAxisScaling : public TRecordObject {
protected:
    size_t MinLength() const override { return 8; }
};

class TValueAxisScaling : public TRecordObject {
protected:
    size_t MinLength() const override { return 42; }
};

// AXIS: its tick format and scaling.
class TChartAxis : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TTickFormat TickFormat;

protected:
    size_t MinLength() const override { return 2; }
    virtual void BindScaling(TChartRecord*) {}
};

class TCategoryAxis : public TChartAxis {
public:
    TCatSerAxisScaling CatSerAxisScaling;

protected:
    void BindScaling(TChartRecord* child) override;
};

class TSerieAxis : public TChartAxis {
public:
    TCatSerAxisScaling CatSerAxisScaling;

protected:
    void BindScaling(TChartRecord* child) override;
};

class TValueAxis : public TChartAxis {
public:
    TValueAxisScaling ValueAxisScaling;

protected:
    void BindScaling(TChartRecord* child) override;
};

// AXISPARENT: the plot area, its axes, chart group and frame.
class TChartPlotArea : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TCategoryAxis CategoryAxis;
    TSerieAxis SerieAxis;
    TValueAxis ValueAxis;
    std::unique_ptr<TChartStyle> ChartStyle;
    TPaintFrame Frame;
    TXLSChartType GetChartType() const { return ChartStyle ? ChartStyle->GetChartType() : xctNone; }
};

}  // namespace xls
