// The plot area, chart styles, axes, 3-D view, legend, frames and fill effects of a chart:
// their fields read and written inside their records, the records they add standing where
// the file format orders them, chart types changed and back, and fill effects kept byte
// for byte. The edited fixtures are saved to a directory that chart_edit_oracles.py has
// Gnumeric and LibreOffice read (ORV2_CHART_EDITS names it; a fresh one otherwise).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

using testcommon::MessageOf;
using Bytes = std::vector<uint8_t>;

const Bytes kBof = {0x00, 0x06, 0x20, 0x00, 0x46, 0x18, 0xCD, 0x07, 0xC1, 0x80, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00};

TRecordBlock R(uint16_t id, Bytes data = {}) { return TRecordBlock{id, std::move(data)}; }

std::string Fixture(const char* name) { return std::string(ORV2_FIXTURES) + "/charts/" + name; }

std::string Ids(const TChartRecord* record) {
    std::string s;
    for (int i = 0; i < record->Count(); ++i) {
        char id[8];
        snprintf(id, sizeof id, "%04X", record->GetChild(i)->RecId);
        s += (s.empty() ? "" : " ") + std::string(id);
        if (record->GetChild(i)->Count() > 0) s += "{" + Ids(record->GetChild(i)) + "}";
    }
    return s;
}

// An embedded chart's substream: CHART { AXISPARENT { AXIS (category) { CATSERRANGE },
// AXIS (value) { VALUERANGE }, CHARTFORMAT { BAR, CHARTFORMATLINK, SERIESLIST, DATAFORMAT } } }.
std::vector<TRecordBlock> ColumnChart() {
    Bytes range(42);
    return {R(0x0809, kBof), R(0x0012, {0, 0}), R(0x1002, Bytes(16)), R(0x1033), R(0x1041, Bytes(18)), R(0x1033),
            R(0x101D, Bytes(18)), R(0x1033), R(0x1020, {1, 0, 1, 0, 1, 0, 1, 0}), R(0x1034),
            R(0x101D, {1, 0, 0, 0}), R(0x1033), R(0x101F, range), R(0x1034),
            R(0x1014, Bytes(20)), R(0x1033), R(0x1017, {0, 0, 0x96, 0, 0, 0}), R(0x1022, Bytes(10)),
            R(0x1016, {2, 0, 1, 0}), R(0x1006, {0, 0, 0, 0, 0xFD, 0xFF, 0, 0}), R(0x1033), R(0x105F, {0, 0}),
            R(0x1034), R(0x1034), R(0x1034), R(0x1034), R(0x000A)};
}

struct TChartOn {
    TEscherGroup Group;
    std::unique_ptr<TShapeOutsideMsoChart> Client;
    TDrwChart Model;
    explicit TChartOn(const std::vector<TRecordBlock>& records)
        : Client(std::make_unique<TShapeOutsideMsoChart>(0, &Group, nullptr)) {
        Client->ReadFromRecords(records);
        Model.BuildModel(&Client->Records);
    }
    TChartRecord* GroupRecord() { return Model.PlotArea.ChartStyle->Records(); }
};

TEST(ChartPlot, ScalingsAnd3DViewReadAndWriteTheirFields) {
    TChartOn chart(ColumnChart());
    TChartPlotArea& plot = chart.Model.PlotArea;
    TValueAxisScaling& value = plot.ValueAxis.ValueAxisScaling;
    const uint8_t* flags = &value.Records()->Data[40];
    value.SetMinValue(10.5);
    EXPECT_EQ(value.GetMinValue(), 10.5);
    EXPECT_EQ(GetU16(flags) & 1, 0);
    value.SetMinValue(0.0);
    EXPECT_EQ(GetU16(flags) & 1, 1);
    value.SetMaxValue(30);
    value.SetMajorInc(5);
    value.SetCategoryAxisCrossing(0);
    EXPECT_EQ(GetU16(flags), 0x0011);
    SetU16(&value.Records()->Data[40], 0x01E0);
    value.SetOptions(1u << vasoReverse);
    EXPECT_EQ(GetU16(flags), 0x0140);
    EXPECT_EQ(value.GetOptions(), 1u << vasoReverse);

    TCatSerAxisScaling& cat = plot.CategoryAxis.CatSerAxisScaling;
    cat.SetOptions(1u << csasoReverseCategories);
    EXPECT_EQ(GetU16(&cat.Records()->Data[6]), 0x0004);
    EXPECT_EQ(cat.GetOptions(), 1u << csasoReverseCategories);
    cat.SetLabelsFrequency(70000);
    EXPECT_EQ(cat.GetLabelsFrequency(), 4464);
    for (auto set : {&TCatSerAxisScaling::SetCrossingPoint, &TCatSerAxisScaling::SetLabelsFrequency,
                     &TCatSerAxisScaling::SetTickMarksFrequency})
        EXPECT_EQ(MessageOf([&] { (cat.*set)(0); }), "Value out of range");
    EXPECT_EQ(cat.GetCrossingPoint(), 1);
    EXPECT_EQ(MessageOf([&] { plot.SerieAxis.CatSerAxisScaling.GetOptions(); }), "Property has no data.");

    // The 3-D view: added with its defaults, its fields checked, removed again.
    EXPECT_FALSE(plot.GetIs3D());
    plot.SetIs3D(true);
    TChart3D& view = plot.ChartStyle->Chart3D;
    EXPECT_EQ(view.GetRotation(), 20);
    EXPECT_EQ(view.GetOptions(), (1u << c3doClusterdCols) | (1u << c3doAutoScaling));
    view.SetElevation(-20);
    EXPECT_EQ(view.GetElevation(), -20);
    struct {
        std::function<void()> set;
    } invalid[] = {{[&] { view.SetElevation(91); }}, {[&] { view.SetRotation(361); }},
                   {[&] { view.SetDistance(-1); }}, {[&] { view.SetDistance(101); }}};
    for (auto& c : invalid) EXPECT_EQ(MessageOf(c.set), "Invalid value");
    EXPECT_EQ(view.GetElevation(), -20);
    view.SetRelHeight(70000);
    EXPECT_EQ(view.GetRelHeight(), 4464);
    view.SetOptions(1u << c3do2dWalls);
    EXPECT_EQ(GetU16(&view.Records()->Data[12]), 0x0030);  // bit 4 stays
    plot.SetIs3D(false);
    EXPECT_FALSE(plot.GetIs3D());
    EXPECT_EQ(MessageOf([&] { view.GetRotation(); }), "Property has no data.");
}

TEST(ChartPlot, AddedRecordsStandWhereTheFileOrdersThem) {
    TChartOn chart(ColumnChart());
    TChartPlotArea& plot = chart.Model.PlotArea;
    TChartRecord* group = chart.GroupRecord();
    EXPECT_EQ(Ids(group), "1017 1022 1016 1006{105F}");
    plot.SetHasLegend(true);
    EXPECT_EQ(Ids(group), "1017 1022 1016 1015{104F 1025{104F 1051}} 1006{105F}");
    plot.SetIs3D(true);
    EXPECT_EQ(Ids(group), "1017 1022 1016 103A 1015{104F 1025{104F 1051}} 1006{105F}");
    TChartLegend& legend = plot.ChartStyle->Legend;
    EXPECT_EQ(legend.GetLegendType(), cltRight);
    EXPECT_EQ(legend.GetLegendSpacing(), clsMedium);
    EXPECT_FALSE(legend.GetHasFrame());
    // Setting what is there changes nothing.
    plot.SetHasLegend(true);
    plot.SetIs3D(true);
    EXPECT_EQ(Ids(group), "1017 1022 1016 103A 1015{104F 1025{104F 1051}} 1006{105F}");
    plot.SetHasLegend(false);
    EXPECT_FALSE(legend.IsBound());
    EXPECT_EQ(Ids(group), "1017 1022 1016 103A 1006{105F}");

    // The default data point: removed and added back with its formats.
    TChartStyle& style = *plot.ChartStyle;
    EXPECT_TRUE(style.GetHasDefDataPoint());
    style.SetHasDefDataPoint(false);
    EXPECT_EQ(Ids(group), "1017 1022 1016 103A");
    style.SetHasDefDataPoint(true);
    EXPECT_EQ(Ids(group), "1017 1022 1016 103A 1006{105F 1007 100A 100B 1009}");
    EXPECT_TRUE(style.DefDatapoint.LineFormat.IsBound());
    style.SetVaryColors(true);
    EXPECT_EQ(GetU16(&group->Data[16]), 1);
    EXPECT_TRUE(style.GetVaryColors());

    // A group with its chart-type record only takes no 3-D view.
    TChartOn bare({R(0x0809, kBof), R(0x1002, Bytes(16)), R(0x1033), R(0x1041, Bytes(18)), R(0x1033),
                   R(0x1014, Bytes(20)), R(0x1033), R(0x1018, {0, 0}), R(0x1034), R(0x1034), R(0x1034), R(0x000A)});
    EXPECT_EQ(MessageOf([&] { bare.Model.PlotArea.SetIs3D(true); }), "Invalid record");
}

TEST(ChartPlot, ChartTypeIsTheGroupsOwnAndRebuildsIt) {
    TChartOn chart(ColumnChart());
    TChartPlotArea& plot = chart.Model.PlotArea;
    auto* bar = dynamic_cast<TChartStyleBarColumn*>(plot.ChartStyle.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(plot.GetChartType(), xctColumn);
    bar->SetHorizontal(true);
    EXPECT_TRUE(bar->GetHorizontal());
    EXPECT_EQ(chart.GroupRecord()->GetChild(0)->Data[4], 1);
    // The type it has changes nothing; none is refused.
    plot.SetChartType(xctColumn);
    EXPECT_EQ(plot.ChartStyle.get(), bar);
    EXPECT_EQ(MessageOf([&] { plot.SetChartType(xctNone); }), "Invalid chart type");

    plot.SetIs3D(true);
    plot.SetChartType(xctLine);
    EXPECT_EQ(Ids(chart.GroupRecord()), "1018 1022 1015{104F 1025{104F 1051}}");
    EXPECT_NE(dynamic_cast<TChartStyleLine*>(plot.ChartStyle.get()), nullptr);
    EXPECT_TRUE(plot.GetHasLegend());
    EXPECT_FALSE(plot.GetIs3D());

    // Each type reads back as set, and setting it again leaves the records alone.
    for (TXLSChartType type : {xctArea, xctBubble, xctColumn, xctLine, xctPie, xctRadar, xctScatter, xctSurface}) {
        plot.SetChartType(type);
        EXPECT_EQ(plot.GetChartType(), type) << int(type);
        const std::string ids = Ids(chart.GroupRecord());
        TChartStyle* style = plot.ChartStyle.get();
        plot.SetChartType(type);
        EXPECT_EQ(plot.ChartStyle.get(), style) << int(type);
        EXPECT_EQ(Ids(chart.GroupRecord()), ids) << int(type);
    }
    // Bubbles and scatter points differ only in the group's bubble flag.
    plot.SetChartType(xctScatter);
    plot.SetHasLegend(false);
    plot.SetChartType(xctBubble);
    EXPECT_EQ(GetU16(&chart.GroupRecord()->GetChild(0)->Data[4]) & 1, 1);
    EXPECT_FALSE(plot.GetHasLegend());
    plot.SetChartType(xctScatter);
    EXPECT_EQ(GetU16(&chart.GroupRecord()->GetChild(0)->Data[4]) & 1, 0);
    plot.SetChartType(xctColumn);
    EXPECT_FALSE(static_cast<TChartStyleBarColumn&>(*plot.ChartStyle).GetHorizontal());
}

TEST(ChartPlot, APlotAreaWithoutAChartGroupHasNoData) {
    TChartOn chart({R(0x0809, kBof), R(0x1002, Bytes(16)), R(0x1033), R(0x1041, Bytes(18)), R(0x1033),
                    R(0x101D, Bytes(18)), R(0x1034), R(0x1034), R(0x000A)});
    TChartPlotArea& plot = chart.Model.PlotArea;
    const std::function<void()> uses[] = {
        [&] { plot.GetChartType(); },       [&] { plot.SetChartType(xctLine); }, [&] { plot.GetIs3D(); },
        [&] { plot.SetIs3D(true); },        [&] { plot.GetHasLegend(); },        [&] { plot.SetHasLegend(true); }};
    for (const auto& use : uses) EXPECT_EQ(MessageOf(use), "Property has no data.");
    EXPECT_EQ(plot.ChartStyle, nullptr);
    TShapeOutsideMsoChart bad(0, nullptr, nullptr);
    bad.ReadFromRecords({R(0x0809, kBof), R(0x1002, Bytes(16)), R(0x1033), R(0x1041, Bytes(18)), R(0x1033),
                         R(0x101D, {3, 0}), R(0x1034), R(0x1034), R(0x000A)});
    TChartPlotArea area;
    EXPECT_EQ(MessageOf([&] { area.SetRecords(bad.Records.GetChild(1)->GetChild(0)); }), "Unknown axis type 3");
}

TEST(ChartLegend, TypeSpacingVerticalAndFrame) {
    TChartOn chart(ColumnChart());
    TChartPlotArea& plot = chart.Model.PlotArea;
    TChartLegend& legend = plot.ChartStyle->Legend;
    EXPECT_EQ(MessageOf([&] { legend.GetVertical(); }), "Property has no data.");
    EXPECT_EQ(MessageOf([&] { legend.SetHasFrame(true); }), "Property has no data.");
    plot.SetHasLegend(true);
    uint8_t* data = legend.Records()->Data.data();
    legend.SetLegendType(cltTop);
    EXPECT_EQ(data[16], 2);
    // Not docked is stored as 7; 5 reads the same.
    legend.SetLegendType(cltNotDocked);
    EXPECT_EQ(data[16], 7);
    EXPECT_EQ(legend.GetLegendType(), cltNotDocked);
    data[16] = 5;
    EXPECT_EQ(legend.GetLegendType(), cltNotDocked);
    legend.SetLegendSpacing(clsOpen);
    EXPECT_EQ(data[17], 2);
    EXPECT_TRUE(legend.GetVertical());
    legend.SetVertical(false);
    EXPECT_EQ(GetU16(&data[18]), 0x000F);
    EXPECT_FALSE(legend.GetVertical());
    legend.SetVertical(true);
    EXPECT_EQ(GetU16(&data[18]), 0x001F);

    legend.SetHasFrame(true);
    EXPECT_TRUE(legend.GetHasFrame());
    EXPECT_EQ(Ids(legend.Records()), "104F 1025{104F 1051} 1032{1007 100A}");
    const TChartRecord* frame = legend.Records()->GetChild(2);
    EXPECT_EQ(frame->Data, (Bytes{0, 0, 3, 0}));
    EXPECT_EQ(frame->GetChild(0)->Data, (Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 9, 0, 0x4D, 0}));
    EXPECT_EQ(frame->GetChild(1)->Data, (Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0x4E, 0, 0x4E, 0}));
    EXPECT_TRUE(legend.Frame.LineFormat.IsBound());
    legend.SetHasFrame(false);
    EXPECT_FALSE(legend.GetHasFrame());
    EXPECT_FALSE(legend.Frame.AreaFormat.IsBound());
    EXPECT_EQ(Ids(legend.Records()), "104F 1025{104F 1051}");
}

Bytes Opt(std::initializer_list<std::pair<uint16_t, uint32_t>> entries, Bytes complex = {}) {
    Bytes body;
    for (auto [id, value] : entries) {
        PutU16(body, id);
        PutU32(body, value);
    }
    body.insert(body.end(), complex.begin(), complex.end());
    Bytes out;
    WriteMSOHeader(out, 3, uint16_t(entries.size()), kMsoOpt, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The GELFRAME written for the chart's frame, in the saved records.
Bytes SavedGelFrame(const TShapeOutsideMsoChart& client) {
    std::vector<TRecordBlock> out;
    client.Records.WriteRecords(out);
    for (const TRecordBlock& b : out)
        if (b.Id == 0x1066) return b.Data;
    return {};
}

TEST(ChartFill, DefaultsMakeOneTableAndTheChartsDrawing) {
    // A frame without fill effects in a chart with PROTECT and no drawing.
    std::vector<TRecordBlock> records = ColumnChart();
    records.insert(records.begin() + 4, {R(0x1032, {0, 0, 3, 0}), R(0x1033), R(0x1007, Bytes(12)), R(0x1034)});
    TChartOn chart(records);
    TPaintFrame& frame = chart.Model.Frame;
    ASSERT_TRUE(frame.IsBound());
    EXPECT_FALSE(frame.GetHasFillEffects());
    frame.SetHasFillEffects(true);
    EXPECT_TRUE(frame.GetHasFillEffects());
    EXPECT_EQ(frame.FillEffects.Table().Count(), 30);
    EXPECT_EQ(frame.FillEffects.PictureType(), msoblipERROR);
    const Bytes saved = SavedGelFrame(*chart.Client);
    ASSERT_GE(saved.size(), 8u);
    EXPECT_EQ(GetU16(&saved[0]), (30 << 4) | 3);
    EXPECT_EQ(GetU16(&saved[2]), kMsoOpt);
    EXPECT_EQ(GetU32(&saved[4]) + 8, saved.size());
    // The chart's drawing is made and its MSODRAWING stands right after PROTECT.
    ASSERT_NE(chart.Client->Drawing, nullptr);
    EXPECT_EQ(chart.Client->Records.GetChild(2)->RecId, 0x00EC);
    EXPECT_TRUE(chart.Client->Records.GetChild(2)->IsDrawing);
    frame.SetHasFillEffects(false);
    EXPECT_FALSE(frame.FillEffects.IsBound());
    EXPECT_EQ(SavedGelFrame(*chart.Client), Bytes{});

    // Without PROTECT no drawing is made, and no MSODRAWING is added.
    records.erase(records.begin() + 1);
    TChartOn unprotected(records);
    EXPECT_EQ(MessageOf([&] { unprotected.Model.Frame.SetHasFillEffects(true); }),
              "Can not find insertion point for MSODRAWING");
    EXPECT_EQ(unprotected.Client->Drawing, nullptr);
    EXPECT_EQ(unprotected.Client->Records.IndexOfRecId(0x00EC), -1);
}

TEST(ChartFill, EveryRecordOfTheFillIsKeptAndTheRecordOwnsTheTable) {
    Bytes png;  // a PNG blip record's header: instance 0x6E0
    WriteMSOHeader(png, 0, 0x6E0, 0xF01E, 0);
    Bytes tertiary;
    WriteMSOHeader(tertiary, 3, 1, 0xF122, 6);
    tertiary.insert(tertiary.end(), {0xBF, 0x01, 1, 0, 1, 0});
    Bytes second = Opt({{0x190, 1}});
    Bytes data = Opt({{0x180, 7}, {0xC186, uint32_t(png.size())}}, png);
    data.insert(data.end(), second.begin(), second.end());
    data.insert(data.end(), tertiary.begin(), tertiary.end());
    std::vector<TRecordBlock> records = ColumnChart();
    records.insert(records.begin() + 4, {R(0x1032, {0, 0, 3, 0}), R(0x1033), R(0x1066, data), R(0x1034)});
    TChartOn chart(records);
    TGelFrame& fill = chart.Model.Frame.FillEffects;
    ASSERT_TRUE(fill.IsBound());
    EXPECT_EQ(fill.PictureType(), msoblipPNG);
    EXPECT_EQ(fill.Table().Count(), 2);
    EXPECT_EQ(SavedGelFrame(*chart.Client), data);
    fill.Table().SetValue(0x180, 5);
    Bytes changed = Opt({{0x180, 5}, {0xC186, uint32_t(png.size())}}, png);
    changed.insert(changed.end(), second.begin(), second.end());
    changed.insert(changed.end(), tertiary.begin(), tertiary.end());
    EXPECT_EQ(SavedGelFrame(*chart.Client), changed);

    // A second model of the same chart shares the table; a freed one leaves it to the record.
    auto other = std::make_unique<TDrwChart>();
    other->BuildModel(&chart.Client->Records);
    other->Frame.FillEffects.Table().SetValue(0x180, 6);
    EXPECT_EQ(fill.Table().GetValue(0x180), 6);
    other.reset();
    fill.Table().SetValue(0x180, 4);
    chart.Model.Frame.Unbind();
    chart.Model.Frame.FillEffects.Unbind();
    EXPECT_EQ(SavedGelFrame(*chart.Client)[10], 4);

    // Lengths past the data and a table that does not come first are refused.
    struct {
        Bytes data;
        std::string message;
    } bad[] = {{Bytes(data.begin(), data.end() - 1), "Error while reading GELFRAME"},
               {Bytes(data.begin(), data.begin() + 12), "Error while reading GELFRAME"},
               {tertiary, "First MSO record in Gelframe is not OPT"},
               {Bytes(data.begin(), data.begin() + 6), "First MSO record in Gelframe is not OPT"}};
    for (auto& c : bad) {
        TChartRecord* record = chart.Client->Records.InsertChild(-1, 0x1066, 0, true);
        record->Data = c.data;
        TGelFrame view;
        EXPECT_EQ(MessageOf([&] { view.SetRecords(record); }), c.message);
        EXPECT_FALSE(view.IsBound());
    }
}

// ---- fixtures edited, saved and read back

std::string EditsDir() {
    const char* dir = std::getenv("ORV2_CHART_EDITS");
    if (dir && *dir) return dir;
    return testcommon::FreshDir("chart_edits");
}

// The embedded charts of every sheet, in sheet order.
std::vector<TDrwChart*> AllCharts(TTabrix2& book) {
    std::vector<TDrwChart*> out;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
        TDrwCharts& charts = book.Sheets().GetItem(s)->Charts();
        for (int i = 0; i < charts.Count(); ++i) out.push_back(charts.GetItem(i));
    }
    return out;
}

int FirstOfType(TTabrix2& book, TXLSChartType type) {
    std::vector<TDrwChart*> charts = AllCharts(book);
    for (size_t i = 0; i < charts.size(); ++i)
        if (charts[i]->PlotArea.GetChartType() == type) return int(i);
    return -1;
}

struct TEdit {
    const char* name;  // the saved file, as chart_edit_oracles.py knows it
    TXLSChartType chart;  // the fixture's first chart of that type
    std::function<void(TChartPlotArea&)> apply;
    std::function<void(TChartPlotArea&)> check;  // on the copy read back
};

const std::vector<TEdit>& Edits() {
    static const std::vector<TEdit> edits = {
        {"bar_horizontal", xctColumn,
         [](TChartPlotArea& p) { static_cast<TChartStyleBarColumn&>(*p.ChartStyle).SetHorizontal(true); },
         [](TChartPlotArea& p) { EXPECT_TRUE(static_cast<TChartStyleBarColumn&>(*p.ChartStyle).GetHorizontal()); }},
        {"legend_left", xctColumn, [](TChartPlotArea& p) { p.ChartStyle->Legend.SetLegendType(cltLeft); },
         [](TChartPlotArea& p) { EXPECT_EQ(p.ChartStyle->Legend.GetLegendType(), cltLeft); }},
        {"legend_top", xctLine, [](TChartPlotArea& p) { p.ChartStyle->Legend.SetLegendType(cltTop); },
         [](TChartPlotArea& p) { EXPECT_EQ(p.ChartStyle->Legend.GetLegendType(), cltTop); }},
        {"legend_removed", xctColumn, [](TChartPlotArea& p) { p.SetHasLegend(false); },
         [](TChartPlotArea& p) { EXPECT_FALSE(p.GetHasLegend()); }},
        {"legend_added", xctScatter, [](TChartPlotArea& p) { p.SetHasLegend(true); },
         [](TChartPlotArea& p) { EXPECT_EQ(p.ChartStyle->Legend.GetLegendType(), cltRight); }},
        {"view_3d", xctColumn,
         [](TChartPlotArea& p) {
             p.SetIs3D(true);
             p.ChartStyle->Chart3D.SetRotation(40);
             p.ChartStyle->Chart3D.SetElevation(25);
         },
         [](TChartPlotArea& p) {
             EXPECT_TRUE(p.GetIs3D());
             EXPECT_EQ(p.ChartStyle->Chart3D.GetRotation(), 40);
             EXPECT_EQ(p.ChartStyle->Chart3D.GetElevation(), 25);
         }},
        {"axis_reversed", xctLine,
         [](TChartPlotArea& p) { p.CategoryAxis.CatSerAxisScaling.SetOptions(1u << csasoReverseCategories); },
         [](TChartPlotArea& p) {
             EXPECT_EQ(p.CategoryAxis.CatSerAxisScaling.GetOptions() & (1u << csasoReverseCategories),
                       1u << csasoReverseCategories);
         }},
        {"value_log", xctLine,
         [](TChartPlotArea& p) {
             TValueAxisScaling& s = p.ValueAxis.ValueAxisScaling;
             s.SetOptions(uint8_t(s.GetOptions() | (1u << vasoLogScale)));
         },
         [](TChartPlotArea& p) {
             EXPECT_TRUE(p.ValueAxis.ValueAxisScaling.GetOptions() & (1u << vasoLogScale));
         }},
        {"value_bounds", xctColumn,
         [](TChartPlotArea& p) {
             p.ValueAxis.ValueAxisScaling.SetMinValue(2);
             p.ValueAxis.ValueAxisScaling.SetMaxValue(30);
         },
         [](TChartPlotArea& p) {
             EXPECT_EQ(p.ValueAxis.ValueAxisScaling.GetMinValue(), 2);
             EXPECT_EQ(p.ValueAxis.ValueAxisScaling.GetMaxValue(), 30);
         }},
    };
    return edits;
}

TEST(ChartEdits, EachPropertyComesBackAsSet) {
    const std::string dir = EditsDir();
    for (const char* fixture : {"libreoffice_charts.xls", "gnumeric_charts.xls"}) {
        const std::string prefix = std::string(fixture).substr(0, std::string(fixture).find('_'));
        for (const TEdit& edit : Edits()) {
            TTabrix2 book;
            testcommon::OpenBook(book, Fixture(fixture));
            const int at = FirstOfType(book, edit.chart);
            ASSERT_GE(at, 0) << fixture << " " << edit.name;
            edit.apply(AllCharts(book)[size_t(at)]->PlotArea);
            const std::string saved = testcommon::SaveBook(book, dir + "/" + prefix + "_" + edit.name + ".xls");
            TTabrix2 back;
            ASSERT_EQ(testcommon::ReadBookFile(back, saved), "") << saved;
            SCOPED_TRACE(saved);
            edit.check(AllCharts(back)[size_t(at)]->PlotArea);
        }
    }
}

// Every chart of a fixture set to each type, and through all types back to its own.
TEST(ChartEdits, EveryTypeAndBack) {
    const std::string dir = EditsDir();
    const TXLSChartType all[] = {xctArea, xctBubble, xctColumn, xctLine, xctPie, xctRadar, xctScatter, xctSurface};
    const char* names[] = {"", "area", "bubble", "column", "line", "pie", "radar", "scatter", "surface"};
    for (const char* fixture : {"libreoffice_charts.xls", "gnumeric_charts.xls"}) {
        const std::string prefix = std::string(fixture).substr(0, std::string(fixture).find('_'));
        for (int to = -1; to < 8; ++to) {
            TTabrix2 book;
            testcommon::OpenBook(book, Fixture(fixture));
            std::vector<TDrwChart*> charts = AllCharts(book);
            ASSERT_GE(charts.size(), 5u);
            std::vector<TXLSChartType> own;
            for (TDrwChart* chart : charts) {
                TChartPlotArea& plot = chart->PlotArea;
                own.push_back(plot.GetChartType());
                if (to >= 0) {
                    plot.SetChartType(all[to]);
                    continue;
                }
                for (TXLSChartType t : all) plot.SetChartType(t);
                plot.SetChartType(own.back());
            }
            const std::string name = to >= 0 ? std::string("type_") + names[all[to]] : "type_back";
            const std::string saved = testcommon::SaveBook(book, dir + "/" + prefix + "_" + name + ".xls");
            TTabrix2 back;
            ASSERT_EQ(testcommon::ReadBookFile(back, saved), "") << saved;
            std::vector<TDrwChart*> read = AllCharts(back);
            ASSERT_EQ(read.size(), own.size());
            for (size_t i = 0; i < read.size(); ++i)
                EXPECT_EQ(read[i]->PlotArea.GetChartType(), to >= 0 ? all[to] : own[i]) << saved << " " << i;
        }
    }
}

// The GELFRAME records of a file, in order.
std::vector<Bytes> GelFrames(const std::string& path) {
    TTabrix2 book;
    testcommon::OpenBook(book, path);
    std::vector<Bytes> out;
    for (TDrwChart* chart : AllCharts(book)) {
        auto* client = dynamic_cast<TShapeOutsideMsoChart*>(chart->Shape->Client.get());
        std::vector<TRecordBlock> records;
        client->Records.WriteRecords(records);
        for (const TRecordBlock& b : records)
            if (b.Id == 0x1066 || b.Id == 0x003C) out.push_back(b.Data);
    }
    return out;
}

TEST(ChartEdits, AGradientFillSurvivesTwoSaves) {
    const std::string dir = EditsDir();
    const std::string fixture = Fixture("libreoffice_charts.xls");
    TTabrix2 book;
    testcommon::OpenBook(book, fixture);
    TDrwChart* chart = book.Sheets().GetItem(0)->Charts().GetItem(0);
    ASSERT_TRUE(chart->Frame.GetHasFillEffects());
    TOPT& table = chart->Frame.FillEffects.Table();
    EXPECT_EQ(table.GetValue(0x180), 7);  // shaded by a gradient
    const std::vector<Bytes> read = GelFrames(fixture);
    ASSERT_EQ(read.size(), 2u);
    const std::string once = testcommon::SaveBook(book, dir + "/libreoffice_gradient_once.xls");
    const std::string twice = testcommon::SaveBook(book, dir + "/libreoffice_gradient_twice.xls");
    EXPECT_EQ(GelFrames(once), read);
    EXPECT_EQ(GelFrames(twice), read);
    // A changed gradient angle is written the same way twice.
    table.SetValue(0x18B, int32_t(0xFFA60000));
    const std::vector<Bytes> first = GelFrames(testcommon::SaveBook(book, dir + "/libreoffice_gradient_angle.xls"));
    EXPECT_NE(first, read);
    EXPECT_EQ(GelFrames(testcommon::SaveBook(book, dir + "/libreoffice_gradient_angle2.xls")), first);
}

}  // namespace
}  // namespace xls
