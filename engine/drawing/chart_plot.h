#pragma once
// The views of a chart's plot area: its chart group with the group's style, 3-D view and
// legend, its three axes with their scalings, and its frame.
#include <cstdint>
#include <memory>

#include "engine/drawing/chart_legend.h"
#include "engine/drawing/chart_views.h"

namespace xls {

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
