#pragma once
// The workbook W1 that bench_host_workbook and the floor programs make and read: 4 sheets
// of 12,500 rows (at scale 1), each row 20 numbers (columns 1-20) and 4 distinct texts
// (columns 21-24): 1,000,000 numbers and 200,000 texts.
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace w1 {

constexpr int kSheets = 4;
constexpr int kNumberColumns = 20;
constexpr int kTextColumns = 4;
constexpr int kRowsAtScale1 = 12500;

// Number i (counted over all sheets) and text i.
inline double NumberValue(int64_t i) { return double(i) * 0.25 + double(i % 7) * 1e-3; }
inline int TextValue(int64_t i, char* out, size_t size) { return snprintf(out, size, "text %lld", (long long)i); }

// Rows per sheet at a scale; 0 when the scale gives none or more than a sheet holds.
inline int RowsAt(double scale) {
    const long rows = std::lround(scale * kRowsAtScale1);
    return rows < 1 || rows > 65536 ? 0 : int(rows);
}

inline double Cells(int rows) { return double(kSheets) * rows * (kNumberColumns + kTextColumns); }

}  // namespace w1
