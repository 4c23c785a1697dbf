// The cost of a workbook of many empty sheets: for 2,000 to 32,000 sheets, a workbook is
// built and saved, then opened, each step in a process of its own so that its peak memory
// is its own. Prints wall time, CPU time and peak memory of each step, with the file size,
// so that growth with the number of sheets shows.
//
// Usage: bench_many_sheets [sheets...]          (default 2000 4000 8000 16000 32000)
//        bench_many_sheets write|read SHEETS FILE   (one step, as the driver runs it)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/run_program.h"
#include "bench/timing.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"

using namespace xls;

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::PeakKiB;
using bench::Seconds;

double PeakMiB() { return double(PeakKiB()) / 1024.0; }

// The resident size now, from /proc (0 where there is none).
double ResidentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One step; prints "seconds cpu-seconds peak-MiB growth-MiB" on one line.
int RunStep(const std::string& step, int sheets, const std::string& path) {
    const double baseMiB = ResidentMiB();
    const double cpu0 = CpuSeconds();
    const Clock::time_point start = Clock::now();
    if (step == "write") {
        TTabrix2 book;
        while (book.Sheets().Count() < sheets) book.Sheets().Add(0);
        book.Filename = Utf8ToWide(path);
        book.Write();
    } else {
        TTabrix2 book;
        book.Filename = Utf8ToWide(path);
        book.Read();
        if (book.Sheets().Count() != sheets) {
            std::fprintf(stderr, "read %d sheets, not %d\n", book.Sheets().Count(), sheets);
            return 1;
        }
    }
    const double wall = Seconds(start), cpu = CpuSeconds() - cpu0, peak = PeakMiB();
    std::printf("%.3f %.3f %.1f %.1f\n", wall, cpu, peak, peak - baseMiB);
    return 0;
}

struct StepFigures {
    double Wall = 0, Cpu = 0, Peak = 0, Growth = 0;
};

bool RunChild(const std::string& self, const std::string& step, int sheets, const std::string& path,
              StepFigures& out) {
    std::string figures;
    if (xls::testcommon::RunProgram({self, step, std::to_string(sheets), path}, &figures) != 0) return false;
    return std::sscanf(figures.c_str(), "%lf %lf %lf %lf", &out.Wall, &out.Cpu, &out.Peak, &out.Growth) == 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "write") == 0 || std::strcmp(argv[1], "read") == 0))
        return RunStep(argv[1], std::atoi(argv[2]), argv[3]);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {2000, 4000, 8000, 16000, 32000};

    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    const std::string path = (std::filesystem::temp_directory_path() / "orv2_bench_many_sheets.xls").string();
    std::printf("%7s %10s | %8s %8s %9s | %8s %8s %9s %9s\n", "sheets", "file KiB", "write s", "cpu s", "peak MiB",
                "open s", "cpu s", "peak MiB", "grew MiB");
    for (int sheets : sizes) {
        StepFigures write, read;
        if (!RunChild(self, "write", sheets, path, write) || !RunChild(self, "read", sheets, path, read)) {
            std::fprintf(stderr, "the step for %d sheets failed\n", sheets);
            return 1;
        }
        const double fileKiB = double(std::filesystem::file_size(path)) / 1024.0;
        std::printf("%7d %10.0f | %8.2f %8.2f %9.1f | %8.2f %8.2f %9.1f %9.1f\n", sheets, fileKiB, write.Wall,
                    write.Cpu, write.Peak, read.Wall, read.Cpu, read.Peak, read.Growth);
        std::fflush(stdout);
    }
    std::filesystem::remove(path);
    return 0;
}
