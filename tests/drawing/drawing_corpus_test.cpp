// Workbooks with drawings (the corpus's and the fixtures LibreOffice and Gnumeric made)
// open and save with their drawings intact: the drawing group and every sheet's drawing
// records (MSODRAWING, OBJ, TXO with its CONTINUE records, NOTE) come back as they were
// read; xlrd reads the same notes, Gnumeric the same objects, and we reopen our output.
#include <gtest/gtest.h>

#include <map>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "engine/biff/xls_stream.h"
#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

struct TDrawingRecords {
    std::vector<uint8_t> Group;  // the joined data of MSODRAWINGGROUP and its CONTINUE records
    // Per worksheet, each drawing record as id:hex.
    std::vector<std::vector<std::string>> Sheets;
    bool HasDrawing = false;
    // Per worksheet: whether its drawing records stand behind its WINDOW2 record.
    std::vector<bool> AfterWindow;
};

std::string Hex(const std::vector<uint8_t>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

TDrawingRecords Scan(const std::string& path) {
    TDrawingRecords out;
    TXLSStream stream;
    if (stream.OpenRead(path) != xvExcel97) return out;
    TRecordHeader h;
    uint16_t last = 0;
    int depth = 0;
    bool worksheet = false;
    bool window = false;
    std::vector<uint8_t> data;
    while (stream.ReadHeader(h) == 4) {
        data.resize(h.Length);
        if (h.Length && stream.ReadNoDecrypt(data.data(), h.Length) != h.Length) break;
        if (h.Id == 0x0809) {
            if (++depth == 1) {
                worksheet = data.size() >= 4 && GetU16(&data[2]) == 0x0010;
                if (worksheet) {
                    out.Sheets.emplace_back();
                    out.AfterWindow.push_back(false);
                    window = false;
                }
            }
        } else if (h.Id == 0x000A) {
            --depth;
        }
        bool inSheet = worksheet && depth >= 1;
        if (inSheet && depth == 1 && h.Id == 0x023E) window = true;
        if (inSheet && depth == 1 && window && (h.Id == 0x00EC || h.Id == 0x001C)) out.AfterWindow.back() = true;
        if (h.Id == 0x00EB || (h.Id == 0x003C && last == 0x00EB)) {
            out.Group.insert(out.Group.end(), data.begin(), data.end());
            out.HasDrawing = true;
            last = 0x00EB;
            continue;
        }
        if (inSheet && (h.Id == 0x00EC || h.Id == 0x005D || h.Id == 0x01B6 || h.Id == 0x001C ||
                        (h.Id == 0x003C && last != 0))) {
            // A CONTINUE that goes on with office-drawing data counts as MSODRAWING: where
            // a writer starts a new record for a shape is not the drawing's content.
            uint16_t id = h.Id == 0x003C && (last == 0x00EC || last == 0x005D) ? 0x00EC : h.Id;
            out.Sheets.back().push_back(std::to_string(id) + ":" + Hex(data));
            out.HasDrawing = true;
            last = id;
            continue;
        }
        last = 0;
    }
    return out;
}

// The first record that differs, as "sheet n record i: expected / actual".
std::string FirstDifference(const std::vector<std::vector<std::string>>& a, const std::vector<std::vector<std::string>>& b) {
    if (a.size() != b.size()) return "sheet count " + std::to_string(a.size()) + " / " + std::to_string(b.size());
    for (size_t s = 0; s < a.size(); ++s)
        for (size_t i = 0; i < std::max(a[s].size(), b[s].size()); ++i) {
            std::string x = i < a[s].size() ? a[s][i] : "(none)", y = i < b[s].size() ? b[s][i] : "(none)";
            if (x != y) return "sheet " + std::to_string(s) + " record " + std::to_string(i) + ": " + x + " / " + y;
        }
    return "";
}

// Reads and saves each file that has drawings; returns the pairs (original, saved).
std::vector<std::pair<std::string, std::string>> RoundTrip(const std::vector<std::string>& files, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> done;
    std::string dir = testcommon::FreshDir(name);
    for (const std::string& file : files) {
        TDrawingRecords before = Scan(file);
        if (!before.HasDrawing) continue;
        TTabrix2 book;
        if (const std::string failure = testcommon::ReadBookFile(book, file); !failure.empty()) {
            ADD_FAILURE() << file << ": " << failure;
            continue;
        }
        std::string saved = dir + "/" + std::to_string(done.size()) + ".xls";
        testcommon::SaveBook(book, saved);
        TDrawingRecords after = Scan(saved);
        EXPECT_EQ(Hex(before.Group), Hex(after.Group)) << file;
        EXPECT_EQ(FirstDifference(before.Sheets, after.Sheets), "") << file;
        // Drawings and notes stay on their side of WINDOW2, as readers expect them.
        EXPECT_EQ(before.AfterWindow, after.AfterWindow) << file;
        TTabrix2 again;
        EXPECT_EQ(testcommon::ReadBookFile(again, saved), "") << file;
        done.emplace_back(file, saved);
    }
    return done;
}

std::vector<std::string> FixtureFiles() {
    std::vector<std::string> files;
    for (const char* name : {"libreoffice_notes", "libreoffice_textboxes", "libreoffice_pictures", "libreoffice_groups",
                             "gnumeric_objects"})
        files.push_back(std::string(ORV2_FIXTURES) + "/drawing/" + name + ".xls");
    return files;
}

TEST(DrawingCorpus, DrawingRecordsComeBackAsRead) {
    ORV2_SKIP_WITHOUT_CORPUS();
    EXPECT_GT(RoundTrip(testcommon::CorpusXlsFiles(), "drawing_corpus").size(), 3u);
}

// xlrd's notes (cell, text, author) and what ssconvert reads of the objects are the same
// before and after our read and save, and ssconvert warns of nothing.
TEST(DrawingFixtures, OtherReadersReadTheSameDrawings) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files = FixtureFiles();
    for (const char* f : {"sheetjs/comments_stress_test.xls", "sheetjs/xlsx-stream-d-date-cell.xls"})
        files.push_back(testcommon::CorpusFile(f));
    auto pairs = RoundTrip(files, "drawing_fixtures");
    ASSERT_EQ(pairs.size(), files.size());
    const std::string notes = std::string(ORV2_ROOT) + "/tests/drawing/drawing_oracles.py";
    for (const auto& [original, saved] : pairs) {
        int status = 0;
        std::string out = testcommon::RunPython({notes, original, saved}, &status, testcommon::Stderr::Joined);
        EXPECT_EQ(status, 0) << original << "\n" << out;
    }
}

}  // namespace
}  // namespace xls
