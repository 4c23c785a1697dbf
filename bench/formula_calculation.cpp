// 100,000 formula cells computed as the stand-in server computes them (the worksheet-
// function library plugged into the calculator, every result stored before the save),
// against Gnumeric's ssconvert --recalc of the same file in the same run.
//
// Sheet1 holds 40,000 SUMs over ten cells, 25,000 VLOOKUPs (sorted, approximate) and
// 5,000 exact VLOOKUPs over the 10,000 rows of Data, and a chain of 30,000 cells each
// adding to the one before. Usage: bench_formula_calculation [directory]
#include <cstdio>
#include <string>

#include "tests/common/run_program.h"
#include "bench/timing.h"
#include "engine/formula/worksheet_functions.h"
#include "engine/model/sheet.h"
#include "engine/workbook/book_calculation.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"

using namespace xls;

namespace {

using bench::Clock;
using bench::Seconds;

std::string Cell(int col, int row) { return std::string(1, char('A' + col)) + std::to_string(row + 1); }

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const std::string path = dir + "/bench_formula_calculation.xls";
    TTabrix2 book;
    book.OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args, TFormulaValue& result,
                         TFunctionContext& context) { ComputeWorksheetFunction(context, name, args, result); };
    book.Sheets().Add(0)->SetName(u"Data");
    TSheet& sheet = *book.Sheets().GetItem(0);
    TSheet& data = *book.Sheets().GetItem(1);
    const int rows = 10000;
    for (int r = 0; r < rows; ++r) {
        data.SetCellAsFloat(0, r, r * 2);
        data.SetCellAsFloat(1, r, r * 0.5);
    }
    // Inputs of the sums: A1:J4000.
    for (int r = 0; r < 4000; ++r)
        for (int c = 0; c < 10; ++c) sheet.SetCellAsFloat(c, r, r + c);
    int cells = 0;
    for (int r = 0; r < 40000; ++r, ++cells)
        sheet.SetCellAsFormula(11, r, "SUM(A" + std::to_string(r % 4000 + 1) + ":J" + std::to_string(r % 4000 + 1) + ")");
    for (int r = 0; r < 30000; ++r, ++cells) {
        const std::string key = std::to_string((r * 7) % (2 * rows));
        sheet.SetCellAsFormula(12, r, "VLOOKUP(" + key + ",Data!$A$1:$B$10000,2" + (r < 5000 ? ",FALSE)" : ")"));
    }
    sheet.SetCellAsFloat(13, 0, 1);
    for (int r = 1; r < 30000; ++r, ++cells) sheet.SetCellAsFormula(13, r, Cell(13, r - 1) + "+1");
    book.Filename = Utf8ToWide(path);

    auto start = Clock::now();
    TBookCalculation calc(book);
    calc.StoreResults();
    const double ours = Seconds(start);
    book.Write();
    std::printf("%d formula cells computed and stored: %.3f s\n", cells, ours);

    start = Clock::now();
    const int status = xls::testcommon::RunProgram({"ssconvert", "--recalc", path, dir + "/bench_formula_calculation.csv"}, nullptr,
                                                          xls::testcommon::Stderr::Dropped);
    const double gnumeric = Seconds(start);
    if (status != 0) {
        std::printf("ssconvert failed or is not installed\n");
        return 0;
    }
    std::printf("ssconvert --recalc of the same file (whole process): %.3f s; ours is %.1f times faster\n", gnumeric,
                gnumeric / ours);
    return 0;
}
