// Workbook streams cut short at a record boundary, as a copy broken off or a disk filled up
// leaves them: every record read is whole, but globals, sheets or their ends are missing. The
// reader refuses each one with a message instead of opening a shorter workbook that a save
// would then write over the file; xlrd refuses the same files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "common/xlrd_cells.h"
#include "engine/workbook/tabrix.h"
#include "platform/cfb/compound_file.h"
#include "common/record_builder.h"
#include "platform/files.h"

namespace xls {
namespace {

using namespace testcommon;

constexpr uint16_t kEof = 0x000A;

// The workbook stream's name: "Workbook", or "Book" in a BIFF5 file.
const char16_t* StreamName(const Bytes& file) {
    return CompoundFile::OpenBytes(file.data(), file.size())->Root().HasElement(u"Workbook") ? u"Workbook" : u"Book";
}

Bytes Cut(const std::vector<Rec>& records, size_t count, const char16_t* name = u"Workbook") {
    return Compound(Stream(std::vector<Rec>(records.begin(), records.begin() + long(count))), name);
}

// Files of other writers, BIFF8 and BIFF5, of one to several sheets.
const char* const kWriters[] = {"writers/libreoffice.xls", "writers/poi.xls",          "writers/xlwt.xls",
                                "writers/gnumeric_biff8.xls", "writers/gnumeric_biff7.xls", "writers/sheetjs_biff8.xls",
                                "writers/sheetjs_biff5.xls",  "charts/chart_sheet_between.xls"};

TEST(TruncatedStreams, EveryCutBeforeTheLastEofIsRefusedAndNoneAfterIt) {
    for (const char* name : kWriters) {
        SCOPED_TRACE(name);
        const std::string text = testcommon::ReadFileText(std::string(ORV2_FIXTURES) + "/" + name);
        const Bytes file(text.begin(), text.end());
        const char16_t* stream = StreamName(file);
        const std::vector<Rec> records = Records(file, stream);
        size_t lastEof = 0;
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].id == kEof) lastEof = i;
        ASSERT_GT(lastEof, 0u);
        for (size_t count = 1; count <= records.size(); ++count) {
            TTabrix2 book;
            const std::string message = ReadBytes(book, Cut(records, count, stream));
            if (count > lastEof) EXPECT_EQ(message, "") << count;
            else EXPECT_NE(message, "") << "a stream of " << count << " of " << records.size() << " records opened";
        }
    }
}

// The four ways a stream ends early, each with its message, in a workbook of two sheets.
TEST(TruncatedStreams, EachMissingPartIsNamed) {
    const std::string text = testcommon::ReadFileText(std::string(ORV2_FIXTURES) + "/writers/libreoffice.xls");
    const std::vector<Rec> records = Records(Bytes(text.begin(), text.end()));
    std::vector<size_t> eofs, bofs;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].id == kEof) eofs.push_back(i);
        if (IsBOF(records[i].id)) bofs.push_back(i);
    }
    ASSERT_GE(eofs.size(), 3u);  // the globals and two sheets at least
    const int sheets = int(eofs.size()) - 1;
    const std::string dir = testcommon::FreshDir("truncated_streams");
    const struct {
        size_t count;
        std::string message;
    } cases[] = {
        {eofs[0] / 2, "File is damaged: the workbook globals end before their EOF record"},
        {eofs[0], "File is damaged: the workbook globals end before their EOF record"},
        // The first sheet's BOUNDSHEET names where it starts: the end of the stream.
        {eofs[0] + 1, "File is damaged: sheet 1 of " + std::to_string(sheets) +
                          " lies past the end of the workbook stream"},
        {(bofs[1] + eofs[1]) / 2, "File is damaged: sheet 1 of " + std::to_string(sheets) + " ends before its EOF record"},
        {eofs[1], "File is damaged: sheet 1 of " + std::to_string(sheets) + " ends before its EOF record"},
        {eofs.back(), "File is damaged: sheet " + std::to_string(sheets) + " of " + std::to_string(sheets) +
                          " ends before its EOF record"},
    };
    std::vector<std::string> files;
    for (const auto& c : cases) {
        TTabrix2 book;
        const Bytes cut = Cut(records, c.count);
        EXPECT_EQ(ReadBytes(book, cut), c.message) << c.count;
        files.push_back(dir + "/cut" + std::to_string(c.count) + ".xls");
        std::ofstream(files.back(), std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), long(cut.size()));
    }
    // A workbook of globals alone, with no sheet at all.
    std::vector<Rec> globals(records.begin(), records.begin() + long(eofs[0]) + 1);
    std::erase_if(globals, [](const Rec& r) { return r.id == 0x0085; });
    TTabrix2 book;
    EXPECT_EQ(ReadBytes(book, Compound(Stream(globals))), "File is damaged: the workbook has no sheets");

    // xlrd refuses each of them too.
    for (const auto& [file, read] : testcommon::ReadWithXlrd(files)) EXPECT_FALSE(read.Read) << file << " opens in xlrd";
}

// A plain BIFF2-4 file is one sheet that ends at its EOF: cut short at any record boundary
// before it, or inside a record, it is refused as the workbook stream of a compound file is,
// so that a save never writes the shorter sheet over it; xlrd refuses the same files. Files
// of SheetJS, of Python scripts and of our writer, BIFF2 to BIFF4.
TEST(TruncatedStreams, PlainFilesCutShortAreRefusedAsXlrdRefusesThem) {
    const std::string dir = testcommon::FreshDir("truncated_plain");
    const std::string fixtures = std::string(ORV2_FIXTURES) + "/old_versions/";
    std::vector<std::string> sources;
    for (const char* name : {"sheetjs_biff2.xls", "sheetjs_biff3.xls", "sheetjs_biff4.xls", "biff2_columns.xls",
                             "plain_formulas_biff2.xls", "plain_formulas_biff3.xls", "plain_formulas_biff4.xls"})
        sources.push_back(fixtures + name);
    {
        TTabrix2 book;
        ASSERT_EQ(testcommon::ReadBookFile(book, fixtures + "plain_formulas_biff3.xls"), "");
        sources.push_back(testcommon::SaveBook(book, dir + "/ours_biff4.xls"));
    }
    std::vector<std::string> cuts;
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        const Bytes file = ReadFileBytes(source);
        const std::vector<Rec> records = StreamRecords(file);
        ASSERT_EQ(records.back().id, kEof);
        size_t end = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const size_t next = end + 4 + records[i].data.size();
            // At the boundary before the record, and inside its header and its data.
            for (const size_t at : {end, end + 2, end + 4 + records[i].data.size() / 2}) {
                if (at < 4 || at >= next) continue;  // a file of less than a header is no workbook
                const std::string cut = dir + "/cut_" + std::to_string(cuts.size()) + ".xls";
                WriteFileBytes(cut, file.data(), at);
                TTabrix2 book;
                const std::string message = testcommon::ReadBookFile(book, cut);
                if (at == end || at == end + 2)
                    EXPECT_EQ(message, "File is damaged: sheet 1 of 1 ends before its EOF record") << at;
                else
                    EXPECT_NE(message.find("Record data is too short"), std::string::npos) << at << ": " << message;
                cuts.push_back(cut);
            }
            end = next;
        }
        TTabrix2 whole;
        EXPECT_EQ(testcommon::ReadBookFile(whole, source), "");
    }
    for (const auto& [file, read] : testcommon::ReadWithXlrd(cuts)) EXPECT_FALSE(read.Read) << file << " opens in xlrd";
}

}  // namespace
}  // namespace xls
