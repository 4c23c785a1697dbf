// A running total computed as the stand-in server computes a workbook before a save, in
// the two forms workbooks write it: each row's total the sum from the first row
// (SUM($A$1:A2)) or the total before plus the row's amount (B1+A2). The rows go on on
// the next sheet after 50,000, the total carried over. Computing the
// cells should cost time and memory in proportion to the rows: each form over 4 sizes,
// each twice the one before, with the ratio of each time to the one before (2 for linear
// growth).
//
// Usage: bench_running_total [ROWS]   (the largest size; default 100,000 rows)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/common/run_program.h"
#include "bench/timing.h"
#include "engine/formula/worksheet_functions.h"
#include "engine/model/sheet.h"
#include "engine/workbook/book_calculation.h"
#include "engine/workbook/tabrix.h"

using namespace xls;

namespace {

constexpr int kSheetRows = 50000;

// Row i's amount (column A) or total (column B) on its sheet, R1 for the first 50,000 rows,
// R2 for the next and so on; outside: with the sheet's name.
std::string Cell(int i, char column, bool outside = false) {
    const std::string cell = column + std::to_string(i % kSheetRows + 1);
    return outside ? "R" + std::to_string(i / kSheetRows + 1) + "!" + cell : cell;
}

// Computes and stores the totals of rows rows in this process (sums: the form
// SUM($A$1:A2)) and prints the CPU seconds, the KiB the peak memory grew by while
// computing, and the last total.
int RunStep(int rows, bool sums) {
    TTabrix2 book;
    book.OnFunction = [](TTabrix2*, const std::string& name, const TFormulaValueArray& args, TFormulaValue& result,
                         TFunctionContext& context) { ComputeWorksheetFunction(context, name, args, result); };
    book.Sheets().GetItem(0)->SetName(u"R1");
    for (int k = 1; k * kSheetRows < rows; ++k) book.Sheets().Add(0)->SetName(u"R" + std::u16string(1, char16_t('1' + k)));
    for (int i = 0; i < rows; ++i) {
        TSheet& sheet = *book.Sheets().GetItem(i / kSheetRows);
        const int row = i % kSheetRows;
        sheet.SetCellAsFloat(0, row, i % 7);
        // The totals of a sheet add the last of the sheet before.
        const std::string carry = i >= kSheetRows && (sums || row == 0) ? Cell(i - row - 1, 'B', true) + "+" : "";
        if (sums) sheet.SetCellAsFormula(1, row, carry + "SUM($A$1:" + Cell(i, 'A') + ")");
        else if (row == 0) sheet.SetCellAsFormula(1, row, carry + Cell(i, 'A'));
        else sheet.SetCellAsFormula(1, row, Cell(i - 1, 'B') + "+" + Cell(i, 'A'));
    }
    const long base = bench::PeakKiB();
    const double start = bench::CpuSeconds();
    TBookCalculation calc(book);
    calc.StoreResults();
    const double seconds = bench::CpuSeconds() - start;
    const double last = book.Sheets().GetItem((rows - 1) / kSheetRows)->GetCellAsFloat(1, (rows - 1) % kSheetRows);
    std::printf("%.4f %ld %.0f\n", seconds, bench::PeakKiB() - base, last);
    return 0;
}

}  // namespace

// CPU time: the machine may be busy with others. Each size runs in a process of its own,
// so that its memory is its own.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "step") == 0) return RunStep(std::atoi(argv[2]), std::strcmp(argv[3], "sums") == 0);
    const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (largest < 8 || largest > 9 * kSheetRows) {
        std::fprintf(stderr, "usage: bench_running_total [ROWS]   (8 to %d)\n", 9 * kSheetRows);
        return 2;
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    for (const bool sums : {true, false}) {
        std::printf("%s\n", sums ? "SUM($A$1:A2), SUM($A$1:A3), ..." : "B1+A2, B2+A3, ...");
        double before = 0;
        for (int size = largest / 8; size <= largest; size *= 2) {
            std::string figures;
            double seconds = 0, total = 0;
            long grew = 0;
            if (xls::testcommon::RunProgram({self, "step", std::to_string(size), sums ? "sums" : "chain"}, &figures) != 0 ||
                std::sscanf(figures.c_str(), "%lf %ld %lf", &seconds, &grew, &total) != 3) {
                std::fprintf(stderr, "the step of %d rows failed\n", size);
                return 1;
            }
            std::printf("%7d rows: %.3f s CPU (%.2f us a row), memory grew %ld KiB, last total %.0f", size, seconds,
                        seconds * 1e6 / size, grew, total);
            if (before > 0) std::printf(", %.2f times the size before", seconds / before);
            std::printf("\n");
            std::fflush(stdout);
            before = seconds;
        }
    }
    return 0;
}
