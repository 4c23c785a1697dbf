// Every corpus workbook with defined names or external references, opened and saved by
// the workbook: the copy carries the same SUPBOOK, EXTERNNAME, XCT/CRN, EXTERNSHEET and
// NAME data, xlrd reads the same defined names (scope, hidden, built-in, area or value)
// and SheetJS the same cell formulas.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/workbook/tabrix.h"
#include "formula/corpus_save_support.h"
#include "formula/oracle_support.h"

namespace xls {
namespace {

// Where a copy reads otherwise than the original, and why. Lines of the report that begin
// with Line are left out of both sides.
struct TKnownDifference {
    const char* File;  // the end of the path
    const char* Report;  // "records", "xlrd" or "sheetjs"
    const char* Line;
};
constexpr TKnownDifference kKnownDifferences[] = {
    // The workbook's own SUPBOOK counts 4 sheets where the file has one: it is written
    // with the workbook's count of sheets.
    {"sheetjs/artifacts_quattro_write_97.xls", "records", "REC 01ae "},
};

std::vector<std::string> WithoutKnown(const std::string& file, const char* report, std::vector<std::string> lines) {
    for (const TKnownDifference& k : kKnownDifferences) {
        const std::string end = k.File;
        if (std::string(k.Report) != report || file.size() < end.size() ||
            file.compare(file.size() - end.size(), end.size(), end) != 0)
            continue;
        std::erase_if(lines, [&](const std::string& line) { return line.rfind(k.Line, 0) == 0; });
    }
    return lines;
}

bool HasNameRecords(const test::TNamesReport& report) { return !report.Records.empty(); }

TEST(CorpusNamesSave, RecordsNamesAndFormulasSurviveASave) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = test::CorpusXlsFiles();
    const std::vector<test::TNamesReport> reports = test::NamesReports(files);
    ASSERT_EQ(reports.size(), files.size());
    const std::string dir = test::FreshDir("corpus_save");
    std::vector<std::string> originals, saved;
    std::vector<test::TNamesReport> before;
    int biff5 = 0, biff8 = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!HasNameRecords(reports[i])) continue;
        TTabrix2 book;
        if (!test::ReadBookFile(book, files[i]).empty()) continue;  // damaged or protected
        if (book.GetVersion() < xvExcel50) continue;  // older files are not written
        const std::string out = dir + "/" + std::to_string(i) + ".xls";
        const std::string failure = test::WriteBookFile(book, out);
        if (!failure.empty()) {
            ADD_FAILURE() << files[i] << ": " << failure;
            continue;
        }
        (book.GetVersion() == xvExcel97 ? biff8 : biff5)++;
        originals.push_back(files[i]);
        saved.push_back(out);
        before.push_back(reports[i]);
    }
    // Both versions: 27 BIFF8 and 10 BIFF5 corpus workbooks have such records and read.
    EXPECT_GE(biff8, 25);
    EXPECT_GE(biff5, 8);

    const std::vector<test::TNamesReport> after = test::NamesReports(saved);
    const auto formulasBefore = test::SheetJSFormulaReports(originals);
    const auto formulasAfter = test::SheetJSFormulaReports(saved);
    int xlrdCompared = 0, sheetJSCompared = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        const std::string& f = originals[i];
        EXPECT_EQ(test::Differences(WithoutKnown(f, "records", before[i].Records), WithoutKnown(f, "records", after[i].Records)),
                  "")
            << f << " (records)";
        if (before[i].Xlrd.rfind("biff", 0) == 0) {
            EXPECT_EQ(after[i].Xlrd, before[i].Xlrd) << originals[i];
            EXPECT_EQ(test::Differences(WithoutKnown(f, "xlrd", before[i].Names), WithoutKnown(f, "xlrd", after[i].Names)), "")
                << f << " (xlrd names)";
            ++xlrdCompared;
        }
        const bool sheetJSReads = formulasBefore[i].empty() || formulasBefore[i][0].rfind("error", 0) != 0;
        if (sheetJSReads) {
            EXPECT_EQ(test::Differences(WithoutKnown(f, "sheetjs", formulasBefore[i]),
                                  WithoutKnown(f, "sheetjs", formulasAfter[i])),
                      "")
                << f << " (SheetJS)";
            ++sheetJSCompared;
        }
    }
    EXPECT_GE(xlrdCompared, 30);
    EXPECT_GE(sheetJSCompared, 30);
}

// Name and external-reference records that go on in CONTINUE records (a copy of the
// file made so by tests/scripts/continue_name_records.py, SUPBOOK texts cut between
// characters) are read whole: the workbook saves the same records, names and formulas
// from the copy as from the original.
TEST(CorpusNamesSave, RecordsContinuedInTheFileReadAsWhole) {
    ORV2_SKIP_WITHOUT_CORPUS();
    const std::vector<std::string> files = {"xlrd/namesdemo.xls", "sheetjs/formula_stress_test.xls",
                                            "sheetjs/named_ranges_2011.xls", "xlrd/invalid_formula.xls",
                                            "sheetjs/defined_names_unicode.xls"};
    const std::string dir = test::FreshDir("continued");
    std::vector<std::string> saved;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string continued = dir + "/continued_" + std::to_string(i) + ".xls";
        const std::string cut = testcommon::RunPython(
            {std::string(ORV2_SCRIPTS) + "/continue_name_records.py", test::CorpusFile(files[i]), continued});
        EXPECT_GT(std::atoi(cut.c_str()), 0) << files[i];
        for (const std::string& source : {test::CorpusFile(files[i]), continued}) {
            TTabrix2 book;
            ASSERT_EQ(test::ReadBookFile(book, source), "") << source;
            saved.push_back(dir + "/" + std::to_string(saved.size()) + ".xls");
            ASSERT_EQ(test::WriteBookFile(book, saved.back()), "") << source;
        }
    }
    const auto names = test::NamesReports(saved);
    const auto formulas = test::SheetJSFormulaReports(saved);
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t a = 2 * i, b = 2 * i + 1;
        EXPECT_FALSE(names[a].Records.empty()) << files[i];
        EXPECT_EQ(test::Differences(names[a].Records, names[b].Records), "") << files[i];
        EXPECT_EQ(names[b].Xlrd, names[a].Xlrd) << files[i];
        EXPECT_EQ(test::Differences(names[a].Names, names[b].Names), "") << files[i];
        EXPECT_EQ(test::Differences(formulas[a], formulas[b]), "") << files[i];
    }
}

}  // namespace
}  // namespace xls
