#include <gtest/gtest.h>

#include "engine/drawing/escher_drawing.h"
#include "engine/biff/xls_stream.h"
#include "platform/exception.h"

namespace xls {
namespace {

void Put(std::vector<uint8_t>& out, uint16_t id, std::vector<uint8_t> data) {
    out.insert(out.end(), {uint8_t(id), uint8_t(id >> 8), uint8_t(data.size()), uint8_t(data.size() >> 8)});
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

// A sheet's drawing keeps its records and the embedded chart that follows them, and
// stops at the first record that is not its own.
TEST(Drawing, SheetDrawingKeepsItsRecordsAndWritesThemBackUnchanged) {
    std::vector<uint8_t> file;
    Put(file, 0x00EC, Bytes(40, 1));  // MSODRAWING
    Put(file, 0x005D, Bytes(26, 2));  // OBJ (a chart)
    Put(file, 0x0809, {0x00, 0x06, 0x20, 0x00, 1, 2, 3, 4});  // embedded chart substream
    Put(file, 0x1001, {1, 0});
    Put(file, 0x1009, Bytes(12, 0));  // a chart record, not a BOF
    Put(file, 0x0809, {0x00, 0x06, 0x20, 0x00});  // nested substream
    Put(file, 0x000A, {});
    Put(file, 0x1033, {});
    Put(file, 0x000A, {});
    Put(file, 0x00EC, Bytes(30, 3));
    Put(file, 0x005D, Bytes(26, 4));
    Put(file, 0x00EC, Bytes(8, 5));
    Put(file, 0x01B6, Bytes(18, 6));  // TXO
    Put(file, 0x003C, Bytes(9, 7));
    Put(file, 0x003C, Bytes(16, 8));
    size_t drawingEnd = file.size();
    Put(file, 0x023E, Bytes(18, 9));  // WINDOW2: not part of the drawing

    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    ASSERT_EQ(stream.ReadHeader(header), 4u);
    TEscherGroup group;
    TEscherDrawing drawing(&group, nullptr, nullptr);
    EXPECT_EQ(group.DrawingCount(), 1);
    drawing.LoadFromStream(stream, header.Length);
    EXPECT_EQ(drawing.Records().Count(), 15);
    EXPECT_EQ(drawing.ShapeCount(), 0);
    EXPECT_EQ(stream.PeekRecordId(), 0x023E);
    std::vector<uint8_t> note = {1, 0, 2, 0, 0, 0, 1, 0};
    drawing.KeepRecord(0x001C, note.data(), 8);

    TMemoryStream out;
    TXLSStream writer;
    writer.OpenRecords(out, xvExcel97);
    drawing.SaveToStream(writer);
    std::vector<uint8_t> expected(file.begin(), file.begin() + static_cast<long>(drawingEnd));
    Put(expected, 0x001C, note);
    EXPECT_EQ(out.Bytes(), expected);
    drawing.Clear();
    EXPECT_FALSE(drawing.HasRecords());
}

TEST(Drawing, DrawingStopsAtTheEndOfTheStream) {
    std::vector<uint8_t> file;
    Put(file, 0x00EC, Bytes(10, 1));
    Put(file, 0x005D, Bytes(10, 1));
    file.resize(file.size() - 3);  // the last record is cut short
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    TEscherDrawing drawing(nullptr, nullptr, nullptr);
    drawing.LoadFromStream(stream, header.Length);
    EXPECT_EQ(drawing.Records().Count(), 1);

    // A drawing whose own data is cut short fails with a message.
    std::vector<uint8_t> cut;
    Put(cut, 0x00EC, Bytes(10, 1));
    cut.resize(cut.size() - 1);
    TMemoryStream in2(cut);
    TXLSStream stream2;
    stream2.OpenRecords(in2, xvExcel97);
    stream2.ReadHeader(header);
    EXPECT_THROW(drawing.LoadFromStream(stream2, header.Length), Exception);
}

TEST(Drawing, DrawingGroupIsKeptAndWrittenAsOneSplitRecord) {
    std::vector<uint8_t> file;
    Put(file, 0x00EB, Bytes(8224, 1));
    Put(file, 0x003C, Bytes(100, 2));
    Put(file, 0x00FC, {0, 0, 0, 0, 0, 0, 0, 0});  // SST: not part of the group
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    TEscherGroup group;
    EXPECT_FALSE(group.IsUsed());
    stream.BeginContinuedRead();
    group.LoadFromStream(stream, header.Length);
    stream.EndContinuedRead();
    EXPECT_TRUE(group.IsUsed());
    EXPECT_EQ(stream.PeekRecordId(), 0x00FC);

    TMemoryStream out;
    TXLSStream writer;
    writer.OpenRecords(out, xvExcel97);
    writer.BeginRecord(8224);
    group.SaveToStream(writer);
    writer.EndRecord();
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(file.begin(), file.end() - 12));
    group.Clear();
    EXPECT_FALSE(group.IsUsed());
}

TEST(Drawing, ChartSheetIsKeptAsARawSubstream) {
    std::vector<uint8_t> bof = {0x00, 0x06, 0x20, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0, 0, 0, 0, 6, 1, 0, 0};
    std::vector<uint8_t> file;
    Put(file, 0x0809, bof);
    Put(file, 0x1002, Bytes(16, 3));
    Put(file, 0x1033, {});
    Put(file, 0x1034, {});
    Put(file, 0x000A, {});
    Put(file, 0x0809, bof);  // the next substream
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    std::vector<uint8_t> data(header.Length);
    stream.ReadSkipCipher(data.data(), data.size());

    TEscherGroup group;
    TSheetCharts charts(&group);
    charts.LoadChartSheet(stream, u"Chart1", 1, nullptr, data.data(), header.Length);
    ASSERT_EQ(charts.Count(), 1);
    EXPECT_EQ(charts.GetItem(0)->Name, u"Chart1");
    EXPECT_EQ(charts.GetItem(0)->Position, 1);
    EXPECT_EQ(charts.GetItem(0)->Drawing(), nullptr);
    EXPECT_EQ(stream.PeekRecordId(), 0x0809);

    TMemoryStream out;
    TXLSStream writer;
    writer.OpenRecords(out, xvExcel97);
    charts.SaveChartSheet(0, writer);
    EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(file.begin(), file.end() - 20));
    EXPECT_THROW(charts.GetItem(1), Exception);
}

}  // namespace
}  // namespace xls
