#pragma once
// The series side of an embedded chart's object model: texts, series, their data points
// with line, area and marker formats, and the chart's labels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/xls_types.h"
#include "engine/drawing/chart_record_object.h"

namespace xls {

class TFormulaHandler;
class TXFont;

enum TChartLineStyle : uint8_t {
    clsSolid, clsDash, clsDot, clsDashDot, clsDashDotDot, clsNone, clsDarkGray, clsMediumGray, clsLightGray
};
enum TChartMarkerStyle : uint8_t {
    cmsNone, cmsSquare, cmsDiamond, cmsTriangle, cmsX, cmsStar, cmsDowJones, cmsStandardDeviation, cmsCircle, cmsPlus
};
enum TChartDataLabel : uint8_t { cdlValue, cdlValuePercent, cdlSmoothedLine, cdlCategory, cdlBubbleSize };
using TChartDataLabels = uint8_t;  // bit n for member n
enum TSerieItemGeomtery : uint8_t {
    sigDefault, sigCylinder, sigPyramid, sigChoppedPyramid, sigCone, sigChoppedCone, sigLast
};

// The longest series name a SERIESTEXT holds (its character count is one byte).
constexpr int kMaxSeriesNameLength = 255;

// TEXT: a text of the chart, with the font of its last FONTX.
class TChartText : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TXFont* Font() const;
    TExcelColor GetColor() const;
    // Also turns the automatic colour off.
    void SetColor(TExcelColor value);

protected:
    size_t MinLength() const override { return 28; }
};

// LINEFORMAT. A colour is written as its palette index and the palette's colour beside it.
class TLineFormat : public TRecordObject {
public:
    TExcelColor GetLineColor() const;
    void SetLineColor(TExcelColor value);
    TChartLineStyle GetLineStyle() const;
    void SetLineStyle(TChartLineStyle value);
    bool GetAutomatic() const;
    void SetAutomatic(bool value);
    // A black automatic line of the default weight.
    void SetDefaults();

protected:
    size_t MinLength() const override { return 12; }
};

class TAreaFormat : public TRecordObject {
public:
    TExcelFillPattern GetPattern() const;
    void SetPattern(TExcelFillPattern value);
    TExcelColor GetForegroundColor() const;
    void SetForegroundColor(TExcelColor value);
    TExcelColor GetBackgroundColor() const;
    void SetBackgroundColor(TExcelColor value);
    bool GetSwapColorWhenNeg() const;
    void SetSwapColorWhenNeg(bool value);
    bool GetAutomatic() const;
    void SetAutomatic(bool value);
    // A white automatic solid fill.
    void SetDefaults();

protected:
    size_t MinLength() const override { return 16; }
};

class TMarkerFormat : public TRecordObject {
public:
    TChartMarkerStyle GetMarkerStyle() const;
    // Also turns the automatic marker off.
    void SetMarkerStyle(TChartMarkerStyle value);
    TExcelColor GetForegroundColor() const;
    void SetForegroundColor(TExcelColor value);
    TExcelColor GetBackgroundColor() const;
    void SetBackgroundColor(TExcelColor value);
    bool GetAutomatic() const;
    void SetAutomatic(bool value);
    int32_t GetSize() const;
    void SetSize(int32_t value);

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

    int GetPointIndex() const;
    // 0 to 65534 for a single point; 65535 (the whole series) only for the series' own.
    void SetPointIndex(int value);
    int GetPieSliceDist() const;
    void SetPieSliceDist(int value);
    TChartDataLabels GetDataLablel() const;
    void SetDataLablel(TChartDataLabels value);

protected:
    size_t MinLength() const override { return 8; }
};

// SERIES: where its AI records stand, its data points. The formulas of its AI records go
// through the workbook's formula handler.
class TXLSChartSerie : public TRecordObject {
public:
    explicit TXLSChartSerie(TFormulaHandler* handler = nullptr) : handler_(handler) {}
    void SetRecords(TChartRecord* record) override;
    int ValuesIndex = -1;
    int Values2Index = -1;
    int CategoryIndex = -1;
    int NameIndex = -1;
    TRecordObject BarShape;
    TDataPoint DefDataPoint;
    std::vector<std::unique_ptr<TDataPoint>> DataPoints;

    std::u16string GetValues() const { return GetFormula(ValuesIndex); }
    void SetValues(const std::u16string& value) { SetFormula(ValuesIndex, value); }
    std::u16string GetValues2() const { return GetFormula(Values2Index); }
    void SetValues2(const std::u16string& value) { SetFormula(Values2Index, value); }
    std::u16string GetCategory() const { return GetFormula(CategoryIndex); }
    void SetCategory(const std::u16string& value) { SetFormula(CategoryIndex, value); }
    // A typed name reads in double quotes; a name taken from a cell reads as its text.
    std::u16string GetSerieName() const;
    // A value in double quotes is typed text; any other a formula.
    void SetSerieName(const std::u16string& value);
    bool GetHasDefDataPoint() const;
    void SetHasDefDataPoint(bool value);
    TSerieItemGeomtery GetGeomtery() const;
    void SetGeomtery(TSerieItemGeomtery value);

private:
    TFormulaHandler* handler_;
    TChartRecord* AI(int index) const;
    std::u16string GetFormula(int index) const;
    void SetFormula(int index, const std::u16string& text);
    void BindBarShape();
};

class TXLSChartSeries {
public:
    explicit TXLSChartSeries(TFormulaHandler* handler = nullptr) : handler_(handler) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TXLSChartSerie* GetItem(int index) const;
    TXLSChartSerie* Add();
    void Clear() { items_.clear(); }
    void SetFormulaHandler(TFormulaHandler* handler) { handler_ = handler; }

private:
    TFormulaHandler* handler_;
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
