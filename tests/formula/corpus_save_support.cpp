#include "formula/corpus_save_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "engine/workbook/tabrix.h"
#include "formula/oracle_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::test {

std::vector<TNamesReport> NamesReports(const std::vector<std::string>& files) {
    std::istringstream in(testcommon::RunPythonOnFiles(std::string(ORV2_SCRIPTS) + "/names_roundtrip_report.py", files,
                                                       nullptr, testcommon::Stderr::Dropped));
    std::vector<TNamesReport> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("file ", 0) == 0) out.emplace_back();
        else if (out.empty()) continue;
        else if (line.rfind("REC ", 0) == 0) out.back().Records.push_back(line);
        else if (line.rfind("XLRD ", 0) == 0) out.back().Xlrd = line.substr(5);
        else if (line.rfind("XNAME ", 0) == 0) out.back().Names.push_back(line);
    }
    out.resize(files.size());
    return out;
}

std::vector<std::vector<std::string>> SheetJSFormulaReports(const std::vector<std::string>& files) {
    std::vector<std::string> arguments{ORV2_SCRIPTS "/sheetjs_formulas.js"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::istringstream in(testcommon::RunNode(arguments, nullptr, testcommon::Stderr::Dropped));
    std::vector<std::vector<std::string>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("file ", 0) == 0) out.emplace_back();
        else if (!out.empty() && !line.empty()) out.back().push_back(line);
    }
    for (auto& lines : out) std::sort(lines.begin(), lines.end());
    out.resize(files.size());
    return out;
}

std::string Differences(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string out;
    int shown = 0;
    for (size_t i = 0; i < std::max(expected.size(), actual.size()) && shown < 5; ++i) {
        const std::string a = i < expected.size() ? expected[i] : "(none)";
        const std::string b = i < actual.size() ? actual[i] : "(none)";
        if (a == b) continue;
        out += "\n  line " + std::to_string(i) + ": " + a + "\n  written as " + b;
        ++shown;
    }
    return out;
}

std::string XName(int index, int scope, bool hidden, bool builtIn, const std::string& utf8Name,
                  const std::string& result) {
    return "XNAME " + std::to_string(index) + " " + std::to_string(scope) + " " + (hidden ? "1" : "0") + " " +
           (builtIn ? "1" : "0") + " " + testcommon::HexOf(utf8Name) + " " + result;
}

}  // namespace xls::test
