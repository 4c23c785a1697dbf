#pragma once
// Helpers of the tests that open corpus workbooks, save them through the workbook and
// compare what outside programs read of the original and of the copy: the name and
// external-reference records, xlrd's defined names and SheetJS's cell formulas.
#include <string>
#include <vector>

#include "common/test_common.h"
#include "common/workbook_files.h"

namespace xls {

class TTabrix2;

namespace test {

using testcommon::CorpusFile;
using testcommon::CorpusXlsFiles;
using testcommon::FreshDir;

// What tests/scripts/names_roundtrip_report.py prints of one file.
struct TNamesReport {
    std::vector<std::string> Records;  // "REC <id> <data>" lines, in file order
    std::string Xlrd;                  // "biff <n>" or "error <message>"
    std::vector<std::string> Names;    // "XNAME ..." lines, in name order
};
std::vector<TNamesReport> NamesReports(const std::vector<std::string>& files);

// What SheetJS reads of each file's cell formulas: "<sheet> <A1> <formula>" lines,
// sorted; or the one line "error <message>".
std::vector<std::vector<std::string>> SheetJSFormulaReports(const std::vector<std::string>& files);

using testcommon::ReadBookFile;
using testcommon::WriteBookFile;

// The lines where two reports part (at most a few), or "".
std::string Differences(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

// The XNAME line of a name as the report prints it.
std::string XName(int index, int scope, bool hidden, bool builtIn, const std::string& utf8Name,
                  const std::string& result);

}  // namespace test
}  // namespace xls
