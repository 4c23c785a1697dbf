// A program of the engine's own API, as a C++ program that links the engine starts: it
// writes a new workbook with a small table of numbers and one embedded column chart over
// them, whose series has a name, categories and values.
//
// Usage: chart_example OUT.xls
//
// A new chart (TDrwCharts::Add) is a whole default chart: a column chart with one series,
// the default texts, a category and a value axis with gridlines, a grey plot area and a
// legend at the right, anchored over the cells C2:I17. Its series is set through the
// series model (formulas as a cell would hold them), its type through the plot area, its
// place through the anchor.
#include <cstdio>
#include <exception>

#include "engine/drawing/charts.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "template/blank_workbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_example OUT.xls\n");
        return 2;
    }
    try {
        // A new workbook: the blank one, opened.
        xls::WriteBlankWorkbook(argv[1]);
        xls::TTabrix2 book;
        book.Filename = xls::Utf8ToWide(argv[1]);
        book.Read();

        // Sales of four quarters: the quarter in column A, the sales in column B.
        xls::TSheet& sheet = *book.Sheets().GetItem(0);
        sheet.SetCellAsString(0, 0, u"Quarter");
        sheet.SetCellAsString(1, 0, u"Sales");
        const char16_t* quarters[] = {u"Q1", u"Q2", u"Q3", u"Q4"};
        const double sales[] = {120.0, 185.5, 160.25, 210.0};
        for (int i = 0; i < 4; ++i) {
            sheet.SetCellAsString(0, i + 1, quarters[i]);
            sheet.SetCellAsFloat(1, i + 1, sales[i]);
        }

        // One embedded chart: its series named by the header cell, over the quarters.
        xls::TDrwChart* chart = sheet.Charts().Add();
        xls::TXLSChartSerie* series = chart->Series.GetItem(0);
        series->SetSerieName(u"Sheet1!$B$1");
        series->SetCategory(u"Sheet1!$A$2:$A$5");
        series->SetValues(u"Sheet1!$B$2:$B$5");
        chart->PlotArea.SetChartType(xls::xctColumn);
        // Beside the table: from D2 to L17.
        chart->SetCol1(3);
        chart->SetRow1(1);
        chart->SetCol2(11);
        chart->SetRow2(16);

        book.Write();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chart_example: %s\n", e.what());
        return 1;
    }
    std::printf("wrote %s\n", argv[1]);
    return 0;
}
