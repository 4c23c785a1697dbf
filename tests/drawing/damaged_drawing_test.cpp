// A sheet drawing one of whose records has a damaged id: the drawing is kept raw, the
// damaged record and the drawing's records after it among its records, and the sheet's
// cells read on, as xlrd and Gnumeric read them.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/biff/biff_records.h"
#include "engine/drawing/escher_drawing.h"
#include "engine/drawing/shapes.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/cfb/compound_file.h"
#include "platform/le_bytes.h"
#include "template/blank_workbook.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

struct TRecordAt {
    uint16_t Id;
    size_t At;  // where its header starts in the stream
    Bytes Data;
};

Bytes WorkbookStream(const std::string& path) {
    auto file = CompoundFile::OpenFile(path);
    CompoundStream stream = file->Root().OpenStream(u"Workbook");
    Bytes bytes(size_t(stream.Size()));
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

void WriteWorkbookStream(const std::string& path, const Bytes& bytes) {
    auto file = CompoundFile::CreateFile(path);
    file->Root().CreateStream(u"Workbook").Write(bytes.data(), bytes.size());
    file->Commit();
}

std::vector<TRecordAt> RecordsOf(const Bytes& stream) {
    std::vector<TRecordAt> out;
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t length = GetU16(&stream[at + 2]);
        if (at + 4 + length > stream.size()) break;
        out.push_back({GetU16(&stream[at]), at, Bytes(stream.begin() + long(at) + 4, stream.begin() + long(at) + 4 + length)});
        at += 4 + length;
    }
    return out;
}

// The records of the first worksheet from its first MSODRAWING up to its EOF.
std::vector<TRecordAt> DrawingRecords(const Bytes& stream) {
    std::vector<TRecordAt> all = RecordsOf(stream), out;
    bool in = false;
    for (const TRecordAt& r : all) {
        if (r.Id == BIFFRECID_MSODRAWING) in = true;
        if (in && r.Id == BIFFRECID_EOF) break;
        if (in) out.push_back(r);
    }
    return out;
}

// Gnumeric's cells of a workbook, "row col value" each.
std::vector<std::string> GnumericCells(const std::string& path) {
    const std::string xml = testcommon::GnumericXml(path);
    std::vector<std::string> cells;
    for (size_t at = xml.find("<gnm:Cell "); at != std::string::npos; at = xml.find("<gnm:Cell ", at + 1)) {
        const size_t row = xml.find("Row=\"", at) + 5, col = xml.find("Col=\"", at) + 5;
        const size_t open = xml.find('>', at) + 1, close = xml.find("</gnm:Cell>", at);
        cells.push_back(xml.substr(row, xml.find('"', row) - row) + " " + xml.substr(col, xml.find('"', col) - col) +
                        " " + xml.substr(open, close - open));
    }
    return cells;
}

// A workbook of six numbers and two shapes, a line and a text box, as our writer makes
// it; the line's OBJ record then gets a damaged id (0xDC5D: its high byte overwritten), so
// that a record no reader knows stands where the drawing wants its OBJ, before the text
// box's MSODRAWING, OBJ, TXO and CONTINUE records.
std::string DamagedDrawing(const std::string& dir, uint16_t damagedId = 0xDC5D) {
    const std::string made = dir + "/made.xls";
    WriteBlankWorkbook(made);
    TTabrix2 book;
    testcommon::OpenBook(book, made);
    TSheet& sheet = *book.Sheets().GetItem(0);
    for (int i = 0; i < 6; ++i) sheet.SetCellAsFloat(i % 2, i / 2, 10.0 + i);
    TEscherDrawing& drawing = sheet.Drawing().Escher();
    drawing.AddLine();
    static_cast<TShapeOutsideMsoBaseText&>(*drawing.AddTextBox()->Client).SetText(u"after the damage");
    testcommon::SaveBook(book, made);

    Bytes stream = WorkbookStream(made);
    std::vector<TRecordAt> records = DrawingRecords(stream);
    const auto obj = std::find_if(records.begin(), records.end(), [](const TRecordAt& r) { return r.Id == BIFFRECID_OBJ; });
    EXPECT_NE(obj, records.end());
    if (obj == records.end()) return "";
    SetU16(&stream[obj->At], damagedId);
    const std::string damaged = dir + "/damaged_" + std::to_string(damagedId) + ".xls";
    WriteWorkbookStream(damaged, stream);
    return damaged;
}

TEST(DamagedDrawing, ARecordWithADamagedIdStaysRawWithTheDrawingAsXlrdAndGnumericReadIt) {
    const std::string dir = testcommon::FreshDir("damaged_drawing");
    const std::string damaged = DamagedDrawing(dir);
    ASSERT_FALSE(damaged.empty());
    const std::vector<std::string> cells = {"0 0 10", "0 1 11", "1 0 12", "1 1 13", "2 0 14", "2 1 15"};
    // The outside readers read the six cells of the damaged file.
    EXPECT_EQ(testcommon::ReadWithXlrd({damaged})[damaged].Cells.size(), 6u);
    const bool gnumeric = testcommon::HasProgram("ssconvert");
    if (gnumeric) {
        EXPECT_EQ(GnumericCells(damaged), cells);
    }

    TTabrix2 book;
    ASSERT_EQ(testcommon::ReadBookFile(book, damaged), "");
    TSheet& sheet = *book.Sheets().GetItem(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sheet.GetCellAsFloat(i % 2, i / 2), 10.0 + i) << i;
    EXPECT_EQ(sheet.Drawing().ShapeCount(), 0);
    ASSERT_EQ(book.ReadNotes.size(), 1u);
    EXPECT_EQ(book.ReadNotes[0].rfind("Sheet \"Sheet1\": its drawing is kept as it was read (", 0), 0u)
        << book.ReadNotes[0];

    // The copy holds the drawing's records as the file did, the damaged one in its place;
    // it reads as the file did, in our reader and in the outside ones.
    const std::string saved = testcommon::SaveBook(book, dir + "/saved.xls");
    // The drawing's own records and damaged ones, ids and data.
    const auto drawingRecords = [](const std::string& path) {
        std::vector<std::pair<uint16_t, Bytes>> out;
        for (const TRecordAt& r : DrawingRecords(WorkbookStream(path)))
            if (r.Id == BIFFRECID_MSODRAWING || r.Id == BIFFRECID_OBJ || r.Id == BIFFRECID_TXO ||
                r.Id == BIFFRECID_CONTINUE || r.Id >= 0x8000)
                out.emplace_back(r.Id, r.Data);
        return out;
    };
    const auto before = drawingRecords(damaged), after = drawingRecords(saved);
    std::vector<uint16_t> ids;
    for (const auto& r : before) ids.push_back(r.first);
    EXPECT_EQ(ids, (std::vector<uint16_t>{BIFFRECID_MSODRAWING, 0xDC5D, BIFFRECID_MSODRAWING, BIFFRECID_OBJ,
                                          BIFFRECID_MSODRAWING, BIFFRECID_TXO, BIFFRECID_CONTINUE, BIFFRECID_CONTINUE}));
    EXPECT_EQ(after, before);
    TTabrix2 again;
    ASSERT_EQ(testcommon::ReadBookFile(again, saved), "");
    EXPECT_EQ(again.Sheets().GetItem(0)->GetCellAsFloat(1, 2), 15.0);
    EXPECT_EQ(testcommon::ReadWithXlrd({saved})[saved].Cells.size(), 6u);
    if (gnumeric) {
        EXPECT_EQ(GnumericCells(saved), cells);
    }

    // A damaged id that a place-holder of our record lists has (that of the cells) is not
    // kept: written back, it would stand for the cells. Such a file is refused as before.
    TTabrix2 refused;
    const std::string failure = testcommon::ReadBookFile(refused, DamagedDrawing(dir, 0x8105));
    EXPECT_NE(failure.find(", 8105 Offs: "), std::string::npos) << failure;
    EXPECT_NE(failure.find("\r\nBad record in file"), std::string::npos) << failure;
}

}  // namespace
}  // namespace xls
