// A sheet substream whose BOF names a type the reader does not know (0x0000, 0x8000 or
// 0xFFFF, as some writers and damaged files make it) opens as a sheet of its own, empty, and
// a save writes its records back as they were read, its BOUNDSHEET pointing at it and naming
// the sheet type it was read with (a worksheet's, a chart's, a macro sheet's, a VB module's).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/record_builder.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
using namespace testcommon;

const char16_t* StreamName(TExcelVersion version) { return version == xvExcel97 ? u"Workbook" : u"Book"; }

// A workbook of the version whose second sheet's BOUNDSHEET names the sheet type and whose
// substream's BOF the BOF type.
struct Case {
    TExcelVersion version;
    uint8_t sheetType;  // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
    uint16_t bofType;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const TExcelVersion version : {xvExcel50, xvExcel97})
        for (const uint8_t sheetType : {0, 2, 1, 6})
            for (const uint16_t bofType : {0x8000, 0x0000, 0xFFFF}) cases.push_back({version, sheetType, bofType});
    return cases;
}

std::string Name(const Case& c) {
    return "biff" + std::to_string(c.version == xvExcel97 ? 8 : 5) + "_type" + std::to_string(c.sheetType) + "_bof" +
           std::to_string(c.bofType);
}

// The option word (hidden state, sheet type) of each BOUNDSHEET.
std::vector<uint16_t> BoundsheetOptions(const std::vector<Rec>& recs) {
    std::vector<uint16_t> options;
    for (const Rec& r : recs)
        if (r.id == 0x0085) options.push_back(GetU16(r.data.data() + 4));
    return options;
}

// Sheet "Data" (A1 = 1) and sheet "Odd" (B2 = 2), saved in the version, with the second
// sheet's BOUNDSHEET and BOF made the case's.
Bytes WithUnknownSubstream(const Case& c) {
    TTabrix2 book;
    book.Sheets()[0]->SetName(u"Data");
    book.Sheets().Add(0)->SetName(u"Odd");
    book.SetVersion(c.version);
    book.Sheets()[0]->SetCellAsFloat(0, 0, 1);
    book.Sheets()[1]->SetCellAsFloat(1, 1, 2);
    std::vector<Rec> recs = Records(Write(book), StreamName(c.version));
    int bofs = 0, boundsheets = 0;
    for (Rec& r : recs) {
        if (r.id == 0x0809 && ++bofs == 3) SetU16(r.data.data() + 2, c.bofType);
        if (r.id == 0x0085 && ++boundsheets == 2) r.data[5] = c.sheetType;
    }
    EXPECT_EQ(bofs, 3);
    EXPECT_EQ(BoundsheetOptions(recs), (std::vector<uint16_t>{0, uint16_t(c.sheetType << 8)}));
    return Compound(Stream(recs), StreamName(c.version));
}

bool SameRecords(const std::vector<Rec>& a, const std::vector<Rec>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].data != b[i].data) return false;
    return true;
}

TEST(UnknownSubstream, OpensAsAnEmptySheetAndIsWrittenBackAsRead) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(Name(c));
        const Bytes original = WithUnknownSubstream(c);
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, original), "");
        ASSERT_EQ(book.Sheets().Count(), 2);
        EXPECT_EQ(WideToUtf8(book.Sheets()[1]->GetName()), "Odd");
        EXPECT_EQ(book.Sheets()[0]->GetCellAsFloat(0, 0), 1);
        EXPECT_EQ(book.Sheets()[1]->Cells().NextRowWithCells(-1), -1);

        const Bytes copy = Write(book);
        const std::vector<Rec> before = Records(original, StreamName(c.version)),
                               after = Records(copy, StreamName(c.version));
        EXPECT_TRUE(SameRecords(Substream(before, 2), Substream(after, 2)));
        EXPECT_EQ(BoundsheetOptions(after), BoundsheetOptions(before));
        // The copy reads back the same, its sheet list pointing at both substreams.
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, copy), "");
        ASSERT_EQ(again.Sheets().Count(), 2);
        EXPECT_EQ(again.Sheets()[0]->GetCellAsFloat(0, 0), 1);
        EXPECT_EQ(WideToUtf8(again.Sheets()[1]->GetName()), "Odd");
        EXPECT_EQ(BoundsheetOptions(Records(Write(again), StreamName(c.version))), BoundsheetOptions(before));

        // Cut short inside it, the file is refused as other cut files are.
        std::vector<Rec> cut = before;
        cut.pop_back();
        TTabrix2 shorter;
        EXPECT_THAT(ReadBytes(shorter, Compound(Stream(cut), StreamName(c.version))),
                    testing::EndsWith("\r\nFile is damaged: sheet 2 of 2 ends before its EOF record"));

        // A cell put into it has no place there: the save says so rather than lose it.
        book.Sheets()[1]->SetCellAsFloat(0, 0, 5);
        try {
            Write(book);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Sheet 2 is a substream of unknown type: it can not hold cells");
        }
    }
}

// What Gnumeric reads of every sheet of a file, as CSV.
std::string GnumericSheets(const std::string& path) {
    RunOracle({"ssconvert", "-S", path, path + ".%n.csv"}, nullptr, Stderr::Dropped);
    std::string all;
    for (int i = 0; std::filesystem::exists(path + "." + std::to_string(i) + ".csv"); ++i)
        all += "== sheet\n" + ReadFileText(path + "." + std::to_string(i) + ".csv");
    return all;
}

// Gnumeric reads the same sheets from the copy as from the original (the second one empty).
// xlrd refuses both alike where the BOUNDSHEET names a worksheet, as it refuses any such
// substream of another type; where it names another sheet type, xlrd passes the substream
// over and reads the first sheet from both.
TEST(UnknownSubstream, GnumericAndXlrdReadTheCopyAsTheOriginal) {
    const std::string dir = FreshDir("unknown_substream");
    const std::vector<Case> cases = Cases();
    std::vector<std::string> files;
    for (const Case& c : cases) {
        const std::string original = dir + "/" + Name(c) + ".xls";
        const Bytes bytes = WithUnknownSubstream(c);
        WriteFileBytes(original, bytes.data(), bytes.size());
        TTabrix2 book;
        ASSERT_EQ(ReadBookFile(book, original), "") << original;
        files.push_back(original);
        files.push_back(SaveBook(book, dir + "/" + Name(c) + "_copy.xls"));
    }
    const std::vector<std::string> xlrd = XlrdDumps(files);
    for (size_t i = 0; i < files.size(); i += 2) {
        const Case& c = cases[i / 2];
        SCOPED_TRACE(Name(c));
        EXPECT_EQ(FirstDifference(xlrd[i], xlrd[i + 1]), "");
        if (c.sheetType == 0) {
            EXPECT_EQ(xlrd[i + 1].rfind("error", 0), 0u) << xlrd[i + 1];
        } else {
            EXPECT_EQ(xlrd[i + 1], std::string("biff ") + (c.version == xvExcel97 ? "80" : "70") + "\nsheet " +
                                       HexOf("Data") + "\n0 0 n 3ff0000000000000\n");
        }
        const std::string gnumeric = GnumericSheets(files[i]);
        EXPECT_EQ(GnumericSheets(files[i + 1]), gnumeric);
    }
    EXPECT_EQ(GnumericSheets(files[0]), "== sheet\n1\n== sheet\n\n");
}

}  // namespace
}  // namespace xls
