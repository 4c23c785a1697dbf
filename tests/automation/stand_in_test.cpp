// ORV2EXCEL end to end with the stand-in for the spreadsheet application: the same host
// script runs against ORV2XLS and ORV2EXCEL, and other programs read the files both save.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "automation/stand_in.h"
#include "common/message_capture.h"
#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "engine/biff/record_bytes.h"
#include "engine/formula/internal_names.h"
#include "engine/model/sheet.h"
#include "engine/workbook/tabrix.h"
#include "host/exports.h"
#include "platform/automation/com_runtime.h"
#include "platform/codepage.h"
#include "excel_server/objects.h"

namespace xls::testing {
namespace {

namespace fs = std::filesystem;

// What xlrd reads of a workbook, with every cell's format, font, alignment, borders and fill,
// and the names.
testcommon::XlrdBook Report(const std::string& path) {
    return testcommon::ReadWithXlrd({path}, {.Styles = true, .Names = true})[path];
}

// The names of a workbook as xlrd reads them, a line each.
std::vector<std::string> NameLines(const testcommon::XlrdBook& book) {
    std::vector<std::string> lines;
    for (const testcommon::XlrdName& n : book.Names) lines.push_back(testcommon::XlrdNameLine(n));
    return lines;
}

// The lines of the cells of a sheet (of every sheet where sheet is -1).
std::vector<std::string> CellLines(const testcommon::XlrdBook& book, int sheet = -1) {
    std::vector<std::string> lines;
    for (const testcommon::XlrdCell& c : book.Cells)
        if (sheet < 0 || c.Sheet == sheet) lines.push_back(testcommon::XlrdCellLine(c));
    return lines;
}

// The header and footer of the first sheet as Gnumeric reads them; empty without ssconvert.
std::string GnumericPageText(const std::string& path) {
    const std::string xml = testcommon::GnumericXml(path);
    std::string found;
    for (const char* tag : {"<gnm:Header ", "<gnm:Footer "}) {
        size_t at = xml.find(tag);
        if (at != std::string::npos) found += xml.substr(at, xml.find("/>", at) + 2 - at) + "\n";
    }
    return found;
}

// The reads of the cell script. Where the libraries differ by design, ORV2EXCEL's answer
// is given: the server computes formulas (ORV2XLS gives the result the cell holds, 0 for
// a formula just written), converts values as the system's variant conversion does (a
// text that is no number fails, a boolean reads as -1), and empties a cell given the
// empty text.
struct Read {
    const char* name;
    size_t size;
    int32_t row;
    int32_t excelResult = -1;  // -1: the same as ORV2XLS
    std::string excelText = "";  // for a text read that differs
};
const Read kReads[] = {
    {"CellReadString256", 274, 1},        {"CellReadString32k", 32785, 2},
    {"CellReadString256", 274, 3, 0, "6.25"},
    {"CellReadDouble", 22, 3, 0},          // 6.25
    {"CellReadInteger", 18, 3, 0},         // 6; ORV2XLS refuses a formula cell
    {"CellReadDateTime", 22, 4},          {"CellReadDate", 18, 5},
    {"CellReadTime", 18, 6},              {"CellReadInteger", 18, 7},
    {"CellReadInteger", 16, 7},           {"CellReadDouble", 22, 8},
    {"CellReadBoolean", 15, 9},           {"CellReadString256", 274, 10},
    {"CellReadString256", 274, 11},       {"CellReadDouble", 22, 11},
    {"CellReadDouble", 22, 1, 1},          // Hello is no number; ORV2XLS reads 0
    {"CellReadString256", 274, 9, 0, "-1"},  // TRUE; ORV2XLS reads TRUE
};

// The cell part of the host script, at columns 20 and 21 of sheet 1: a value of every
// kind through its own export, then every read of it. Returns the records the reads
// handed back, with their results.
std::vector<std::pair<int32_t, Record>> CellScript(const HostExports& lib) {
    std::string longText(1000, 'x');
    for (size_t i = 0; i < longText.size(); ++i) longText[i] = char('a' + i % 26);
    struct Write {
        const char* name;
        Record record;
    };
    const Write writes[] = {
        {"CellWriteString256", CellRecord(274, 1, 20, 1).Text(14, 18, "Hello").Done()},
        {"CellWriteString32k", CellRecord(32785, 1, 20, 2).Text(14, 18, longText).Done()},
        {"CellWriteInteger", CellRecord(18, 1, 21, 1).I32(14, 1).Done()},
        {"CellWriteInteger", CellRecord(16, 1, 21, 2).Word(14, 2).Done()},
        {"CellWriteDouble", CellRecord(22, 1, 21, 3).F64(14, 3.25).Done()},
        {"CellWriteFormula32k", CellRecord(32785, 1, 20, 3).Text(14, 18, "SUM(U1:U3)").Done()},
        {"CellWriteDateTime", CellRecord(22, 1, 20, 4).Byte(14, 29).Byte(15, 2).Word(16, 2004).Byte(19, 30)
                                  .Byte(20, 45).Byte(21, 13).Done()},
        {"CellWriteDate", CellRecord(18, 1, 20, 5).Byte(14, 1).Byte(15, 3).Word(16, 1999).Done()},
        {"CellWriteTime", CellRecord(18, 1, 20, 6).Byte(15, 0).Byte(16, 30).Byte(17, 18).Done()},
        {"CellWriteInteger", CellRecord(18, 1, 20, 7).I32(14, 100000).Done()},
        {"CellWriteDouble", CellRecord(22, 1, 20, 8).F64(14, -1.5e-7).Done()},
        {"CellWriteBoolean", CellRecord(15, 1, 20, 9).Byte(14, 2).Done()},
        {"CellWriteString256", CellRecord(274, 1, 20, 10).Text(14, 18, "\xE8" "aj").Done()},
        {"CellWriteString256", CellRecord(274, 1, 20, 11).Text(14, 18, "").Done()},
    };
    for (const Write& w : writes) {
        Record r = w.record;
        EXPECT_EQ(lib.Call(w.name, r), 0) << w.name;
    }
    std::vector<std::pair<int32_t, Record>> got;
    for (const Read& r : kReads) {
        Record record = CellRecord(r.size, 1, 20, r.row).Done();
        int32_t result = lib.Call(r.name, record);
        got.emplace_back(result, record);
    }
    return got;
}

TEST_F(StandIn, TheCellScriptGivesTheSameValuesThroughBothLibraries) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> sources = {"", testcommon::CorpusFile("xlrd/profiles.xls"),
                                        testcommon::CorpusFile("sheetjs/ErrorTypes.xls"),
                                        testcommon::CorpusFile("sheetjs/1904_1904.xls")};
    for (const std::string& source : sources) {
        SCOPED_TRACE(source.empty() ? "FileNew" : source);
        std::map<std::string, testcommon::XlrdBook> reports;
        std::map<std::string, std::vector<std::pair<int32_t, Record>>> reads;
        for (auto [label, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
            std::string path = dir_ + "/" + label + ".xls";
            if (source.empty()) {
                ASSERT_EQ(FileCall(*lib, "FileNew", path), 0);
            } else {
                fs::copy_file(source, path, fs::copy_options::overwrite_existing);
            }
            testcommon::CapturedStderr quiet;  // ORV2XLS's boxes
            ASSERT_EQ(FileCall(*lib, "FileOpen", path), 0) << quiet.Text();
            reads[label] = CellScript(*lib);
            EXPECT_EQ(lib->Call("FileSave"), 0);
            EXPECT_EQ(lib->Call("FileClose"), 0);
            reports[label] = Report(path);
        }
        EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{"Error during reading data from .XLS file. <CellReadDouble>\r\n\r\n"
                                                    "Could not convert variant of type (Dispatch) into type (Double)"}));
        messages_.Clear();
        // What every read handed back: the same from both, but where they differ by design.
        ASSERT_EQ(reads["excel"].size(), std::size(kReads));
        for (size_t i = 0; i < std::size(kReads); ++i) {
            const Read& r = kReads[i];
            SCOPED_TRACE(std::string(r.name) + " of row " + std::to_string(r.row));
            auto [xlsResult, xlsRecord] = reads["xls"][i];
            auto [excelResult, excelRecord] = reads["excel"][i];
            if (r.excelResult < 0) {
                EXPECT_EQ(excelResult, xlsResult);
                EXPECT_EQ(excelRecord, xlsRecord);
            } else {
                EXPECT_EQ(excelResult, r.excelResult);
            }
            if (!r.excelText.empty()) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(excelRecord.data() + 18), size_t(Int32At(excelRecord, 14))),
                          r.excelText);
            }
        }
        double computed = 0;
        std::memcpy(&computed, reads["excel"][3].second.data() + 14, 8);
        EXPECT_EQ(computed, 6.25);
        EXPECT_EQ(Int32At(reads["excel"][4].second, 14), 6);
        // What xlrd reads of the two files: the same cells, but the empty text, which the
        // server enters as an empty cell, and the formula's result, which the server
        // computes before it saves (ORV2XLS keeps the result the cell holds).
        EXPECT_EQ(reports["xls"].SheetNames, reports["excel"].SheetNames);
        std::vector<testcommon::XlrdCell>& xlsCells = reports["xls"].Cells;
        std::erase_if(xlsCells, [](const testcommon::XlrdCell& c) {
            return c.Sheet == 0 && c.Row == 10 && c.Col == 19 && c.Kind == 's' && c.Text.empty();
        });
        for (testcommon::XlrdCell& c : xlsCells)
            if (c.Sheet == 0 && c.Row == 2 && c.Col == 19 && c.Kind == 'n' && c.Number == 0) c.Number = 6.25;
        EXPECT_EQ(CellLines(reports["xls"]), CellLines(reports["excel"]));
        EXPECT_TRUE(reports["excel"].Read) << reports["excel"].Failure;
    }
}

// Formula text past the grid is refused by both libraries alike, a column past IV as a
// row past 65536 is, nothing written; the message gives the formula and the reason a line
// each. References up to IV and 65536 go in.
TEST_F(StandIn, FormulaTextPastTheGridIsRefusedByBothLibraries) {
    struct Case {
        const char* formula;
        const char* reason;  // nullptr: written, and read back as it was given
    };
    const Case cases[] = {
        {"IW1", "Unknown name IW1"},
        {"IZ$9+1", "Unknown name IZ$9"},
        {"SUM(A1:IX3)", "Invalid symbol :IX3"},
        {"JA1", "Unknown name JA1"},
        {"A65537", "Unknown name A65537"},
        {"IV65536", nullptr},
        {"SUM(A1:IV3)", nullptr},
    };
    const std::string box = "Error during writing data in .XLS file. <CellWriteFormula32k>\r\n\r\n";
    for (auto [label, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
        SCOPED_TRACE(label);
        const std::string path = dir_ + "/" + label + ".xls";
        ASSERT_EQ(FileCall(*lib, "FileNew", path), 0);
        ASSERT_EQ(FileCall(*lib, "FileOpen", path), 0);
        for (int32_t row = 1; const Case& c : cases) {
            SCOPED_TRACE(c.formula);
            Record write = CellRecord(32785, 1, 1, row).Text(14, 18, c.formula).Done();
            std::vector<std::string> shown;
            {
                testcommon::CapturedStderr err;  // ORV2XLS's boxes: "Error: <text>" lines
                EXPECT_EQ(lib->Call("CellWriteFormula32k", write), c.reason ? 1 : 0);
                const std::string text = err.Text();
                if (!text.empty()) shown.push_back(text);
            }
            for (const std::string& text : messages_.Utf8Texts()) shown.push_back("Error: " + text + "\n");
            messages_.Clear();
            if (c.reason) {
                EXPECT_EQ(shown, std::vector<std::string>{"Error: " + box + "Error in formula " + c.formula + "\r\n" +
                                                          c.reason + "\n"});
            } else {
                EXPECT_EQ(shown, std::vector<std::string>{});
                Record read = CellRecord(32785, 1, 1, row).Done();
                ASSERT_EQ(lib->Call("CellReadFormula32k", read), 0);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data() + 18), size_t(Int32At(read, 14))),
                          c.formula);
            }
            ++row;
        }
        EXPECT_EQ(lib->Call("FileSave"), 0);
        EXPECT_EQ(lib->Call("FileClose"), 0);
        // xlrd reads the formula cells written, and none where one was refused.
        const testcommon::XlrdBook book = Report(path);
        ASSERT_TRUE(book.Read) << book.Failure;
        std::vector<int> rows;
        for (const testcommon::XlrdCell& cell : book.Cells) rows.push_back(cell.Row + 1);
        EXPECT_EQ(rows, (std::vector<int>{6, 7}));
    }
}

// A macro the host registers with the server module: it counts its runs.
int g_macroRuns = 0;
HRESULT CountingMacro(IDispatch*, void*) {
    ++g_macroRuns;
    return S_OK;
}

// The HEADER and FOOTER records of every sheet, in hex, as olefile reads the stream.
std::string PageRecords(const std::string& path) {
    return testcommon::RunPython({"-c", "import sys,struct,olefile\n"
                                     "d=olefile.OleFileIO(sys.argv[1]).openstream(\"Workbook\").read()\n"
                                     "i=0;bofs=0\n"
                                     "while i<len(d):\n"
                                     "  t,n=struct.unpack(\"<HH\",d[i:i+4]);b=d[i+4:i+4+n];i+=4+n\n"
                                     "  bofs+=t==0x809\n"
                                     "  if t in(0x14,0x15):print(bofs,hex(t),b.hex())",
                                  path});
}

// The book part of the host script on a new workbook, the same through ORV2XLS and
// ORV2EXCEL: sheets, names, searching, header and footer, formats, and row operations;
// ORV2EXCEL also runs the macros the host registered.
TEST_F(StandIn, SheetsNamesSearchesPagesAndFormatsAreTheSameThroughBothLibraries) {
    std::map<std::string, testcommon::XlrdBook> reports;
    std::map<std::string, std::string> pages, gnumeric;
    for (auto [label, libp] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
        SCOPED_TRACE(label);
        const HostExports& lib = *libp;
        std::string path = dir_ + "/" + label + ".xls";
        ASSERT_EQ(FileCall(lib, "FileNew", path), 0);
        ASSERT_EQ(FileCall(lib, "FileOpen", path), 0);
        auto call = [&](const char* name, Record record) {
            int32_t result = lib.Call(name, record);
            return std::pair{result, record};
        };
        EXPECT_EQ(lib.Call("SheetAdd"), 2);
        EXPECT_EQ(call("SheetRename", RecordBuilder(266).I32(2, 2).Text(6, 10, "My 'Data").Done()).first, 0);
        EXPECT_EQ(call("SheetCount", RecordBuilder(6).I32(2, 4).Done()).first, 0);
        EXPECT_EQ(call("SheetDelete", RecordBuilder(6).I32(2, 4).Done()).first, 0);
        EXPECT_EQ(Int32At(call("FindSheet", RecordBuilder(266).Text(6, 10, "My 'Data").Done()).second, 2), 2);
        EXPECT_EQ(Int32At(call("FindSheet", RecordBuilder(266).Text(6, 10, "my 'data").Done()).second, 2), 0);
        for (int32_t row : {7, 9}) {
            EXPECT_EQ(call("CellWriteString256", CellRecord(274, 2, 2, row).Text(14, 18, "needle").Done()).first, 0);
        }
        EXPECT_EQ(call("CellWriteInteger", CellRecord(18, 1, 3, 1).I32(14, 5).Done()).first, 0);
        // The first row of the column holding the text; none for a text that is not there.
        EXPECT_EQ(Int32At(call("FindRow", RecordBuilder(274).I32(2, 2).I32(6, 2).Text(14, 18, "needle").Done()).second, 10), 7);
        EXPECT_EQ(Int32At(call("FindRow", RecordBuilder(274).I32(2, 2).I32(6, 2).Text(14, 18, "hay").Done()).second, 10), 0);
        EXPECT_TRUE(messages_.Texts().empty());
        EXPECT_EQ(Int32At(call("FindColumn", RecordBuilder(274).I32(2, 1).I32(10, 1).Text(14, 18, "5").Done()).second, 6), 3);
        EXPECT_EQ(call("NamedRangeAdd", RecordBuilder(210).Text(2, 6, "Total").Text(106, 110, "My 'Data!$B$7").Done()).first, 0);
        Record position = call("NamedCellPosition", RecordBuilder(274).Text(14, 18, "Total").Done()).second;
        EXPECT_EQ((std::vector<int32_t>{Int32At(position, 2), Int32At(position, 6), Int32At(position, 10)}),
                  (std::vector<int32_t>{2, 2, 7}));
        EXPECT_EQ(call("Header", RecordBuilder(270).I32(2, 1).I32(6, 1).Text(10, 14, "Left").Done()).first, 0);
        EXPECT_EQ(call("Header", RecordBuilder(270).I32(2, 1).I32(6, 2).Text(10, 14, "Title").Done()).first, 0);
        EXPECT_EQ(call("Footer", RecordBuilder(270).I32(2, 1).I32(6, 3).Text(10, 14, "Page &P").Done()).first, 0);
        EXPECT_EQ(call("CellWriteString256", CellRecord(274, 1, 1, 1).Text(14, 18, "abc").Done()).first, 0);
        EXPECT_EQ(call("FontSizeName", CellRecord(278, 1, 1, 1).I32(14, 14).Text(18, 22, "Courier New").Done()).first, 0);
        EXPECT_EQ(call("FontColor", CellRecord(26, 1, 1, 1).I32(14, 255).Done()).first, 0);
        EXPECT_EQ(call("BackgroundColor", CellRecord(26, 1, 1, 1).I32(22, 255).Done()).first, 0);
        EXPECT_EQ(call("Align", CellRecord(22, 1, 1, 1).I32(14, 2).I32(18, 1).Done()).first, 0);
        EXPECT_EQ(call("FontFormat", CellRecord(36, 1, 1, 1).I32(14, 6).Chars(18, "001001001001001000").Done()).first, 0);
        EXPECT_EQ(call("Border", CellRecord(78, 1, 1, 1).I32(14, 8).Chars(18, "001000000000002000000000").Done()).first, 0);
        EXPECT_TRUE(messages_.Texts().empty()) << messages_.Utf8Texts()[0];
        if (libp == &excel_) {
            // Macros: only those the host registered with the server module run.
            void* module = dlopen(ORV2_EXCEL_SERVER, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            ASSERT_NE(module, nullptr);
            auto registerMacro = reinterpret_cast<HRESULT (*)(const char16_t*, HRESULT (*)(IDispatch*, void*), void*)>(
                dlsym(module, "RegisterAutomationMacro"));
            ASSERT_NE(registerMacro, nullptr);
            ASSERT_EQ(registerMacro(u"Fill", &CountingMacro, nullptr), S_OK);
            g_macroRuns = 0;
            EXPECT_EQ(call("ExecMacro", RecordBuilder(262).Text(2, 6, "book.xls!Fill").Done()).first, 0);
            EXPECT_EQ(g_macroRuns, 1);
            EXPECT_EQ(call("ExecMacro", RecordBuilder(262).Text(2, 6, "Unknown").Done()).first, 1);
            registerMacro(u"Fill", nullptr, nullptr);
            dlclose(module);
            EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{"Error during executing macro in .XLS file. <ExecMacro>\r\n\r\n"
                                                        "The macro 'Unknown' is not registered with the server"}));
            messages_.Clear();
        }
        // Rows copied, inserted and deleted, and cells copied, on a sheet added for them, so
        // that the rest of the report stays.
        EXPECT_EQ(lib.Call("SheetAdd"), 4);
        EXPECT_EQ(call("CopyRow", RecordBuilder(14).I32(2, 4).I32(6, 1).I32(10, 1).Done()).first, 0);
        EXPECT_EQ(call("CopyCell", RecordBuilder(26).I32(2, 4).I32(6, 1).I32(10, 1).I32(14, 4).I32(18, 2).I32(22, 2).Done()).first, 0);
        EXPECT_EQ(call("InsertRows", RecordBuilder(14).I32(2, 4).I32(6, 2).I32(10, 1).Done()).first, 0);
        EXPECT_EQ(call("DeleteRow", RecordBuilder(10).I32(2, 4).I32(6, 2).Done()).first, 0);
        EXPECT_EQ(call("SheetDelete", RecordBuilder(6).I32(2, 4).Done()).first, 0);
        EXPECT_EQ(messages_.Utf8Texts(), std::vector<std::string>{});
        messages_.Clear();
        EXPECT_EQ(lib.Call("FileSave"), 0);
        EXPECT_EQ(lib.Call("FileClose"), 0);
        reports[label] = Report(path);
        pages[label] = PageRecords(path);
        gnumeric[label] = GnumericPageText(path);
    }
    // Both files hold the same sheets, cells, formats, names, headers and footers. A new
    // sheet is named by ORV2XLS after the workbook's count of sheets made (the blank
    // workbook made three), by the server with the first free number.
    EXPECT_EQ(reports["xls"].SheetNames, (std::vector<std::string>{"Sheet1", "My 'Data", "Sheet5"}));
    EXPECT_EQ(CellLines(reports["xls"]), CellLines(reports["excel"]));
    EXPECT_EQ(NameLines(reports["xls"]), NameLines(reports["excel"]));
    EXPECT_EQ(pages["xls"], pages["excel"]);
    EXPECT_EQ(gnumeric["xls"], gnumeric["excel"]);
    const testcommon::XlrdBook& report = reports["excel"];
    const std::string page = gnumeric["excel"];
    EXPECT_EQ(report.SheetNames, (std::vector<std::string>{"Sheet1", "My 'Data", "Sheet3"}));
    EXPECT_EQ(CellLines(report, 1),
              (std::vector<std::string>{"1 6 1 s needle | GENERAL | Arial 200 - 400 0 0 0 0 | 0 2 | 0 0 0 0 | 0 -",
                                        "1 8 1 s needle | GENERAL | Arial 200 - 400 0 0 0 0 | 0 2 | 0 0 0 0 | 0 -"}));
    const testcommon::XlrdCell* a1 = testcommon::FindCell(report, 0, 0, 0);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(testcommon::XlrdCellLine(*a1), "0 0 0 s abc | GENERAL | Courier New 280 ff0000 700 1 1 1 1 | 2 0 | 2 0 0 0 | 1 0000ff");
    EXPECT_EQ(NameLines(report), std::vector<std::string>{"Total -1 0 'My ''Data'!$B$7 | 1 2 6 7 1 2"});
    if (!page.empty()) {
        EXPECT_EQ(page, "<gnm:Header Left=\"\" Middle=\"Title\" Right=\"\"/>\n"
                        "<gnm:Footer Left=\"\" Middle=\"\" Right=\"Page &amp;[PAGE]\"/>\n");
    }
}

// A workbook whose row 3 is formatted (its height and alignment) with a bold, filled cell,
// whose rows below hold numbers, a formula over them, a merged area and a defined name,
// and where asked numbers in its last rows but four, which hold bold blank cells.
void WriteRowsBook(const std::string& path, bool lastRows) {
    TTabrix2 book;
    TSheet& sheet = *book.Sheets()[0];
    std::vector<uint8_t> row;
    for (uint16_t w : {2, 0, 3, 600, 0, 0, 0, 15}) PutU16(row, w);
    sheet.Rows().SetRecROW(row.data(), row.size(), 15);
    sheet.Rows().FindRow(2)->SetHorizAlignment(2);
    sheet.SetCellAsFloat(0, 2, 3);
    sheet.GetCell(0, 2)->SetFontStyle(StyleBit(xfsBold));
    sheet.SetCellAsString(2, 2, u"head");
    sheet.GetCell(2, 2)->SetFillPattern(fpPattern1);
    for (int r = 3; r < 10; ++r) sheet.SetCellAsFloat(0, r, r + 1);
    sheet.SetCellAsFormula(1, 0, "SUM(A4:A8)");
    sheet.MergedCells().AddArea(2, 5, 3, 6);  // C6:D7
    TInternalName* name = book.GetInternalNames()->Add();
    name->SetName(u"Fifth");
    name->SetDefinition(u"Sheet1!$A$5");
    if (lastRows) {
        for (int r = 65530; r < 65532; ++r) sheet.SetCellAsFloat(0, r, r + 1);
        for (int r = 65532; r < 65536; ++r) {
            sheet.SetBlankCell(0, r, sheet.DefaultFormatOf(0, r));
            sheet.GetCell(0, r)->SetFontStyle(StyleBit(xfsBold));
        }
    }
    book.Filename = Utf8ToWide(path);
    book.Write();
}

// InsertRows puts its rows in with one call; the workbook comes out as the rows inserted one
// at a time leave it (the new rows formatted as the row above them: its height and format,
// its cells' formats), and as ORV2XLS leaves it, as xlrd reads the files (but the formula's
// result, which only the server computes).
TEST_F(StandIn, InsertedRowsComeOutAsRowsInsertedOneAtATimeAndAsThroughORV2XLS) {
    struct Insert {
        int32_t row, count;
        bool throughXls;  // ORV2XLS takes only rows that the sheet has room for
    };
    const Insert inserts[] = {{4, 3, true}, {4, 1, true}, {65533, 6, false}};
    const std::string ways[] = {"block", "one at a time", "ORV2XLS"};
    // Each insert each way into a file of its own; xlrd reads them all at once.
    std::vector<std::string> paths;
    auto pathOf = [&](size_t insert, const std::string& way) { return dir_ + "/" + std::to_string(insert) + " " + way + ".xls"; };
    for (size_t i = 0; i < std::size(inserts); ++i) {
        for (const std::string& way : ways) {
            const bool xls = way == "ORV2XLS", single = way == "one at a time";
            if (xls && !inserts[i].throughXls) continue;
            const HostExports& lib = xls ? native_ : excel_;
            paths.push_back(pathOf(i, way));
            WriteRowsBook(paths.back(), inserts[i].row > 65000);
            ASSERT_EQ(FileCall(lib, "FileOpen", paths.back()), 0);
            for (int32_t k = 0; k < (single ? inserts[i].count : 1); ++k) {
                Record r = RecordBuilder(14).I32(2, 1).I32(6, inserts[i].row).I32(10, single ? 1 : inserts[i].count).Done();
                ASSERT_EQ(lib.Call("InsertRows", r), 0);
            }
            EXPECT_EQ(lib.Call("FileSave"), 0);
            EXPECT_EQ(lib.Call("FileClose"), 0);
        }
    }
    EXPECT_TRUE(messages_.Texts().empty());
    std::map<std::string, testcommon::XlrdBook> reports =
        testcommon::ReadWithXlrd(paths, {.Styles = true, .Layout = true, .Names = true});
    auto rows = [](const testcommon::XlrdBook& b) {
        std::vector<std::string> lines;
        for (const testcommon::XlrdRow& r : b.Rows)
            lines.push_back(std::to_string(r.Row) + " " + std::to_string(r.Height) + " " + std::to_string(r.Hidden));
        for (const testcommon::XlrdMerged& m : b.Merged) lines.push_back("merged " + std::to_string(m.Row1));
        return lines;
    };
    for (size_t i = 0; i < std::size(inserts); ++i) {
        SCOPED_TRACE(std::to_string(inserts[i].row) + " " + std::to_string(inserts[i].count));
        const testcommon::XlrdBook& block = reports[pathOf(i, "block")];
        ASSERT_TRUE(block.Read) << block.Failure;
        for (const std::string& way : {ways[1], ways[2]}) {
            if (!reports.count(pathOf(i, way))) continue;
            SCOPED_TRACE(way);
            const testcommon::XlrdBook& report = reports[pathOf(i, way)];
            auto cells = [&](testcommon::XlrdBook b) {
                if (way == "ORV2XLS") std::erase_if(b.Cells, [](const testcommon::XlrdCell& c) { return c.Row == 0 && c.Col == 1; });
                return CellLines(b);
            };
            EXPECT_EQ(cells(report), cells(block));
            EXPECT_EQ(NameLines(report), NameLines(block));
            EXPECT_EQ(rows(report), rows(block));
        }
    }
    // Rows 4 to 6 are new, formatted as row 3; row 4 went to row 7 and the name with it.
    const testcommon::XlrdBook& three = reports[pathOf(0, "block")];
    const testcommon::XlrdRow* formatted = testcommon::FindRow(three, 0, 4);
    ASSERT_NE(formatted, nullptr);
    EXPECT_EQ(formatted->Height, 600);
    const testcommon::XlrdCell* bold = testcommon::FindCell(three, 0, 5, 0);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->Kind, 'k');
    EXPECT_EQ(bold->Style.Weight, 700);
    const testcommon::XlrdCell* moved = testcommon::FindCell(three, 0, 6, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(testcommon::XlrdValueText(*moved), "n 4");
    EXPECT_EQ(NameLines(three), std::vector<std::string>{"Fifth -1 0 Sheet1!$A$8 | 0 1 7 8 0 1"});
    // Rows that would reach past the last row end there: those pushed past it, which hold
    // nothing but formats, go.
    const testcommon::XlrdBook& end = reports[pathOf(2, "block")];
    const testcommon::XlrdCell* above = testcommon::FindCell(end, 0, 65531, 0);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(testcommon::XlrdValueText(*above), "n 65532");
    for (int row = 65532; row < 65536; ++row) EXPECT_EQ(testcommon::FindCell(end, 0, row, 0), nullptr) << row;
}

// A host that loads both libraries into one process, as a host program does (dlopen,
// calls by name), with the server registered by the administrator: both run the cell
// script on their own workbooks, side by side, and the example host runs with each.
TEST_F(StandIn, AHostLoadsBothLibrariesAndUsesBoth) {
    const std::string skipped = dir_ + "/skipped";
    int outcome = testcommon::RunInChild([&] {
        const std::string why = RegisterStandInForTheSystem(dir_ + "/etc");
        if (!why.empty()) {
            std::ofstream(skipped) << why;
            return testcommon::kSkipped;
        }
        [&] {
            void* excel = dlopen(ORV2_EXCEL_LIB, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(excel, nullptr) << dlerror();
            HostExports loadedExcel{[excel](const char* name) { return dlsym(excel, name); }};
            std::map<std::string, std::vector<std::pair<int32_t, Record>>> reads;
            // Both connections open at once, each library with its own workbook.
            for (auto [label, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &loadedExcel}}) {
                SCOPED_TRACE(label);
                std::string path = dir_ + "/" + label + ".xls";
                ASSERT_EQ(FileCall(*lib, "FileNew", path), 0);
                ASSERT_EQ(FileCall(*lib, "FileOpen", path), 0);
            }
            {
                testcommon::CapturedStderr quiet;  // the boxes of the reads that fail by design
                for (auto [label, lib] : {std::pair{"xls", &native_}, std::pair{"excel", &loadedExcel}})
                    reads[label] = CellScript(*lib);
            }
            for (const HostExports* lib : {&native_, &loadedExcel}) {
                EXPECT_EQ(lib->Call("FileSave"), 0);
                EXPECT_EQ(lib->Call("FileClose"), 0);
            }
            for (size_t i = 0; i < std::size(kReads); ++i)
                if (kReads[i].excelResult < 0) {
                    EXPECT_EQ(reads["xls"][i], reads["excel"][i]) << kReads[i].name;
                }
            dlclose(excel);
            // The example host with each library.
            std::string outputs[2];
            int index = 0;
            for (const char* lib : {ORV2_LIB, ORV2_EXCEL_LIB}) {
                int status = -1;
                outputs[index] =
                    testcommon::RunOracle({ORV2_EXAMPLE, lib, dir_ + "/example" + std::to_string(index) + ".xls"}, &status);
                EXPECT_EQ(status, 0) << outputs[index];
                size_t first = outputs[index].find('\n');
                outputs[index] = first == std::string::npos ? "" : outputs[index].substr(first);
                ++index;
            }
            std::string second = outputs[1];
            for (size_t at; (at = second.find("example1.xls")) != std::string::npos;) second.replace(at, 12, "example0.xls");
            EXPECT_EQ(outputs[0], second);
        }();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (outcome == testcommon::kSkipped)
        GTEST_SKIP() << "no registration of the administrator can be made here: " << testcommon::ReadFileText(skipped);
    ASSERT_EQ(outcome, 0);
    for (const char* label : {"xls", "excel"}) {
        const testcommon::XlrdBook report = Report(dir_ + "/" + label + ".xls");
        EXPECT_TRUE(report.Read) << label << ": " << report.Failure;
    }
}

// Records of random bytes and sizes to every export that works on the open workbook:
// each call ends with its result, in its report at worst, and the library stays usable.
TEST_F(StandIn, RandomRecordsEndInResultsAndReports) {
    std::string path = dir_ + "/random.xls";
    ASSERT_EQ(FileCall(excel_, "FileNew", path), 0);
    ASSERT_EQ(FileCall(excel_, "FileOpen", path), 0);
    std::mt19937 random(22);
    std::vector<ExportId> ids;
    for (int i = 0; i < kExcelExportCount; ++i) {
        ExportId id = ExportId(i);
        // Files are named by the host: random names would open and create files anywhere.
        if (id != ExportId::FileNew && id != ExportId::FileOpen && id != ExportId::FileClose) ids.push_back(id);
    }
    for (int round = 0; round < 3000; ++round) {
        ExportId id = ids[random() % ids.size()];
        const char* name = ExportName(id);
        size_t layout = size_t(RecordSize(id));
        Record record(random() % 3 == 0 ? random() % (layout + 8) : layout, 0);
        for (uint8_t& b : record) b = uint8_t(random() % 4 == 0 ? random() : random() % 4);
        // Small numbers reach cells, sheets and counts that exist.
        for (size_t at = 2; at + 4 <= record.size() && at < 30; at += 4) {
            if (random() % 2 == 0) continue;
            uint32_t small = uint32_t(int32_t(random() % 6) - 1);
            for (size_t i = 0; i < 4; ++i) record[at + i] = uint8_t(small >> (8 * i));
        }
        int32_t result = layout == 0 ? excel_.Call(name) : excel_.Call(name, record);
        if (id == ExportId::SheetAdd) {
            EXPECT_GE(result, 0) << name;
        } else {
            EXPECT_TRUE(result == 0 || result == 1) << name;
        }
    }
    messages_.Clear();
    Record cell = CellRecord(274, 1, 1, 1).Text(14, 18, "still here").Done();
    EXPECT_EQ(excel_.Call("CellWriteString256", cell), 0);
    EXPECT_EQ(excel_.Call("FileSave"), 0);
    EXPECT_EQ(excel_.Call("FileClose"), 0);
    const testcommon::XlrdBook report = Report(path);
    EXPECT_TRUE(report.Read) << report.Failure;
}

}  // namespace
}  // namespace xls::testing
