#pragma once
// The views of a chart's plot area: its chart group with the group's style, 3-D view and
// legend, its three axes with their scalings, and its frame.
#include <cstdint>
#include <memory>

#include "engine/drawing/chart_legend.h"
#include "engine/drawing/chart_views.h"

namespace xls {

enum TChart3DOption : uint8_t { c3doPerspectiveTrans, c3doClusterdCols, c3doAutoScaling, c3do2dWalls };
using TChart3DOptions = uint8_t;  // bit n for member n

// CHART3D: the 3-D view of a chart group.
class TChart3D : public TRecordObject {
public:
    int GetRotation() const;
    void SetRotation(int value);  // 0 to 360
    int GetElevation() const;
    void SetElevation(int value);  // -90 to 90
    int GetDistance() const;
    void SetDistance(int value);  // 0 to 100
    int GetRelHeight() const;
    void SetRelHeight(int value);  // the low 16 bits are stored
    int GetRelDepth() const;
    void SetRelDepth(int value);
    int GetSeriesSpace() const;
    void SetSeriesSpace(int value);
    TChart3DOptions GetOptions() const;
    void SetOptions(TChart3DOptions options);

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

    // Bit 0 of the group's flags: each data point in a colour of its own.
    bool GetVaryColors() const;
    void SetVaryColors(bool value);
    bool GetHasDefDataPoint() const { return DefDatapoint.IsBound(); }
    void SetHasDefDataPoint(bool value);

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
    // Bit 0 of the BAR record's flags: bars drawn across rather than upright.
    bool GetHorizontal() const;
    void SetHorizontal(bool value);
};
class TChartStyleSurface : public TChartStyle {
public:
    TXLSChartType GetChartType() const override { return xctSurface; }
};
// A scatter group with the bubble flag (bit 0 of its flags at 4) draws bubbles.
class TChartStyleScatter : public TChartStyle {
public:
    TXLSChartType GetChartType() const override;
    void SetBubbles(bool value);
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

enum TCatSerAxisScalingOption : uint8_t { csasoCrossesMidCategory, csasoValueCrossesRight, csasoReverseCategories };
using TCatSerAxisScalingOptions = uint8_t;  // bit n for member n

// CATSERRANGE: where the value axis crosses and how often labels and ticks come.
class TCatSerAxisScaling : public TRecordObject {
public:
    int GetCrossingPoint() const;
    void SetCrossingPoint(int value);  // at least 1
    int GetLabelsFrequency() const;
    void SetLabelsFrequency(int value);
    int GetTickMarksFrequency() const;
    void SetTickMarksFrequency(int value);
    TCatSerAxisScalingOptions GetOptions() const;
    void SetOptions(TCatSerAxisScalingOptions options);

protected:
    size_t MinLength() const override { return 8; }
};

enum TValueAxisScalingOption : uint8_t { vasoLogScale, vasoReverse, vasoCategoryAxisCrossing };
using TValueAxisScalingOptions = uint8_t;  // bit n for member n

// VALUERANGE: the value axis's bounds and units; a value of 0 leaves one automatic.
class TValueAxisScaling : public TRecordObject {
public:
    double GetMinValue() const { return Value(0); }
    void SetMinValue(double value) { SetValue(0, 0x01, value); }
    double GetMaxValue() const { return Value(8); }
    void SetMaxValue(double value) { SetValue(8, 0x02, value); }
    double GetMajorInc() const { return Value(16); }
    void SetMajorInc(double value) { SetValue(16, 0x04, value); }
    double GetMinorInc() const { return Value(24); }
    void SetMinorInc(double value) { SetValue(24, 0x08, value); }
    double GetCategoryAxisCrossing() const { return Value(32); }
    void SetCategoryAxisCrossing(double value) { SetValue(32, 0x10, value); }
    TValueAxisScalingOptions GetOptions() const;
    void SetOptions(TValueAxisScalingOptions options);

protected:
    size_t MinLength() const override { return 42; }

private:
    double Value(size_t at) const;
    void SetValue(size_t at, uint16_t automatic, double value);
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

    // A plot area without a chart group raises "Property has no data." from these.
    TXLSChartType GetChartType() const;
    // Builds the chart group anew for another type; bubbles and scatter points differ
    // only in the group's bubble flag.
    void SetChartType(TXLSChartType type);
    bool GetIs3D() const;
    void SetIs3D(bool value);
    bool GetHasLegend() const;
    void SetHasLegend(bool value);

private:
    TChartStyle& Style() const;
};

}  // namespace xls
