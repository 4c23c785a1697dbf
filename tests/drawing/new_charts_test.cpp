// Charts made anew on a new workbook: each of the eight chart types over a small range,
// and a chart with a series added, saved and read by xlrd, Gnumeric (its series data read
// back from its XML, no warning) and our reader. The copies stay in ORV2_NEW_CHARTS when
// it is set, for new_chart_libreoffice.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

std::string NewChartsDir() {
    const char* dir = std::getenv("ORV2_NEW_CHARTS");
    if (dir && *dir) return dir;
    return testcommon::FreshDir("new_charts");
}

void Open(TTabrix2& book, const std::string& path) {
    ASSERT_EQ(testcommon::ReadBookFile(book, path), "") << path;
}

// A new workbook with regions in A1:A5 and two columns of numbers in B1:C5.
void NewBook(TTabrix2& book, const std::string& path) {
    WriteBlankWorkbook(path);
    Open(book, path);
    TSheet& sheet = *book.Sheets().GetItem(0);
    const char16_t* regions[] = {u"North", u"South", u"East", u"West", u"Centre"};
    for (int r = 0; r < 5; ++r) {
        sheet.SetCellAsString(0, r, regions[r]);
        sheet.SetCellAsFloat(1, r, 10.0 * (r + 1));
        sheet.SetCellAsFloat(2, r, 7.5 * (5 - r));
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// xlrd opens the file: one sheet, Sheet1, with its 15 cells.
void ExpectXlrdReadsSheet1(const std::string& path) {
    const testcommon::XlrdBook xlrd = testcommon::ReadWithXlrd({path})[path];
    EXPECT_EQ(xlrd.SheetNames, std::vector<std::string>{"Sheet1"}) << path << ": " << xlrd.Failure;
    EXPECT_EQ(xlrd.Cells.size(), 15u) << path;
}

std::vector<std::string> Oracle(const std::string& path) {
    return Lines(testcommon::RunPythonOnFiles(ORV2_ROOT "/tests/drawing/new_chart_oracle.py", {path}, nullptr,
                                              testcommon::Stderr::Joined));
}

// The records of the template, as they stand in the tree.
std::string Tree(const TChartRecord& r, int depth = 0) {
    std::string s;
    for (int i = 0; i < r.Count(); ++i) {
        const TChartRecord* c = r.GetChild(i);
        s += std::string(size_t(depth) * 2, ' ') + std::to_string(c->RecId) + ":" + std::to_string(c->Length()) + "\n";
        s += Tree(*c, depth + 1);
    }
    return s;
}

TEST(NewCharts, TemplatesGiveAWholeChartAndTheChildrenOfASeries) {
    TXFonts fonts;
    fonts.AddDefaults();
    const int fontCount = fonts.Count();
    TShapeOutsideMsoChart chart(0, nullptr, &fonts);
    chart.Records.AddDefaultRecords(0);
    // BOF, the page settings, two fonts, CHART { ... }, three SIINDEX and EOF at the top.
    std::vector<uint16_t> top;
    for (int i = 0; i < chart.Records.Count(); ++i) top.push_back(chart.Records.GetChild(i)->RecId);
    EXPECT_EQ(top, (std::vector<uint16_t>{0x0809, 0x0014, 0x0015, 0x0083, 0x0084, 0x00A1, 0x0033, 0x1060, 0x1060,
                                          0x0012, 0x1001, 0x1002, 0x1065, 0x1065, 0x1065, 0x000A}));
    const TChartRecord* bof = chart.Records.GetChild(0);
    EXPECT_EQ(testcommon::HexOf(std::string(bof->Data.begin(), bof->Data.end())), "000620004618cd07c180000006020000");
    // Each FBI brought a font of its own, which the texts' FONTX records name.
    EXPECT_EQ(fonts.Count(), fontCount + 2);
    const TChartRecord* chartLevel = chart.Records.GetChild(11);
    const std::string tree = Tree(*chartLevel);
    EXPECT_EQ(tree,
              "4256:4\n4196:8\n4146:4\n  4103:12\n  4106:16\n"
              "4099:12\n  4177:8\n  4177:19\n  4177:8\n  4177:8\n  4102:8\n    4191:2\n  4165:2\n"
              "4164:4\n4132:2\n4133:32\n  4175:20\n  4134:2\n  4177:8\n4132:2\n4133:32\n  4175:20\n  4134:2\n  4177:8\n"
              "4166:2\n4161:18\n  4175:20\n  4125:18\n    4128:8\n    4194:18\n    4126:30\n"
              "  4125:18\n    4127:42\n    4126:30\n    4129:2\n    4103:12\n  4149:0\n  4146:4\n    4103:12\n    4106:16\n"
              "  4116:20\n    4119:6\n    4130:10\n    4117:20\n      4175:20\n      4133:32\n        4175:20\n        4177:8\n");
    const TChartRecord* text = chartLevel->GetChild(chartLevel->IndexOfRecId(0x1025));
    EXPECT_EQ(text->GetChild(1)->Font, chart.Records.GetChild(7)->Font);
    EXPECT_NE(text->GetChild(1)->Font, nullptr);

    // Kind 2 on a SERIES: its children, as the template's own series has them.
    TChartRecord* series = chart.Records.GetChild(11)->InsertChild(-1, 0x1003, 12, false);
    series->AddDefaultRecords(2);
    EXPECT_EQ(Tree(*series), "4177:8\n4177:19\n4177:8\n4177:8\n4102:8\n  4191:2\n4165:2\n");
    EXPECT_EQ(fonts.Count(), fontCount + 2);

    // Written out, the fonts' current indexes stand in the FBI and FONTX records.
    std::vector<TRecordBlock> out;
    chart.Records.WriteRecords(out);
    int fbi = 0;
    for (const TRecordBlock& b : out) {
        if (b.Id == 0x1060) {
            EXPECT_EQ(GetU16(&b.Data[8]), fontCount + fbi++);
        }
        if (b.Id == 0x1026) {
            EXPECT_GE(GetU16(&b.Data[0]), fontCount);
        }
    }
    EXPECT_EQ(fbi, 2);
}

struct TNewChart {
    const char* File;
    TXLSChartType Type;
    const char* Plot;  // Gnumeric's plot type
};

const TNewChart kNewCharts[] = {
    {"area", xctArea, "GogAreaPlot"},       {"bubble", xctBubble, "GogBubblePlot"},
    {"column", xctColumn, "GogBarColPlot"}, {"line", xctLine, "GogLinePlot"},
    {"pie", xctPie, "GogPiePlot"},          {"radar", xctRadar, "GogRadarPlot"},
    {"scatter", xctScatter, "GogXYPlot"},   {"surface", xctSurface, "XLSurfacePlot"},
};

TEST(NewCharts, EachChartTypeOpensInOtherReadersWithItsSeries) {
    const std::string dir = NewChartsDir();
    std::vector<std::string> files;
    for (const TNewChart& c : kNewCharts) {
        SCOPED_TRACE(c.File);
        const std::string path = dir + "/" + c.File + ".xls";
        TTabrix2 book;
        NewBook(book, path);
        TDrwCharts& charts = book.Sheets().GetItem(0)->Charts();
        TDrwChart* chart = charts.Add();
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->GetDisplayName(), "Chart 0");
        ASSERT_EQ(chart->Series.Count(), 1);
        TXLSChartSerie* serie = chart->Series.GetItem(0);
        // A new chart's series names column A of its own sheet until told otherwise.
        EXPECT_EQ(serie->GetValues(), u"Sheet1!$A$1:$A$10");
        serie->SetValues(u"Sheet1!$B$1:$B$5");
        serie->SetCategory(u"Sheet1!$A$1:$A$5");
        serie->SetSerieName(u"\"Sales\"");
        chart->PlotArea.SetChartType(c.Type);
        EXPECT_EQ(chart->PlotArea.GetChartType(), c.Type);
        EXPECT_TRUE(chart->PlotArea.GetHasLegend());
        testcommon::SaveBook(book, path);
        files.push_back(path);

        TTabrix2 again;
        Open(again, path);
        TDrwCharts& read = again.Sheets().GetItem(0)->Charts();
        ASSERT_EQ(read.Count(), 1);
        EXPECT_EQ(read.GetItem(0)->PlotArea.GetChartType(), c.Type);
        ASSERT_EQ(read.GetItem(0)->Series.Count(), 1);
        EXPECT_EQ(read.GetItem(0)->Series.GetItem(0)->GetValues(), u"Sheet1!$B$1:$B$5");
        EXPECT_EQ(read.GetItem(0)->Series.GetItem(0)->GetCategory(), u"Sheet1!$A$1:$A$5");
        EXPECT_EQ(read.GetItem(0)->Series.GetItem(0)->GetSerieName(), u"\"Sales\"");

        std::vector<std::string> lines = Oracle(path);
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        const std::string name = std::string(c.File) + ".xls";
        ExpectXlrdReadsSheet1(path);
        if (std::find(lines.begin(), lines.end(), "no ssconvert") != lines.end()) continue;
        for (const std::string& l : lines) EXPECT_EQ(l.find(" warning "), std::string::npos) << all;
        EXPECT_NE(std::find(lines.begin(), lines.end(), name + " chart 0 " + c.Plot), lines.end()) << all;
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            name + " chart 0 series 0 -1=\"Sales\" 0=Sheet1!$A$1:$A$5 1=Sheet1!$B$1:$B$5"),
                  lines.end())
            << all;
    }
}

TEST(NewCharts, AnAddedSeriesIsSavedWithItsValuesCategoriesAndName) {
    const std::string path = NewChartsDir() + "/two_series.xls";
    TTabrix2 book;
    NewBook(book, path);
    TDrwChart* chart = book.Sheets().GetItem(0)->Charts().Add();
    TXLSChartSerie* first = chart->Series.GetItem(0);
    first->SetValues(u"Sheet1!$B$1:$B$5");
    first->SetCategory(u"Sheet1!$A$1:$A$5");
    first->SetSerieName(u"\"Sales\"");
    TXLSChartSerie* second = chart->AddSeries();
    ASSERT_EQ(chart->Series.Count(), 2);
    EXPECT_EQ(chart->Series.GetItem(1), second);
    // The new series has the template's values (column A of the chart's sheet) until they
    // are set, no category and no name.
    EXPECT_EQ(second->GetValues(), u"Sheet1!$A$1:$A$10");
    EXPECT_EQ(second->GetCategory(), u"");
    EXPECT_EQ(second->GetSerieName(), u"");
    second->SetValues(u"Sheet1!$C$1:$C$5");
    second->SetCategory(u"Sheet1!$A$1:$A$5");
    second->SetSerieName(u"\"Costs\"");
    // Its data format belongs to the second series.
    EXPECT_EQ(GetU16(&second->DefDataPoint.Records()->Data[2]), 1);
    testcommon::SaveBook(book, path);

    TTabrix2 again;
    Open(again, path);
    TDrwChart* read = again.Sheets().GetItem(0)->Charts().GetItem(0);
    ASSERT_EQ(read->Series.Count(), 2);
    EXPECT_EQ(read->Series.GetItem(1)->GetValues(), u"Sheet1!$C$1:$C$5");
    EXPECT_EQ(read->Series.GetItem(1)->GetSerieName(), u"\"Costs\"");

    std::vector<std::string> lines = Oracle(path);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    ExpectXlrdReadsSheet1(path);
    if (std::find(lines.begin(), lines.end(), "no ssconvert") != lines.end()) return;
    for (const std::string& l : lines) EXPECT_EQ(l.find(" warning "), std::string::npos) << all;
    for (const char* expected : {"two_series.xls chart 0 GogBarColPlot",
                                 "two_series.xls chart 0 series 0 -1=\"Sales\" 0=Sheet1!$A$1:$A$5 1=Sheet1!$B$1:$B$5",
                                 "two_series.xls chart 0 series 1 -1=\"Costs\" 0=Sheet1!$A$1:$A$5 1=Sheet1!$C$1:$C$5"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << all;
}

// The records a chart shape's client holds, its substream.
std::vector<TRecordBlock> ChartRecords(const TShape& shape) {
    std::vector<TRecordBlock> records;
    static_cast<const TShapeOutsideMsoChart&>(*shape.Client).Records.WriteRecords(records);
    return records;
}

// A chart made by the sheet drawing's own factory is the chart the collection makes, its
// series over A1:A10 of its sheet where the template names the first sheet of the
// workbook's references (none in a new workbook: "#REF!", on which Gnumeric printed a
// CRITICAL and LibreOffice showed no values). Gnumeric reads it without a complaint.
TEST(NewCharts, TheDrawingFactoryNamesItsOwnSheetAsGnumericReadsIt) {
    const std::string path = NewChartsDir() + "/factory.xls";
    TTabrix2 book;
    NewBook(book, path);
    TShape* made = book.Sheets().GetItem(0)->Drawing().Escher().AddChart();
    TTabrix2 other;
    NewBook(other, testcommon::FreshDir("new_charts_listed") + "/listed.xls");
    TDrwChart* listed = other.Sheets().GetItem(0)->Charts().Add();
    const std::vector<TRecordBlock> a = ChartRecords(*made), b = ChartRecords(*listed->Shape);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Id, b[i].Id) << i;
        EXPECT_EQ(a[i].Data, b[i].Data) << i;
    }
    testcommon::SaveBook(book, path);

    TTabrix2 again;
    Open(again, path);
    TDrwCharts& read = again.Sheets().GetItem(0)->Charts();
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.GetItem(0)->Series.GetItem(0)->GetValues(), u"Sheet1!$A$1:$A$10");

    ExpectXlrdReadsSheet1(path);
    std::vector<std::string> lines = Oracle(path);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    if (std::find(lines.begin(), lines.end(), "no ssconvert") != lines.end()) return;
    for (const std::string& l : lines) EXPECT_EQ(l.find(" warning "), std::string::npos) << all;
    const auto values = [](const std::string& l) {
        return l.rfind("factory.xls chart 0 series 0 ", 0) == 0 && l.find(" 1=Sheet1!$A$1:$A$10") != std::string::npos;
    };
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), values), lines.end()) << all;

    // Where the series can not name the sheet (a BIFF5 workbook), no chart is made.
    TTabrix2 old;
    Open(old, std::string(ORV2_FIXTURES) + "/old_versions/gnumeric_biff5.xls");
    TEscherDrawing& drawing = old.Sheets().GetItem(0)->Drawing().Escher();
    const int shapes = drawing.ShapeCount();
    EXPECT_EQ(testcommon::MessageOf([&] { drawing.AddChart(); }), "Chart series formulas can only be written in Excel 97 workbooks");
    EXPECT_EQ(drawing.ShapeCount(), shapes);
}

TEST(NewCharts, AChartOnAnotherSheetNamesThatSheetAndIsNumberedInItsCollection) {
    const std::string path = testcommon::FreshDir("new_charts_named") + "/named.xls";
    TTabrix2 book;
    NewBook(book, path);
    book.Sheets().GetItem(0)->SetName(u"My data");
    TDrwCharts& charts = book.Sheets().GetItem(0)->Charts();
    charts.Add();
    TDrwChart* second = charts.Add();
    EXPECT_EQ(second->GetDisplayName(), "Chart 1");
    EXPECT_EQ(second->Series.GetItem(0)->GetValues(), u"'My data'!$A$1:$A$10");
    // Shape and object ids of the two charts differ.
    EXPECT_NE(charts.GetItem(0)->Shape->ShapeId, second->Shape->ShapeId);
    EXPECT_NE(charts.GetItem(0)->Shape->ObjectId(), second->Shape->ObjectId());
}

}  // namespace
}  // namespace xls
