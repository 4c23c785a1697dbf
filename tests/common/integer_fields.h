#pragma once
// The 32-bit fields a host passes in to each export, with a base record every export takes,
// for the tests that try each field with the edges of its range (INT_MIN, INT_MAX, -1, 0) in
// ORV2XLS and ORV2EXCEL alike.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/exports.h"

namespace xls::testcommon {

// How a field answers the four values: a sheet, column or row number is always refused;
// any other field may be taken or refused.
enum Kind { kPlace, kValue };

struct Field {
    size_t Offset;
    Kind What;
};

// A text the record carries in its base form: the count at CountAt, the bytes at TextAt.
struct Text {
    size_t CountAt;
    size_t TextAt;
    const char* Bytes;
};

struct Case {
    ExportId Id;
    std::vector<Field> Fields;   // the fields the host passes in
    std::vector<Text> Texts;     // texts of the base record
};

inline constexpr Field S2{2, kPlace}, C6{6, kPlace}, R10{10, kPlace};

// The base record of every call: sheet, column and row 1 and every other field 1, with a
// text that the call takes. FileNew and FileOpen name a file in the test's folder.
inline const std::vector<Case>& IntegerFieldCases() {
    static const std::vector<Case> cases = {
        {ExportId::Border, {S2, C6, R10, {14, kValue}}, {{14, 18, "001"}}},
        {ExportId::FontFormat, {S2, C6, R10, {14, kValue}}, {{14, 18, "001"}}},
        {ExportId::Align, {S2, C6, R10, {14, kValue}, {18, kValue}}, {}},
        {ExportId::BackgroundColor,
         {S2, C6, R10, {14, kValue}, {18, kValue}, {22, kValue}}, {}},
        {ExportId::FontColor, {S2, C6, R10, {14, kValue}, {18, kValue}, {22, kValue}}, {}},
        {ExportId::FontSizeName, {S2, C6, R10, {14, kValue}, {18, kValue}},
         {{18, 22, "Arial"}}},
        {ExportId::Footer, {{2, kValue}, {6, kValue}, {10, kValue}}, {{10, 14, "page"}}},
        {ExportId::Header, {{2, kValue}, {6, kValue}, {10, kValue}}, {{10, 14, "page"}}},
        {ExportId::LanguageSet, {{2, kValue}}, {}},
        {ExportId::DeleteRow, {S2, {6, kPlace}}, {}},
        {ExportId::InsertRows, {S2, {6, kPlace}, {10, kValue}}, {}},
        {ExportId::CopyCell, {S2, C6, R10, {14, kPlace}, {18, kPlace}, {22, kPlace}}, {}},
        {ExportId::CopyRow, {S2, {6, kPlace}, {10, kValue}}, {}},
        {ExportId::NamedRangeAdd, {{2, kValue}, {106, kValue}},
         {{2, 6, "Total"}, {106, 110, "Sheet1!$A$1:$B$3"}}},
        {ExportId::NamedCellPosition, {{14, kValue}}, {{14, 18, "Total"}}},
        {ExportId::SheetRename, {S2, {6, kValue}}, {{6, 10, "Renamed"}}},
        {ExportId::SheetCount, {{2, kValue}}, {}},
        {ExportId::SheetDelete, {S2}, {}},
        {ExportId::FindRow, {S2, R10, {14, kValue}}, {{14, 18, "x"}}},
        {ExportId::FindColumn, {S2, C6, {14, kValue}}, {{14, 18, "x"}}},
        {ExportId::FindSheet, {{6, kValue}}, {{6, 10, "Sheet1"}}},
        {ExportId::CellReadBoolean, {S2, C6, R10}, {}},
        {ExportId::CellReadDouble, {S2, C6, R10}, {}},
        {ExportId::CellReadInteger, {S2, C6, R10}, {}},
        {ExportId::CellReadTime, {S2, C6, R10}, {}},
        {ExportId::CellReadDate, {S2, C6, R10}, {}},
        {ExportId::CellReadDateTime, {S2, C6, R10}, {}},
        {ExportId::CellReadFormula32k, {S2, C6, R10}, {}},
        {ExportId::CellReadString32k, {S2, C6, R10}, {}},
        {ExportId::CellReadString256, {S2, C6, R10}, {}},
        {ExportId::CellWriteBoolean, {S2, C6, R10}, {}},
        {ExportId::CellWriteDouble, {S2, C6, R10}, {}},
        {ExportId::CellWriteInteger, {S2, C6, R10, {14, kValue}}, {}},
        {ExportId::CellWriteTime, {S2, C6, R10}, {}},
        {ExportId::CellWriteDate, {S2, C6, R10}, {}},
        {ExportId::CellWriteDateTime, {S2, C6, R10}, {}},
        {ExportId::CellWriteFormula32k, {S2, C6, R10, {14, kValue}},
         {{14, 18, "=1+2"}}},
        {ExportId::CellWriteString32k, {S2, C6, R10, {14, kValue}},
         {{14, 18, "text"}}},
        {ExportId::CellWriteString256, {S2, C6, R10, {14, kValue}},
         {{14, 18, "text"}}},
        {ExportId::FileNew, {{2, kValue}}, {}},
        {ExportId::FileOpen, {{2, kValue}}, {}},
    };
    return cases;
}

// The base record of the case: every field 1, and its texts; FileNew and FileOpen name file.
inline std::vector<uint8_t> IntegerFieldRecord(const Case& c, const std::string& file) {
    std::vector<uint8_t> r(size_t(RecordSize(c.Id)), 0);
    auto put = [&r](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    };
    for (const Field& f : c.Fields) put(f.Offset, 1);
    std::vector<Text> texts = c.Texts;
    if (c.Id == ExportId::FileNew || c.Id == ExportId::FileOpen) texts.push_back({2, 6, file.c_str()});
    for (const Text& t : texts) {
        const std::string bytes = t.Bytes;
        put(t.CountAt, int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), r.begin() + long(t.TextAt));
    }
    return r;
}

}  // namespace xls::testcommon
