// Workbooks with embedded charts and chart sheets (the fixtures LibreOffice and Gnumeric
// made, and the corpus's) open and save with every chart substream record for record as
// read; xlrd reads the same sheets and cells and Gnumeric the same charts from our copy;
// each embedded chart has its object model; series keep pointing at their sheet.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/biff/xls_stream.h"
#include "engine/drawing/charts.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

struct TScan {
    // Each chart substream (embedded or a sheet) as its records, id:hex.
    std::vector<std::vector<std::string>> Charts;
    std::vector<std::string> SheetNames;  // BOUNDSHEET order
    std::vector<std::vector<uint16_t>> ExternSheets;  // supbook, first, last
};

TScan Scan(const std::string& path) {
    TScan out;
    TXLSStream stream;
    const TExcelVersion version = stream.OpenRead(path);
    TRecordHeader h;
    std::vector<uint8_t> data;
    std::vector<bool> chartLevels;  // per open BOF: a chart substream
    while (stream.ReadHeader(h) == 4) {
        data.resize(h.Length);
        if (h.Length && stream.ReadNoDecrypt(data.data(), h.Length) != h.Length) break;
        if (IsBOF(h.Id)) {
            bool chart = data.size() >= 4 && GetU16(&data[2]) == 0x0020;
            chartLevels.push_back(chart);
            if (chart) out.Charts.emplace_back();
        }
        if (std::find(chartLevels.begin(), chartLevels.end(), true) != chartLevels.end())
            out.Charts.back().push_back(std::to_string(h.Id) + ":" + testcommon::HexOf(std::string(data.begin(), data.end())));
        if (h.Id == 0x000A && !chartLevels.empty()) chartLevels.pop_back();
        if (chartLevels.size() == 1 && h.Id == 0x0085 && data.size() >= 8) {
            // BIFF8 names carry an option byte; BIFF5 names are 8-bit.
            size_t n = data[6], at = version == xvExcel97 ? 8 : 7;
            const bool wide = version == xvExcel97 && (data[7] & 1);
            std::string name;
            for (size_t i = 0; i < n && at + (wide ? 2 * i : i) < data.size(); ++i) name.push_back(char(data[at + (wide ? 2 * i : i)]));
            out.SheetNames.push_back(name);
        }
        if (chartLevels.size() == 1 && h.Id == 0x0017 && data.size() >= 2 && version == xvExcel97) {
            for (size_t i = 0; i < GetU16(&data[0]) && 2 + 6 * i + 6 <= data.size(); ++i)
                out.ExternSheets.push_back({GetU16(&data[2 + 6 * i]), GetU16(&data[4 + 6 * i]), GetU16(&data[6 + 6 * i])});
        }
    }
    return out;
}

std::string FirstDifference(const std::vector<std::vector<std::string>>& a, const std::vector<std::vector<std::string>>& b) {
    if (a.size() != b.size()) return "chart count " + std::to_string(a.size()) + " / " + std::to_string(b.size());
    for (size_t s = 0; s < a.size(); ++s)
        for (size_t i = 0; i < std::max(a[s].size(), b[s].size()); ++i) {
            std::string x = i < a[s].size() ? a[s][i] : "(none)", y = i < b[s].size() ? b[s][i] : "(none)";
            if (x != y) return "chart " + std::to_string(s) + " record " + std::to_string(i) + ": " + x.substr(0, 120) + " / " + y.substr(0, 120);
        }
    return "";
}

// The sheet each series' values name, in file order: the BOUNDSHEET entry of the first sheet
// of the EXTERNSHEET entry that the ptgArea3d of the values AI (id 1, a reference) gives.
std::vector<std::string> SeriesSheets(const std::string& path) {
    TScan scan = Scan(path);
    std::vector<std::string> names;
    for (const auto& chart : scan.Charts)
        for (const std::string& rec : chart) {
            if (rec.rfind("4177:0102", 0) != 0 || rec.size() < 5 + 16 + 2) continue;
            const std::string tokens = rec.substr(5 + 16);
            if (tokens.substr(0, 2) != "3b") continue;
            const int ixti = std::stoi(tokens.substr(4, 2) + tokens.substr(2, 2), nullptr, 16);
            if (ixti >= int(scan.ExternSheets.size())) return std::vector<std::string>{"bad ixti"};
            const size_t sheet = scan.ExternSheets[size_t(ixti)][1];
            names.push_back(sheet < scan.SheetNames.size() ? scan.SheetNames[sheet] : "bad sheet");
        }
    return names;
}

std::string Fixture(const char* name) { return std::string(ORV2_FIXTURES) + "/charts/" + name; }

std::vector<std::string> ChartFiles() {
    return {Fixture("libreoffice_charts.xls"), Fixture("gnumeric_charts.xls"), Fixture("chart_sheet_between.xls"),
            testcommon::CorpusFile("sheetjs/BlankSheetTypes.xls"), testcommon::CorpusFile("xlrd/Formate.xls"),
            testcommon::CorpusFile("sheetjs/pivot_table_test.xls"),
            testcommon::CorpusFile("sheetjs/biff5_pivot_table_test.xls")};
}

// xlrd reads every sheet of the copy as the original's sheet of that name, with the same
// cells; where every sheet stays, the copy has the original's sheets in their order.
void ExpectXlrdReadsTheOriginal(const std::string& original, const std::string& copy, bool everySheet) {
    std::map<std::string, testcommon::XlrdBook> books = testcommon::ReadWithXlrd({original, copy});
    const testcommon::XlrdBook &a = books[original], &b = books[copy];
    ASSERT_TRUE(a.Read) << original << ": " << a.Failure;
    ASSERT_TRUE(b.Read) << copy << ": " << b.Failure;
    if (everySheet) {
        EXPECT_EQ(b.SheetNames, a.SheetNames) << copy;
    }
    auto sheets = [](const testcommon::XlrdBook& book) {
        std::map<std::string, std::vector<std::string>> cells;
        for (const std::string& name : book.SheetNames) cells[name];
        for (const testcommon::XlrdCell& c : book.Cells)
            cells[book.SheetNames[size_t(c.Sheet)]].push_back(std::to_string(c.Row) + " " + std::to_string(c.Col) + " " +
                                                              testcommon::XlrdValueText(c));
        return cells;
    };
    std::map<std::string, std::vector<std::string>> before = sheets(a);
    for (const auto& [name, cells] : sheets(b)) EXPECT_EQ(cells, before[name]) << copy << ", sheet " << name;
}

std::string Save(TTabrix2& book, const std::string& dir, const std::string& name) {
    std::string saved = dir + "/" + name;
    testcommon::SaveBook(book, saved);
    return saved;
}

TEST(ChartFixtures, SubstreamsComeBackRecordForRecordAndOthersReadTheSame) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = testcommon::FreshDir("chart_fixtures");
    const std::string oracle = std::string(ORV2_ROOT) + "/tests/drawing/chart_oracles.py";
    int n = 0;
    for (const std::string& file : ChartFiles()) {
        TScan before = Scan(file);
        EXPECT_FALSE(before.Charts.empty()) << file;
        TTabrix2 book;
        ASSERT_EQ(testcommon::ReadBookFile(book, file), "") << file;
        std::string saved = Save(book, dir, std::to_string(n++) + ".xls");
        TScan after = Scan(saved);
        EXPECT_EQ(FirstDifference(before.Charts, after.Charts), "") << file;
        EXPECT_EQ(before.SheetNames, after.SheetNames) << file;
        // Saved twice, the charts stay the same.
        std::string again = Save(book, dir, std::to_string(n++) + ".xls");
        EXPECT_EQ(FirstDifference(after.Charts, Scan(again).Charts), "") << file;
        ExpectXlrdReadsTheOriginal(file, saved, true);
        int status = 0;
        std::string report = testcommon::RunPython({oracle, file, saved}, &status, testcommon::Stderr::Joined);
        EXPECT_EQ(status, 0) << file << "\n" << report;
        std::cout << report;
    }
}

TEST(ChartFixtures, EmbeddedChartsHaveTheirModel) {
    ORV2_SKIP_WITHOUT_CORPUS();
    TTabrix2 book;
    ASSERT_EQ(testcommon::ReadBookFile(book, Fixture("libreoffice_charts.xls")), "");
    // LibreOffice writes a chart sheet as a worksheet that one chart fills.
    EXPECT_EQ(book.SheetCharts().Count(), 0);
    TDrwCharts& charts = book.Sheets().GetItem(0)->Charts();
    ASSERT_EQ(charts.Count(), 5);
    const TXLSChartType types[] = {xctColumn, xctLine, xctPie, xctScatter, xctArea};
    const int series[] = {2, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i) {
        TDrwChart* chart = charts.GetItem(i);
        EXPECT_EQ(chart->GetDisplayName(), "Chart " + std::to_string(i));
        EXPECT_EQ(chart->PlotArea.GetChartType(), types[i]) << i;
        EXPECT_EQ(chart->Series.Count(), series[i]) << i;
        EXPECT_GE(chart->Series.GetItem(0)->ValuesIndex, 0) << i;
        EXPECT_TRUE(chart->ChartRecord.IsBound());
    }
    EXPECT_TRUE(charts.GetItem(0)->PlotArea.ChartStyle->Legend.IsBound());
    EXPECT_EQ(charts.GetItem(0)->PlotArea.ChartStyle->Legend.GetLegendType(), cltBottom);
    EXPECT_EQ(charts.GetItem(1)->PlotArea.ChartStyle->Legend.GetLegendType(), cltRight);
    EXPECT_FALSE(charts.GetItem(3)->PlotArea.ChartStyle->Legend.IsBound());
    EXPECT_EQ(book.Sheets().GetItem(1)->Charts().Count(), 1);
    EXPECT_EQ(book.Sheets().GetItem(2)->Charts().Count(), 1);

    // A chart sheet keeps its name and its place among the sheets.
    TTabrix2 blank;
    ASSERT_EQ(testcommon::ReadBookFile(blank, testcommon::CorpusFile("sheetjs/BlankSheetTypes.xls")), "");
    ASSERT_EQ(blank.SheetCharts().Count(), 1);
    EXPECT_EQ(blank.SheetCharts().GetItem(0)->Name, u"Chart1");
    EXPECT_EQ(blank.SheetCharts().GetItem(0)->Position, 1);
    EXPECT_GT(blank.SheetCharts().GetItem(0)->Records.Count(), 5);
}

// The series of the chart sheet and of the last sheet's chart name the last sheet through
// the EXTERNSHEET entry their AI tokens give: after a save and after deleting the first
// sheet, that entry still names it.
TEST(ChartFixtures, SeriesKeepPointingAtTheirSheet) {
    const std::string dir = testcommon::FreshDir("chart_series_sheets");
    const std::string file = Fixture("libreoffice_charts.xls");
    std::vector<std::string> read = SeriesSheets(file);
    ASSERT_EQ(read.size(), 9u);
    EXPECT_EQ(read[7], "Last");  // the chart sheet's series
    EXPECT_EQ(read[8], "Last");  // the last sheet's chart
    TTabrix2 book;
    testcommon::OpenBook(book, file);
    EXPECT_EQ(SeriesSheets(Save(book, dir, "saved.xls")), read);
    book.Sheets().Delete(0);
    std::vector<std::string> after = SeriesSheets(Save(book, dir, "deleted.xls"));
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], "Last");
    EXPECT_EQ(after[1], "Last");
    EXPECT_EQ(Scan(dir + "/deleted.xls").SheetNames, (std::vector<std::string>{"Plot", "Last"}));
}

// A chart sheet between two worksheets whose series draws the last one: the series and the
// cell formulas keep naming that sheet after a save and after deleting the first sheet;
// xlrd reads the same cells and Gnumeric the same references from each copy.
TEST(ChartFixtures, ChartSheetSeriesFollowTheirSheet) {
    const std::string dir = testcommon::FreshDir("chart_sheet_series");
    const std::string file = Fixture("chart_sheet_between.xls");
    const std::string oracle = std::string(ORV2_ROOT) + "/tests/drawing/chart_series_oracle.py";
    auto outsideReaders = [&](const std::string& saved) {
        ExpectXlrdReadsTheOriginal(file, saved, false);
        int status = 0;
        std::string report =
            testcommon::RunPython({oracle, file, saved}, &status, testcommon::Stderr::Joined);
        EXPECT_EQ(status, 0) << saved << "\n" << report;
        std::cout << report;
    };
    ASSERT_EQ(SeriesSheets(file), std::vector<std::string>{"Last"});
    TTabrix2 book;
    ASSERT_EQ(testcommon::ReadBookFile(book, file), "");
    ASSERT_EQ(book.SheetCharts().Count(), 1);
    EXPECT_EQ(book.SheetCharts().GetItem(0)->Name, u"Plot");
    EXPECT_EQ(book.SheetCharts().GetItem(0)->Position, 1);
    ASSERT_EQ(book.Sheets().Count(), 2);
    auto formulaOf = [&](int sheet, int col, int row) { return book.Sheets().GetItem(sheet)->GetCellAsFormula(col, row); };
    EXPECT_EQ(formulaOf(1, 1, 6), "SUM(Last!B2:B6)");

    const std::string saved = Save(book, dir, "saved.xls");
    EXPECT_EQ(SeriesSheets(saved), std::vector<std::string>{"Last"});
    EXPECT_EQ(Scan(saved).SheetNames, (std::vector<std::string>{"First", "Plot", "Last"}));
    outsideReaders(saved);

    book.Sheets().Delete(0);
    EXPECT_EQ(formulaOf(0, 1, 6), "SUM(Last!B2:B6)");
    const std::string deleted = Save(book, dir, "deleted.xls");
    EXPECT_EQ(SeriesSheets(deleted), std::vector<std::string>{"Last"});
    EXPECT_EQ(Scan(deleted).SheetNames, (std::vector<std::string>{"Plot", "Last"}));
    outsideReaders(deleted);

    // Read back, the copy has the chart sheet in its place.
    TTabrix2 again;
    ASSERT_EQ(testcommon::ReadBookFile(again, deleted), "");
    ASSERT_EQ(again.SheetCharts().Count(), 1);
    EXPECT_EQ(again.SheetCharts().GetItem(0)->Position, 0);
    EXPECT_EQ(again.Sheets().GetItem(0)->GetName(), u"Last");
}

// The sheet each series reference of a BIFF5 chart names: the sheet range sits inside the
// 3-D token (after the negative EXTERNSHEET index and 8 reserved bytes), as in cell formulas.
std::vector<std::string> Biff5SeriesSheets(const std::string& path) {
    TScan scan = Scan(path);
    std::vector<std::string> names;
    for (const auto& chart : scan.Charts)
        for (const std::string& rec : chart) {
            if (rec.rfind("4177:", 0) != 0 || rec.size() < 5 + 16 + 30) continue;
            const std::string tokens = rec.substr(5 + 16);
            const int ptg = std::stoi(tokens.substr(0, 2), nullptr, 16) & 0x1F;
            if (ptg == 0x1C || ptg == 0x1D) names.push_back("#REF");
            if (ptg != 0x1A && ptg != 0x1B) continue;
            const size_t sheet = size_t(std::stoi(tokens.substr(24, 2) + tokens.substr(22, 2), nullptr, 16));
            names.push_back(sheet < scan.SheetNames.size() ? scan.SheetNames[sheet] : "bad sheet");
        }
    return names;
}

TEST(ChartFixtures, Biff5SeriesFollowDeletedSheets) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::string dir = testcommon::FreshDir("chart_biff5_series");
    const std::string file = testcommon::CorpusFile("sheetjs/biff5_pivot_table_test.xls");
    const std::vector<std::string> compact(6, "PTCompact"), tabular(6, "PTTabular");
    std::vector<std::string> both = compact;
    both.insert(both.end(), tabular.begin(), tabular.end());
    ASSERT_EQ(Biff5SeriesSheets(file), both);
    const struct {
        int deleted;
        std::vector<std::string> series;
    } cases[] = {{0, both}, {3, both}, {1, tabular}, {2, compact}};
    for (const auto& c : cases) {
        TTabrix2 book;
        ASSERT_EQ(testcommon::ReadBookFile(book, file), "");
        ASSERT_EQ(book.GetVersion(), xvExcel50);
        book.Sheets().Delete(c.deleted);
        const std::string saved = Save(book, dir, "deleted" + std::to_string(c.deleted) + ".xls");
        EXPECT_EQ(Biff5SeriesSheets(saved), c.series) << c.deleted;
        if (c.deleted != 0) continue;
        ExpectXlrdReadsTheOriginal(file, saved, false);
        int status = 0;
        const std::string oracle = std::string(ORV2_ROOT) + "/tests/drawing/chart_series_oracle.py";
        std::string report = testcommon::RunPython({oracle, file, saved}, &status, testcommon::Stderr::Joined);
        EXPECT_EQ(status, 0) << report;
        std::cout << report;
    }
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// The first row of each 3-D reference of the series (AI records), as the file holds them.
std::vector<int> SeriesRows(const std::string& path) {
    std::vector<int> rows;
    for (const auto& chart : Scan(path).Charts)
        for (const std::string& rec : chart) {
            if (rec.rfind("4177:", 0) != 0 || rec.size() < 5 + 16 + 14) continue;
            const std::string tokens = rec.substr(5 + 16);
            const int ptg = std::stoi(tokens.substr(0, 2), nullptr, 16) & 0x1F;
            if (ptg == 0x1A || ptg == 0x1B) rows.push_back(std::stoi(tokens.substr(8, 2) + tokens.substr(6, 2), nullptr, 16));
        }
    return rows;
}

// Rows inserted above the cells a chart draws move its series with them; Gnumeric reads
// the moved references from the copy.
TEST(ChartFixtures, SeriesFollowInsertedRows) {
    const std::string dir = testcommon::FreshDir("chart_series_rows");
    const std::string file = Fixture("chart_sheet_between.xls");
    const std::vector<int> before = SeriesRows(file);
    ASSERT_EQ(before.size(), 3u);
    TTabrix2 book;
    ASSERT_EQ(testcommon::ReadBookFile(book, file), "");
    book.InsertRows(1, 0, 2);  // two rows before the first of "Last"
    const std::string saved = Save(book, dir, "inserted.xls");
    std::vector<int> after = SeriesRows(saved);
    for (int& row : after) row -= 2;
    EXPECT_EQ(after, before);
    EXPECT_EQ(book.Sheets().GetItem(1)->GetCellAsFormula(1, 8), "SUM(Last!B4:B8)");
    if (!testcommon::HasProgram("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
    const std::string report = testcommon::RunPythonOnFiles(ORV2_ROOT "/tests/drawing/chart_series_oracle.py",
                                                            {saved, saved}, nullptr, testcommon::Stderr::Joined);
    EXPECT_NE(report.find("(Last!$B$3 Last!$A$4:$A$8 Last!$B$4:$B$8)"), std::string::npos) << report;
}

}  // namespace
}  // namespace xls
