#include "formula/gnumeric_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/test_common.h"
#include "common/workbook_files.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::test {

std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else out.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::string AsCsv(const TFormulaValue& v) {
    switch (v.Kind) {
        case fvkBoolean: return v.Flag ? "TRUE" : "FALSE";
        case fvkError: return WideToUtf8(ErrorNames[v.Flag < 8 ? v.Flag : 0]);
        case fvkString: return WideToUtf8(v.String);
        case fvkNumber: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", v.Number);
            return buf;
        }
        default: return "?";
    }
}

bool SameValue(const TFormulaValue& ours, const std::string& theirs, double tolerance) {
    if (ours.Kind != fvkNumber) return AsCsv(ours) == theirs;
    char* end = nullptr;
    const double x = std::strtod(theirs.c_str(), &end);
    if (theirs.empty() || *end) return false;
    return std::fabs(x - ours.Number) <= tolerance * std::max(1.0, std::fabs(x));
}

std::string FixturePath(const std::string& fixture) { return std::string(ORV2_FIXTURES) + "/formulas/" + fixture; }

std::vector<std::string> RunGnumeric(TCalcWorkbook& w, int col, size_t count, const std::string& fixture) {
    const std::string dir = testcommon::FreshDir("gnumeric_" + fixture);
    testcommon::SaveBook(w.Book, dir + "/formulas.xls");
    int status = 0;
    testcommon::RunOracle({"ssconvert", "-S", "--recalc", dir + "/formulas.xls", dir + "/sheet%n.csv"}, &status,
                          testcommon::Stderr::Joined);
    EXPECT_EQ(status, 0) << "ssconvert";
    std::istringstream csv(testcommon::ReadFileText(dir + "/sheet0.csv"));
    std::vector<std::string> values;
    for (std::string line; std::getline(csv, line) && values.size() < count;) {
        const std::vector<std::string> fields = CsvFields(line);
        values.push_back(col < int(fields.size()) ? fields[size_t(col)] : "");
    }
    values.resize(count);
    return values;
}

void CompareWithGnumeric(TCalcWorkbook& w, int col, const std::vector<TOracleCase>& cases, const std::string& fixture,
                         double tolerance, const std::function<TFormulaValue(int row)>& ours) {
    for (size_t i = 0; i < cases.size(); ++i) w.Sheet(0).SetCellAsFormula(col, int(i), cases[i].Formula);
    std::vector<std::string> gnumeric;
    if (std::getenv("ORV2_REGENERATE_GNUMERIC")) {
        gnumeric = RunGnumeric(w, col, cases.size(), fixture);
        std::ofstream out(FixturePath(fixture), std::ios::binary);
        out << "# formula<TAB>Gnumeric's value (ssconvert --recalc); made by make_gnumeric_values.sh\n";
        for (size_t i = 0; i < cases.size(); ++i) out << cases[i].Formula << '\t' << gnumeric[i] << '\n';
    } else {
        std::istringstream in(testcommon::ReadFileText(FixturePath(fixture)));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const size_t tab = line.find('\t');
            const size_t i = gnumeric.size();
            if (tab == std::string::npos || i >= cases.size() || line.substr(0, tab) != cases[i].Formula) {
                ADD_FAILURE() << fixture << " does not hold the cases of the test (line " << i + 1
                              << "): run tests/fixtures/formulas/make_gnumeric_values.sh";
                return;
            }
            gnumeric.push_back(line.substr(tab + 1));
        }
        ASSERT_EQ(gnumeric.size(), cases.size()) << fixture << ": run tests/fixtures/formulas/make_gnumeric_values.sh";
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const TOracleCase& c = cases[i];
        TFormulaValue v;
        try {
            v = ours(int(i));
        } catch (const Exception& e) {
            ADD_FAILURE() << c.Formula << ": " << e.Message();
            continue;
        }
        if (c.Excel) {
            const std::string excel = c.Excel;
            const size_t bar = excel.find('|');
            EXPECT_TRUE(SameValue(v, excel.substr(0, bar), tolerance)) << c.Formula << ": ours " << AsCsv(v);
            // The difference is still Gnumeric's (an empty text: any other value).
            const std::string other = excel.substr(bar + 1);
            EXPECT_TRUE(other.empty() ? !SameValue(v, gnumeric[i], tolerance) : gnumeric[i] == other)
                << c.Formula << ": Gnumeric " << gnumeric[i];
        } else {
            EXPECT_TRUE(SameValue(v, gnumeric[i], tolerance))
                << c.Formula << ": ours " << AsCsv(v) << ", Gnumeric " << gnumeric[i];
        }
    }
}

}  // namespace xls::test
