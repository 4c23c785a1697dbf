// InsertRows through both libraries: ORV2XLS loaded as a host loads it, and ORV2EXCEL's
// exports (linked in, so that they reach the stand-in server registered here) driving the
// stand-in. Each size inserts its rows at row 1 of a new workbook whose rows 1 to 100 hold
// numbers: the seconds of the one call, and the
// ratio to the size before, half as large (2 for linear growth). The figures of the two
// libraries should be alike.
//
// Usage: bench_insert_rows [ROWS]   (the largest count; default 65436, the most rows that
// push none of the numbers off the sheet, which an insert may not do)
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "excel_server/objects.h"
#include "host/exports.h"
#include "platform/automation/com_runtime.h"

using namespace xls;

namespace {

using bench::Clock;
using bench::Seconds;
using Record = std::vector<uint8_t>;
using RecordExport = int32_t (*)(void*, int32_t);
using PlainExport = int32_t (*)();

// The exports of one library by name.
struct Library {
    const char* label;
    void* (*lookup)(void* handle, const char* name);
    void* handle;

    void* Find(const char* name) const {
        void* f = lookup(handle, name);
        if (!f) {
            std::fprintf(stderr, "%s: no export %s\n", label, name);
            std::exit(1);
        }
        return f;
    }
    void Call(const char* name, Record& r) const {
        if (reinterpret_cast<RecordExport>(Find(name))(r.data(), int32_t(r.size()) - 1) != 0) {
            std::fprintf(stderr, "%s: %s failed\n", label, name);
            std::exit(1);
        }
    }
    void Call(const char* name) const {
        if (reinterpret_cast<PlainExport>(Find(name))() != 0) {
            std::fprintf(stderr, "%s: %s failed\n", label, name);
            std::exit(1);
        }
    }
};

void* Linked(void*, const char* name) {
#define ORV2_ENTRY_RECORD(n, ordinal, size) \
    if (std::strcmp(name, #n) == 0) return reinterpret_cast<void*>(&::n);
#define ORV2_ENTRY_PLAIN(n, ordinal) ORV2_ENTRY_RECORD(n, ordinal, 0)
    ORV2_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)
#undef ORV2_ENTRY_RECORD
#undef ORV2_ENTRY_PLAIN
    return nullptr;
}

void PutInt32(Record& r, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

Record CellRecord(size_t size, int32_t column, int32_t row) {
    Record r(size, 0);
    PutInt32(r, 2, 1);
    PutInt32(r, 6, column);
    PutInt32(r, 10, row);
    return r;
}

// Seconds of InsertRows of count rows at row 1 of a new workbook.
double InsertSeconds(const Library& lib, const std::string& path, int32_t count) {
    Record name(262, 0);
    PutInt32(name, 2, int32_t(path.size()));
    std::memcpy(name.data() + 6, path.data(), path.size());
    std::filesystem::remove(path);
    lib.Call("FileNew", name);
    lib.Call("FileOpen", name);
    for (int32_t row = 1; row <= 100; ++row) {
        Record number = CellRecord(22, 1, row);
        double v = row;
        std::memcpy(number.data() + 14, &v, 8);
        lib.Call("CellWriteDouble", number);
    }
    Record insert(14, 0);
    PutInt32(insert, 2, 1);
    PutInt32(insert, 6, 1);
    PutInt32(insert, 10, count);
    const auto start = Clock::now();
    lib.Call("InsertRows", insert);
    const double seconds = Seconds(start);
    // The number of row 1 stands below the rows inserted.
    Record moved = CellRecord(22, 1, 1 + count);
    lib.Call("CellReadDouble", moved);
    double v = 0;
    std::memcpy(&v, moved.data() + 14, 8);
    if (v != 1) {
        std::fprintf(stderr, "%s: row %d holds %g, not 1\n", lib.label, 1 + count, v);
        std::exit(1);
    }
    lib.Call("FileClose");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr int kMost = 65536 - 100;
    const int largest = argc > 1 ? std::atoi(argv[1]) : kMost;
    if (largest < 1000 || largest > kMost) {
        std::fprintf(stderr, "usage: bench_insert_rows [ROWS]   (1000 to %d)\n", kMost);
        return 2;
    }
    void* xls = dlopen((std::string(ORV2_LIB_DIR) + "/libORV2XLS.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!xls) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    if (CoInitialize(nullptr) != S_OK ||
        CoRegisterServerModule(u"Excel.Application", excel::kApplicationClsid, ORV2_EXCEL_SERVER) != S_OK)
        return 1;
    const Library libraries[] = {{"ORV2XLS", &dlsym, xls}, {"ORV2EXCEL", &Linked, nullptr}};
    const std::string dir = (std::filesystem::temp_directory_path() / ("orv2_bench_insert_rows_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    // Sizes that double up to the largest.
    std::vector<int> sizes;
    for (int size = largest; size >= 1000; size /= 2) sizes.insert(sizes.begin(), size);
    std::printf("InsertRows at row 1 of a new workbook (rows 1-100 numbers): seconds of the call\n");
    std::printf("%8s %12s %8s %12s %8s\n", "rows", "ORV2XLS", "ratio", "ORV2EXCEL", "ratio");
    double before[2] = {0, 0};
    for (int size : sizes) {
        std::printf("%8d", size);
        for (int i = 0; i < 2; ++i) {
            const double seconds = InsertSeconds(libraries[i], dir + "/book.xls", size);
            std::printf(" %12.4f", seconds);
            if (before[i] > 0) std::printf(" %8.2f", seconds / before[i]);
            else std::printf(" %8s", "");
            before[i] = seconds;
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    CoRevokeRegistration(u"Excel.Application");
    CoUninitialize();
    dlclose(xls);
    return 0;
}
