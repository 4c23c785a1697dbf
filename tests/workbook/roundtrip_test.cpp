// Every corpus workbook that xlrd reads is opened and written again in its own version;
// xlrd reads the same values from the copy, olefile accepts it in strict mode, every record
// the model does not hold is still there byte for byte and in order, and the kept storages
// and streams of the compound file are written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/workbook/tabrix.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "readwrite_support.h"

namespace xls {
namespace {

using namespace rwtest;
namespace fs = std::filesystem;

// Saves the book read from file as out; false, with the failure added, when it cannot.
bool SaveCopy(TTabrix2& book, const std::string& file, const std::string& out) {
    const std::string failure = testcommon::WriteBookFile(book, out);
    if (!failure.empty()) ADD_FAILURE() << file << ": " << failure;
    return failure.empty();
}

TEST(CorpusRoundTrip, WrittenAgainInItsOwnVersion) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = CorpusXlsFiles();
    const std::vector<std::string> xlrd = XlrdDumps(files);
    const std::string dir = FreshDir("roundtrip");
    std::vector<std::string> originals, written, before;
    for (size_t i = 0; i < files.size(); ++i) {
        if (xlrd[i].rfind("biff 80", 0) != 0 && xlrd[i].rfind("biff 70", 0) != 0 && xlrd[i].rfind("biff 50", 0) != 0)
            continue;
        TTabrix2 book;
        if (!ReadBookFile(book, files[i]).empty()) continue;
        const std::string out = dir + "/" + std::to_string(i) + ".xls";
        if (!SaveCopy(book, files[i], out)) continue;
        originals.push_back(files[i]);
        written.push_back(out);
        before.push_back(xlrd[i]);
    }
    ASSERT_GT(written.size(), 80u);

    const std::vector<std::string> after = XlrdDumps(written);
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(FirstDifference(before[i], after[i]), "") << originals[i];

    // Sheet names, visibility, columns, rows, merged areas and hyperlinks as xlrd reports them.
    const std::vector<std::string> layoutBefore = XlrdLayouts(originals), layoutAfter = XlrdLayouts(written);
    ASSERT_EQ(layoutBefore.size(), originals.size());
    ASSERT_EQ(layoutAfter.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(FirstDifference(layoutBefore[i], layoutAfter[i]), "") << originals[i] << " (layout)";

    std::vector<std::string> arguments{std::string(ORV2_ROOT) + "/tests/workbook/roundtrip_check.py", "--macros"};
    for (size_t i = 0; i < written.size(); ++i) {
        arguments.push_back(originals[i]);
        arguments.push_back(written[i]);
    }
    std::istringstream report(testcommon::RunPython(arguments, nullptr, testcommon::Stderr::Joined));
    std::string line, current;
    int checked = 0;
    while (std::getline(report, line)) {
        if (line.rfind("== ", 0) == 0) {
            current = line.substr(3);
            ++checked;
            continue;
        }
        ADD_FAILURE() << current << ": " << line;
    }
    EXPECT_EQ(checked, int(written.size()));
}

// The formula cells of the worksheets as "<sheet>:<row>:<col>", the sheet counted among
// all the sheets of the file (chart sheets included), as Gnumeric exports them.
std::string FormulaCells(TTabrix2& book) {
    std::string cells;
    for (int i = 0; i < book.Sheets().Count(); ++i) {
        TSheet& sheet = *book.Sheets().GetItem(i);
        if (sheet.SheetKind != 0) continue;
        TCellStorage& storage = sheet.Cells();
        storage.BeginIterate();
        while (TCell* c = storage.Next()) {
            const int kind = c->GetCellType() & 0x7F;
            if (kind < ckNumberFormula || kind > ckArrayFormula) continue;
            const int row = int(c->CellKey >> 8), col = int(c->CellKey & 0xFF);
            // What the clock or chance gives differs from one recalculation to the next.
            std::string text;
            try {
                text = sheet.GetCellAsFormula(col, row);
            } catch (const Exception&) {
            }
            bool volatileResult = false;
            for (const char* f : {"NOW(", "TODAY(", "RAND(", "RANDBETWEEN("})
                volatileResult |= text.find(f) != std::string::npos;
            if (volatileResult) continue;
            cells += std::to_string(sheet.FilePosition) + ":" + std::to_string(row) + ":" + std::to_string(col) + " ";
        }
    }
    return cells;
}

// Gnumeric recalculates every formula of a workbook and of its saved copy to the same
// values: a formula read or written wrong (a shared formula taken from the wrong record,
// say) shows there even when the cached results were kept.
TEST(CorpusRoundTrip, GnumericComputesTheSameFormulaValuesAfterASave) {
    ORV2_SKIP_WITHOUT_CORPUS();
    if (!testcommon::HasProgram("ssconvert")) GTEST_SKIP() << "ssconvert is not installed";
    const std::string dir = FreshDir("roundtrip_recalc");
    std::string manifest;
    int pairs = 0;
    const std::vector<std::string> files = CorpusXlsFiles();
    for (size_t i = 0; i < files.size(); ++i) {
        TTabrix2 book;
        if (!ReadBookFile(book, files[i]).empty() || book.GetVersion() < xvExcel50) continue;
        const std::string cells = FormulaCells(book);
        if (cells.empty()) continue;
        const std::string out = dir + "/" + std::to_string(i) + ".xls";
        if (!SaveCopy(book, files[i], out)) continue;
        manifest += files[i] + "\t" + out + "\t" + cells + "\n";
        ++pairs;
    }
    ASSERT_GT(pairs, 10);
    {
        std::ofstream(dir + "/manifest.txt") << manifest;
    }
    std::istringstream report(testcommon::RunPython({std::string(ORV2_ROOT) + "/tests/workbook/recalc_compare.py",
                                                     dir + "/manifest.txt"},
                                                    nullptr, testcommon::Stderr::Joined));
    std::string line, current;
    int compared = 0;
    while (std::getline(report, line)) {
        if (line.rfind("== ", 0) == 0) {
            current = line.substr(3);
            ++compared;
        } else if (line.rfind("skip ", 0) != 0) {
            ADD_FAILURE() << current << ": " << line;
        }
    }
    EXPECT_EQ(compared, pairs);
}

}  // namespace
}  // namespace xls
