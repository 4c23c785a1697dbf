#include "names/corpus_save_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "engine/model/tabrix.h"
#include "names/oracle_support.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace xls::test {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) out += " '" + f + "'";
    return out;
}

std::string HexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

}  // namespace

std::vector<std::string> CorpusXlsFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(ORV2_CORPUS)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (ext == ".xls") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string CorpusFile(const std::string& relative) { return std::string(ORV2_CORPUS) + "/" + relative; }

std::string FreshDir(const std::string& name) {
    // Tests run side by side, each in a process of its own.
    const fs::path p = fs::path(ORV2_BUILD_DIR) / "names_tmp" / (name + "_" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::vector<TNamesReport> NamesReports(const std::vector<std::string>& files) {
    std::istringstream in(RunCommand("/usr/bin/python3 " + std::string(ORV2_SCRIPTS) +
                                     "/names_roundtrip_report.py" + Quoted(files) + " 2>/dev/null"));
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
    std::istringstream in(RunCommand("node " + std::string(ORV2_SCRIPTS) + "/sheetjs_formulas.js" +
                                     Quoted(files) + " 2>/dev/null"));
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

std::string ReadBookFile(TTabrix2& book, const std::string& path) {
    book.Filename = Utf8ToWide(path);
    try {
        book.Read();
    } catch (const Exception& e) {
        return e.Message().empty() ? "failed" : e.Message();
    }
    return "";
}

std::string WriteBookFile(TTabrix2& book, const std::string& path) {
    book.Filename = Utf8ToWide(path);
    try {
        book.Write();
    } catch (const Exception& e) {
        return e.Message().empty() ? "failed" : e.Message();
    }
    return "";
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
           (builtIn ? "1" : "0") + " " + HexOf(utf8Name) + " " + result;
}

}  // namespace xls::test
