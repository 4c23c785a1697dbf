#pragma once
// The owners of chart record trees: the client object of an embedded chart's shape, and
// the workbook's chart sheets; and the object model of each embedded chart, bound to its
// tree when the sheet's drawing is read.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/chart_records.h"
#include "engine/drawing/chart_plot.h"
#include "engine/drawing/chart_views.h"
#include "engine/drawing/drw_anchor.h"
#include "engine/drawing/shapes.h"

namespace xls {

class TXLSStream;
class TEscherGroup;
using TMSOPictures = TEscherGroup;

// An embedded chart: the substream that follows its shape's OBJ record, as a record tree,
// and the chart's own drawing when the substream holds one.
class TShapeOutsideMsoChart : public TShapeOutsideMso, public TChartRecordOwner {
public:
    TShapeOutsideMsoChart(uint16_t objId, TMSOPictures* group, TXFonts* fonts);
    ~TShapeOutsideMsoChart() override;

    TChartRecord Records;
    std::unique_ptr<TEscherDrawing> Drawing;
    TMSOPictures* DrawingGroup;
    TXFonts* Fonts;

    // Reads the substream (BOF to EOF) from the records.
    void ReadFromRecords(const std::vector<TRecordBlock>& records);
    void Write(TDrawingRecordWriter& writer) const override;
    // The whole substream, and the shapes of the chart's own drawing with ids of their
    // own; the series keep their references.
    bool CanCopy() const override { return true; }
    std::unique_ptr<TShapeOutsideMso> Copy() const override;

    TXFonts* ChartFonts() const override { return Fonts; }
    TEscherDrawing* ChartDrawing() const override { return Drawing.get(); }
    TEscherDrawing& NewChartDrawing() override;
};

// A chart sheet: its name, its place among all sheets of the file, its records and its
// drawing.
class TSheetChart : public TChartRecordOwner {
public:
    TSheetChart(TMSOPictures* group, TXFonts* fonts);
    ~TSheetChart() override;

    std::u16string Name = u"Chart";
    int32_t Position = 0;
    TChartRecord Records;

    TEscherDrawing* Drawing() const { return drawing_.get(); }
    TXFonts* ChartFonts() const override { return fonts_; }
    TEscherDrawing* ChartDrawing() const override { return drawing_.get(); }
    TEscherDrawing& NewChartDrawing() override;

private:
    TMSOPictures* group_;
    TXFonts* fonts_;
    std::unique_ptr<TEscherDrawing> drawing_;
};

class TSheetCharts {
public:
    explicit TSheetCharts(TMSOPictures* group) : group_(group) {}

    int Count() const { return static_cast<int>(items_.size()); }
    TSheetChart* GetItem(int index) const;
    void Clear() { items_.clear(); }
    // Appends a chart sheet whose BOF was just read (its data given) and reads its
    // substream up to and including its EOF.
    void LoadChartSheet(TXLSStream& stream, const std::u16string& name, int32_t position, TXFonts* fonts,
                        const uint8_t* bof, uint16_t bofLength);
    // Writes a chart sheet's substream, BOF to EOF.
    void SaveChartSheet(int index, TXLSStream& stream) const;

private:
    TMSOPictures* group_;
    std::vector<std::unique_ptr<TSheetChart>> items_;
};

enum TChartSheetOption : uint8_t { csoOnlyVisibleCells, csoDoNotSize };
using TChartSheetOptions = uint8_t;  // bit n for member n

// The object model of one embedded chart over the record tree of its shape's client.
class TDrwChart : public TDrwAnchor {
public:
    TChartText DefaultTextA;
    TChartText DefaultTextB;
    TXLSChartSeries Series;
    TChartPlotArea PlotArea;
    TChartLabels Labels;
    TPaintFrame Frame;
    // The tree's root, its CHART and SHTPROPS records.
    TRecordObject Records;
    TRecordObject ChartRecord;
    TRecordObject SheetPropsRecord;

    // The name of the sheet that holds the chart (set by its collection), whose column A
    // the values of a new series name.
    std::function<std::u16string()> SheetName;

    // Binds the model to the records of the tree.
    void BuildModel(TChartRecord* root);
    // A new series after the last one, from the template of a new series: its values
    // A1:A10 of the chart's sheet, no categories and no name until they are set.
    TXLSChartSerie* AddSeries();
    TChartSheetOptions GetSheetOptions() const;
    // The series of a new chart or a new series: its values A1:A10 of the chart's sheet.
    void NameOwnSheet(TXLSChartSerie& series);
    void SetSheetOptions(TChartSheetOptions options);
};

// The embedded charts of a worksheet, one item per chart shape the drawing read.
class TDrwCharts {
public:
    // The sheet's drawing, in which new charts are made.
    TEscherDrawing* Drawing = nullptr;
    // The workbook's formula handler, through which the charts' series formulas go.
    TFormulaHandler* FormulaHandler = nullptr;
    // The name of the sheet, whose cells a new chart's series names.
    std::function<std::u16string()> SheetName;
    int Count() const { return static_cast<int>(items_.size()); }
    TDrwChart* GetItem(int index) const;
    void Clear() { items_.clear(); }
    // Takes a chart shape the drawing read: a new item bound to its client's records.
    TDrwChart* AddFromShape(TShape* shape);
    // Drops the item of a shape the drawing removes.
    void RemoveShape(const TShape* shape);
    // A new embedded chart: a new chart shape with a whole default substream (a column
    // chart with one series over A1:A10 of this sheet, a legend at the right), its model
    // built over it.
    TDrwChart* Add();
    // The first series of a chart the drawing's factory just made names A1:A10 of this
    // sheet, where the template names the sheet at the first place of the workbook's
    // references (none in a workbook without them: "#REF!").
    void NameOwnSheet(TShapeOutsideMsoChart& client) const;

private:
    std::vector<std::unique_ptr<TDrwChart>> items_;
    int nextId_ = 0;
};

}  // namespace xls
