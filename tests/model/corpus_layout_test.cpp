// The column and row tables against xlrd: every COLINFO and ROW record of the corpus's
// worksheets is read into TXLSColumns and TXLSRows, written back as records, read again,
// and the widths, heights, hidden flags and outline levels are compared with xlrd's
// colinfo_map and rowinfo_map.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "engine/biff/xls_stream.h"
#include "engine/model/cell_formats.h"
#include "engine/model/columns.h"
#include "engine/model/fonts.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/rows.h"

namespace xls {
namespace {

// One sheet's layout. Keeping it in a std::map means two Layouts compare equal only when they hold
// the same column and row numbers with the same three values each, and gtest prints any difference
// in index order.
struct Layout {
    // column -> (width, hidden, level); row -> (height, hidden, level)
    std::map<int, std::array<int, 3>> cols, rows;
};
using FileLayout = std::vector<Layout>;

// xlrd's view, by file; files xlrd cannot read are left out.
std::map<std::string, FileLayout> XlrdLayouts(const std::vector<std::string>& files) {
    std::map<std::string, FileLayout> result;
    // Only layout data is asked of xlrd. A book whose Read flag is false gets no entry here, and
    // the test later skips files with no entry.
    for (const auto& [file, book] : testcommon::ReadWithXlrd(files, {.Layout = true})) {
        if (!book.Read) continue;
        FileLayout& layout = result[file];
        // Sizing by the sheet-name count gives every sheet a Layout, even one without COLINFO or
        // ROW data, so sheet counts can be compared directly.
        layout.resize(book.SheetNames.size());
        for (const testcommon::XlrdColumn& c : book.Columns)
            layout[size_t(c.Sheet)].cols[c.Col] = {c.Width, c.Hidden ? 1 : 0, c.Level};
        for (const testcommon::XlrdRow& r : book.Rows)
            layout[size_t(r.Sheet)].rows[r.Row] = {r.Height, r.Hidden ? 1 : 0, r.Level};
    }
    return result;
}

// Columns are probed by index from 0 to 255, and rows are walked in list order; the result can
// then be compared with xlrd's maps.
Layout Describe(const TXLSColumns& cols, const TXLSRows& rows) {
    Layout l;
    for (int c = 0; c < 256; ++c)
        if (const TXLSColumn* col = cols.GetItem(c))
            l.cols[c] = {col->Width & 0xFFFF, col->Hidden ? 1 : 0, col->OutlineLevel};
    // A row met twice: the later record counts, as for xlrd.
    for (int i = 0; i < rows.Count(); ++i) {
        const TXLSRow* r = rows.GetItem(i);
        // Height keeps its low 15 bits, and the outline level is the low three bits of Options;
        // for example, Options 0x0012 gives level 2.
        l.rows[r->Row] = {r->Height & 0x7FFF, r->IsHidden() ? 1 : 0, r->Options & 7};
    }
    return l;
}

// Pairs a sheet's column and row tables; the constructor hands the same cell-format table to both.
struct SheetTables {
    TXLSColumns cols;
    TXLSRows rows;
    explicit SheetTables(TCellFormats* f) : cols(f), rows(f) {}
};

// Our view: the worksheets' COLINFO and ROW records as read, and again after writing
// them back as records. Empty for files we do not walk (encrypted, BIFF4 and older).
bool OurLayouts(const std::string& path, TCellFormats* formats, FileLayout& read, FileLayout& rewritten) {
    TXLSStream stream;
    TExcelVersion version = stream.OpenRead(path);
    // OpenRead returns the file's version. Files older than xvExcel50 are not walked, and
    // returning false makes the caller skip them.
    if (version < xvExcel50) return false;
    std::vector<std::unique_ptr<SheetTables>> sheets;
    std::vector<uint8_t> data;
    int depth = 0;
    bool inWorksheet = false;
    TRecordHeader h;
    // The walk continues only while ReadHeader reports a full 4-byte header.
    while (stream.ReadHeader(h) == 4) {
        data.resize(h.Length);
        // These are the four BOF record ids. BOF payloads are read through ReadSkipCipher, and
        // every other payload through Read.
        bool bof = h.Id == 0x0009 || h.Id == 0x0209 || h.Id == 0x0409 || h.Id == 0x0809;
        size_t got = bof ? stream.ReadSkipCipher(data.data(), h.Length) : stream.Read(data.data(), h.Length);
        // A short read ends the walk but keeps the sheets gathered so far.
        if (got != h.Length) break;
        // Returning false here discards any sheets already collected, so the whole file is
        // skipped.
        if (h.Id == 0x002F) return false;  // encrypted
        if (bof) {
            // depth counts nested BOF/EOF pairs. Only a top-level BOF decides inWorksheet, so
            // records inside deeper substreams are ignored.
            if (++depth == 1) {
                // The BOF's second word is the substream type, and 0x0010 selects a worksheet. A
                // BOF shorter than 4 bytes counts as not a worksheet.
                inWorksheet = h.Length >= 4 && GetU16(data.data() + 2) == 0x0010;
                if (inWorksheet) sheets.push_back(std::make_unique<SheetTables>(formats));
            }
        } else if (h.Id == 0x000A) {
            // 0x000A is EOF. The guard stops a stray EOF from taking depth below zero.
            if (depth > 0) --depth;
        } else if (depth == 1 && inWorksheet && h.Id == 0x007D) {
            sheets.back()->cols.SetRecCOLINFO(data.data(), data.size());
        } else if (depth == 1 && inWorksheet && h.Id == 0x0208 && h.Length >= 16) {
            // In a ROW record, bit 0x80 of the options word at offset 12 gives the row its own
            // format. The format index is then the low 12 bits of the word at offset 14, otherwise
            // 15 is used; for example, options 0x0180 with word 0x4011 gives 17.
            uint16_t options = GetU16(data.data() + 12);
            uint16_t xf = options & 0x80 ? GetU16(data.data() + 14) & 0x0FFF : 15;
            sheets.back()->rows.SetRecROW(data.data(), data.size(), xf);
        }
    }
    for (auto& s : sheets) {
        // Sorting puts the rows in row order before Describe and GetRecROW walk them.
        s->rows.Sort();
        read.push_back(Describe(s->cols, s->rows));
        // The second table is filled only from records the first one writes, so any field lost in
        // writing shows up as a mismatch with xlrd.
        SheetTables again(formats);
        for (const TRecordBlock& r : s->cols.COLINFORecords()) again.cols.SetRecCOLINFO(r.Data.data(), r.Data.size());
        for (int i = 0; i < s->rows.Count(); ++i) {
            std::vector<uint8_t> rec = s->rows.GetRecROW(i);
            // The re-read takes its format index from the low 12 bits of the written record's word
            // at offset 14.
            again.rows.SetRecROW(rec.data(), rec.size(), GetU16(rec.data() + 14) & 0x0FFF);
        }
        rewritten.push_back(Describe(again.cols, again.rows));
    }
    return true;
}

TEST(CorpusLayout, ColumnsAndRowsAgreeWithXlrd) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files;
    for (const char* folder : {"sheetjs", "xlrd"}) {
        std::filesystem::path dir = std::filesystem::path(testcommon::CorpusDir()) / folder;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            // An rfind starting at position 0 can only match at the start of the name, so this is
            // a prefix test that drops password_ files.
            if (entry.path().extension() == ".xls" && name.rfind("password_", 0) != 0)
                files.push_back(entry.path().string());
        }
    }
    if (files.empty()) GTEST_SKIP() << "no corpus";
    // Sorting fixes the run order, and so the order of failures, whatever order the directory
    // listing gives.
    std::sort(files.begin(), files.end());
    auto expected = XlrdLayouts(files);
    int compared = 0, columns = 0, rows = 0;
    for (const std::string& file : files) {
        auto it = expected.find(file);
        // Files xlrd could not read, and files OurLayouts refuses, are skipped rather than failed.
        if (it == expected.end()) continue;
        TXFonts fonts;
        TCellFormats formats(&fonts);
        FileLayout read, rewritten;
        if (!OurLayouts(file, &formats, read, rewritten)) continue;
        // ASSERT ends the test on a sheet-count mismatch, because the loop below indexes
        // it->second by s.
        ASSERT_EQ(read.size(), it->second.size()) << file;
        for (size_t s = 0; s < read.size(); ++s) {
            EXPECT_EQ(read[s].cols, it->second[s].cols) << file << " sheet " << s;
            EXPECT_EQ(read[s].rows, it->second[s].rows) << file << " sheet " << s;
            EXPECT_EQ(rewritten[s].cols, it->second[s].cols) << file << " sheet " << s << " rewritten";
            EXPECT_EQ(rewritten[s].rows, it->second[s].rows) << file << " sheet " << s << " rewritten";
            columns += static_cast<int>(read[s].cols.size());
            rows += static_cast<int>(read[s].rows.size());
        }
        ++compared;
    }
    // Guards against a corpus, or skipping, that leaves too few files for the comparison to mean
    // much.
    EXPECT_GT(compared, 50);
    std::printf("compared %d files: %d columns, %d rows\n", compared, columns, rows);
}

}  // namespace
}  // namespace xls
