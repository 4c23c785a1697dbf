// ORV2EXCEL's exports against a server that records what it is called with: for every
// export the exact chain of late-bound calls (member, call kind, argument types with their
// by-reference forms, values, order), the results written back, and the reports of
// failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "automation/connection.h"
#include "automation/recording_server.h"
#include "automation/records.h"
#include "common/message_capture.h"
#include "common/test_common.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/messages.h"
#include "platform/automation/com_runtime.h"
#include "platform/codepage.h"
#include "platform/format.h"

namespace xls::testing {
namespace {

using Trace = std::vector<std::string>;
using Scripts = std::map<std::u16string, std::vector<Answer>>;

// The exports of this library by identifier.
struct ExportEntry {
    ExportId id;
    int32_t (*withRecord)(void*, int32_t);
    int32_t (*plain)();
};
#define ORV2_ENTRY_RECORD(name, ordinal, size) {ExportId::name, &::name, nullptr},
#define ORV2_ENTRY_PLAIN(name, ordinal) {ExportId::name, nullptr, &::name},
const ExportEntry kExports[] = {ORV2_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)
                                    ORV2_EXCEL_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)};
#undef ORV2_ENTRY_RECORD
#undef ORV2_ENTRY_PLAIN

int32_t CallExport(ExportId id, Record& record) {
    const ExportEntry& e = kExports[int(id)];
    EXPECT_EQ(e.id, id);
    if (e.plain) return e.plain();
    return e.withRecord(record.data(), int32_t(record.size()) - 1);
}

const std::string kWorkbook = "App.Workbooks get(I4 1)";
std::string Sheet(int32_t n) { return "Workbooks.Sheets get(I4& " + std::to_string(n) + ")"; }
std::string SheetAt(int32_t n) { return "Workbooks.Sheets get(I4 " + std::to_string(n) + ")"; }
std::string Cell(int32_t row, int32_t column) {
    return "Sheets.Cells get(I4& " + std::to_string(row) + ", I4& " + std::to_string(column) + ")";
}
// The chain to the cell (sheet 2, column 3, row 4) that the cell records of this file name.
Trace CellChain() { return {kWorkbook, Sheet(2), Cell(4, 3)}; }
Trace Join(std::vector<Trace> parts) {
    Trace all;
    for (Trace& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
const Trace kCount = {kWorkbook, "Workbooks.Sheets method|get()", "Sheets.Count method|get()"};
// Adding a worksheet after the last of n sheets.
Trace AddAfter(int32_t n) {
    return {kWorkbook, Sheet(n), kWorkbook, "Workbooks.Sheets method|get()",
            "Sheets.Add method(omitted, VARIANT& DISPATCH Sheets, I4 1, I2 -4167)"};
}

class ExportTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine seen as if nobody had registered a server: an empty folder of
        // registrations, whatever the administrator put in the real one.
        SetRegistrationFolderForTests(testcommon::FreshDir("no_registrations"));
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        server_ = std::make_unique<RecordingServer>();
        Language() = kEnglish;
        codePage_ = AnsiCodePage();
        SetAnsiCodePage(1250);
    }
    void TearDown() override {
        SetAnsiCodePage(codePage_);
        FileClose();
        messages_.Clear();
        Language() = kCroatian;
        EXPECT_FALSE(Form1());
        // Every object the library was handed has been released.
        EXPECT_EQ(RecordingServer::LiveObjects(), 0);
        server_.reset();
        CoUninitialize();
        SetRegistrationFolderForTests("");
    }

    void Open() {
        Record r = RecordBuilder(262).Text(2, 6, "book.xls").Done();
        ASSERT_EQ(::FileOpen(r.data(), int32_t(r.size()) - 1), 0);
        server_->TakeTrace();
    }

    std::unique_ptr<RecordingServer> server_;
    testcommon::MessageCapture messages_;
    int codePage_ = 1252;
};

TEST_F(ExportTrace, FileOpenStartsAnInvisibleInstanceAndOpensTheWorkbookWithFourteenArguments) {
    Record r = RecordBuilder(262).Text(2, 6, "dir/book.xls").Done();
    EXPECT_EQ(::FileOpen(r.data(), 261), 0);
    EXPECT_EQ(server_->TakeTrace(),
              (Trace{"App.Visible put(BOOL false)", "App.Workbooks method|get()",
                     "Workbooks.Open method(BSTR& 'dir/book.xls', BOOL false, BOOL false, VARIANT& omitted, BSTR '', "
                     "BOOL false, BOOL false, VARIANT& omitted, VARIANT& omitted, BOOL false, BOOL false, VARIANT& "
                     "omitted, BOOL false, I4 0)",
                     "App.DisplayAlerts put(BOOL false)", "App.ScreenUpdating put(BOOL false)"}));
    EXPECT_EQ(server_->Created(), 1);
    ASSERT_TRUE(Form1());
    EXPECT_EQ(Form1()->FileName, "dir/book.xls");
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ExportTrace, FileSaveAndFileCloseEndTheConnection) {
    Open();
    EXPECT_EQ(::FileSave(), 0);
    EXPECT_EQ(server_->TakeTrace(), (Trace{"App.DisplayAlerts put(BOOL false)", "App.Save method(omitted)"}));
    EXPECT_EQ(::FileClose(), 0);
    EXPECT_EQ(server_->TakeTrace(), (Trace{kWorkbook, "Workbooks.Close method(omitted)",
                                           "App.ScreenUpdating put(BOOL true)", "App.Quit method()"}));
    EXPECT_FALSE(Form1());
    EXPECT_EQ(RecordingServer::LiveObjects(), 0);
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(ExportTrace, ExecMacroRunsTheNameByReference) {
    Open();
    Record r = RecordBuilder(262).Text(2, 6, "Book.xls!Fill").Done();
    EXPECT_EQ(::ExecMacro(r.data(), 261), 0);
    EXPECT_EQ(server_->TakeTrace(), (Trace{"App.Run method(BSTR& 'Book.xls!Fill')"}));
}

// One export called once on an open connection.
struct TraceCase {
    const char* label;
    ExportId id;
    Record record;
    Scripts scripts;
    int32_t result;
    Trace trace;
    // The record as the host sees it afterwards (empty: unchanged).
    Record after = {};
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.label; }

class ExportTraceTable : public ExportTrace, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ExportTraceTable, CallsTheServerExactlyAsTheHostInterfaceDoes) {
    const TraceCase& c = GetParam();
    Open();
    for (const auto& [member, answers] : c.scripts) server_->Script(member, answers);
    Record record = c.record;
    EXPECT_EQ(CallExport(c.id, record), c.result);
    EXPECT_EQ(server_->TakeTrace(), c.trace);
    EXPECT_EQ(record, c.after.empty() ? c.record : c.after);
    EXPECT_TRUE(messages_.Texts().empty()) << (messages_.Texts().empty() ? "" : messages_.Utf8Texts()[0]);
}

Record With(Record r, std::function<void(RecordBuilder&)> change) {
    RecordBuilder b(0);
    b.bytes = std::move(r);
    change(b);
    return b.bytes;
}

std::vector<TraceCase> Cases() {
    std::vector<TraceCase> cases;
    auto put = [](const std::string& value) { return "Sheets.Cells put(I4& 4, I4& 3, " + value + ")"; };
    cases.push_back({"CellWriteString256", ExportId::CellWriteString256,
                     CellRecord(274, 2, 3, 4).Text(14, 18, "abcdefghijk", 5).Done(), {}, 0,
                     {kWorkbook, Sheet(2), put("BSTR 'abcde'")}});
    cases.push_back({"CellWriteString32k", ExportId::CellWriteString32k,
                     CellRecord(32785, 2, 3, 4).Text(14, 18, "", 0).Done(), {}, 0,
                     {kWorkbook, Sheet(2), put("BSTR ''")}});
    cases.push_back({"CellWriteFormula32k", ExportId::CellWriteFormula32k,
                     CellRecord(32785, 2, 3, 4).Text(14, 18, "SUM(A1:A3)").Done(), {}, 0,
                     Join({CellChain(), {"Cells.Formula put(BSTR '=SUM(A1:A3)')"}})});
    cases.push_back({"CellWriteFormula32k with its =", ExportId::CellWriteFormula32k,
                     CellRecord(32785, 2, 3, 4).Text(14, 18, "=SUM(A1:A3)").Done(), {}, 0,
                     Join({CellChain(), {"Cells.Formula put(BSTR '=SUM(A1:A3)')"}})});
    // The text goes to the server in UTF-16, its letters those of the host's code page.
    cases.push_back({"CellWriteFormula32k in the code page", ExportId::CellWriteFormula32k,
                     CellRecord(32785, 2, 3, 4).Text(14, 18, "'\x8A" "ifre \xE8\x9E'!A1&\"\x8E\x9A\x80\"").Done(), {}, 0,
                     Join({CellChain(), {"Cells.Formula put(BSTR '='Šifre čž'!A1&\"Žš€\"')"}})});
    cases.push_back({"CellWriteFormula32k =A1 cut to nothing", ExportId::CellWriteFormula32k,
                     CellRecord(32785, 2, 3, 4).Text(14, 18, "=A1", 0).Done(), {}, 0,
                     Join({CellChain(), {"Cells.Formula put(BSTR '')"}})});
    cases.push_back({"CellWriteDateTime", ExportId::CellWriteDateTime,
                     CellRecord(22, 2, 3, 4).Byte(14, 29).Byte(15, 2).Word(16, 2004).Byte(18, 99).Byte(19, 30)
                         .Byte(20, 45).Byte(21, 13).Done(),
                     {}, 0, {kWorkbook, Sheet(2), put("DATE& 38046.5732638889")}});
    cases.push_back({"CellWriteDate", ExportId::CellWriteDate,
                     CellRecord(18, 2, 3, 4).Byte(14, 1).Byte(15, 1).Word(16, 1900).Done(), {}, 0,
                     {kWorkbook, Sheet(2), put("DATE& 2")}});
    cases.push_back({"CellWriteTime", ExportId::CellWriteTime,
                     CellRecord(18, 2, 3, 4).Byte(14, 77).Byte(15, 0).Byte(16, 0).Byte(17, 12).Done(), {}, 0,
                     {kWorkbook, Sheet(2), put("DATE& 0.5")}});
    cases.push_back({"CellWriteInteger", ExportId::CellWriteInteger, CellRecord(18, 2, 3, 4).I32(14, 100000).Done(),
                     {}, 0, {kWorkbook, Sheet(2), put("I4& 100000")}});
    cases.push_back({"CellWriteInteger short form", ExportId::CellWriteInteger,
                     CellRecord(16, 2, 3, 4).Word(14, 0xFFFF).Done(), {}, 0, {kWorkbook, Sheet(2), put("I4& -1")}});
    cases.push_back({"CellWriteDouble", ExportId::CellWriteDouble, CellRecord(22, 2, 3, 4).F64(14, 1.5).Done(), {},
                     0, {kWorkbook, Sheet(2), put("R8& 1.5")}});
    cases.push_back({"CellWriteBoolean", ExportId::CellWriteBoolean, CellRecord(15, 2, 3, 4).Byte(14, 2).Done(), {},
                     0, {kWorkbook, Sheet(2), put("BOOL true")}});

    Trace readValue = Join({CellChain(), {"Cells.<value> get()"}});
    {
        Record in = CellRecord(274, 2, 3, 4).Done();
        in[18 + 200] = 'z';  // behind the NUL: comes back as it was
        cases.push_back({"CellReadString256 in the code page", ExportId::CellReadString256, in,
                         {{u"<value>", {Answer::Value(Variant::Text(u"čaj"))}}}, 0, readValue,
                         With(in, [](RecordBuilder& b) {
                             b.I32(14, 3).Byte(18, 0xE8).Byte(19, 'a').Byte(20, 'j').Byte(21, 0);
                         })});
    }
    cases.push_back({"CellReadString32k of a number", ExportId::CellReadString32k, CellRecord(32785, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(1.5))}}}, 0, readValue,
                     With(CellRecord(32785, 2, 3, 4).Done(), [](RecordBuilder& b) { b.Text(14, 18, "1.5"); })});
    cases.push_back({"CellReadFormula32k", ExportId::CellReadFormula32k, CellRecord(32785, 2, 3, 4).Done(),
                     {{u"Formula", {Answer::Value(Variant::Text(u"=SUM(A1:A3)"))}}}, 0,
                     Join({CellChain(), {"Cells.Formula method|get()"}}),
                     With(CellRecord(32785, 2, 3, 4).Done(), [](RecordBuilder& b) { b.Text(14, 18, "SUM(A1:A3)"); })});
    cases.push_back({"CellReadFormula32k in the code page", ExportId::CellReadFormula32k,
                     CellRecord(32785, 2, 3, 4).Done(),
                     {{u"Formula", {Answer::Value(Variant::Text(u"='Šifre čž'!A1&\"Žš€\""))}}}, 0,
                     Join({CellChain(), {"Cells.Formula method|get()"}}),
                     With(CellRecord(32785, 2, 3, 4).Done(), [](RecordBuilder& b) {
                         b.Text(14, 18, "'\x8A" "ifre \xE8\x9E'!A1&\"\x8E\x9A\x80\"");
                     })});
    cases.push_back({"CellReadFormula32k of one character", ExportId::CellReadFormula32k,
                     CellRecord(32785, 2, 3, 4).I32(14, 7).Done(), {{u"Formula", {Answer::Value(Variant::Text(u"x"))}}},
                     0, Join({CellChain(), {"Cells.Formula method|get()"}}), CellRecord(32785, 2, 3, 4).Done()});
    cases.push_back({"CellReadDateTime", ExportId::CellReadDateTime, CellRecord(22, 2, 3, 4).Byte(18, 9).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(44927.5))}}}, 0, readValue,
                     CellRecord(22, 2, 3, 4).Byte(14, 1).Byte(15, 1).Word(16, 2023).Byte(21, 12).Done()});
    cases.push_back({"CellReadDateTime before day 0", ExportId::CellReadDateTime, CellRecord(22, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(-1.25))}}}, 0, readValue,
                     CellRecord(22, 2, 3, 4).Byte(14, 29).Byte(15, 12).Word(16, 1899).Byte(21, 6).Done()});
    cases.push_back({"CellReadDate of an empty cell", ExportId::CellReadDate, CellRecord(18, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant())}}}, 0, readValue,
                     CellRecord(18, 2, 3, 4).Byte(14, 30).Byte(15, 12).Word(16, 1899).Done()});
    cases.push_back({"CellReadTime rounds into the next day", ExportId::CellReadTime,
                     CellRecord(18, 2, 3, 4).Byte(14, 5).Done(), {{u"<value>", {Answer::Value(Variant::R8(0.999999999))}}},
                     0, readValue, CellRecord(18, 2, 3, 4).Done()});
    cases.push_back({"CellReadTime drops milliseconds", ExportId::CellReadTime, CellRecord(18, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(0.5 + 600.0 / 86400000))}}}, 0, readValue,
                     CellRecord(18, 2, 3, 4).Byte(17, 12).Done()});
    cases.push_back({"CellReadInteger", ExportId::CellReadInteger, CellRecord(18, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(70000))}}}, 0, readValue,
                     CellRecord(18, 2, 3, 4).I32(14, 70000).Done()});
    cases.push_back({"CellReadInteger short form", ExportId::CellReadInteger, CellRecord(16, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(70000))}}}, 0, readValue,
                     CellRecord(16, 2, 3, 4).Word(14, 4464).Done()});
    cases.push_back({"CellReadInteger of 20 bytes writes nothing back", ExportId::CellReadInteger,
                     CellRecord(20, 2, 3, 4).Done(), {{u"<value>", {Answer::Value(Variant::R8(5))}}}, 0, readValue});
    cases.push_back({"CellReadDouble", ExportId::CellReadDouble, CellRecord(22, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::Text(u"2.25"))}}}, 0, readValue,
                     CellRecord(22, 2, 3, 4).F64(14, 2.25).Done()});
    cases.push_back({"CellReadBoolean", ExportId::CellReadBoolean, CellRecord(15, 2, 3, 4).Done(),
                     {{u"<value>", {Answer::Value(Variant::R8(5))}}}, 0, readValue,
                     CellRecord(15, 2, 3, 4).Byte(14, 1).Done()});

    // Searching.
    cases.push_back({"FindSheet", ExportId::FindSheet, RecordBuilder(266).I32(2, 9).Text(6, 10, "Sheet2").Done(),
                     {{u"Count", {Answer::Value(Variant::I4(3))}},
                      {u"Name", {Answer::Value(Variant::Text(u"Sheet1")), Answer::Value(Variant::Text(u"Sheet2"))}}},
                     0,
                     Join({kCount, {kWorkbook, SheetAt(1), "Sheets.Name method|get()", kWorkbook, SheetAt(2),
                                    "Sheets.Name method|get()"}}),
                     RecordBuilder(266).I32(2, 2).Text(6, 10, "Sheet2").Done()});
    cases.push_back({"FindSheet counts letter case", ExportId::FindSheet,
                     RecordBuilder(266).Text(6, 10, "sheet1").Done(),
                     {{u"Count", {Answer::Value(Variant::I4(1))}}, {u"Name", {Answer::Value(Variant::Text(u"Sheet1"))}}},
                     0, Join({kCount, {kWorkbook, SheetAt(1), "Sheets.Name method|get()"}})});
    {
        Trace trace;
        for (int c = 1; c <= 3; ++c) {
            trace.push_back(kWorkbook);
            trace.push_back(Sheet(1));
            trace.push_back("Sheets.Cells get(I4& 7, I4 " + std::to_string(c) + ")");
            trace.push_back("Cells.<value> get()");
        }
        cases.push_back({"FindColumn", ExportId::FindColumn, RecordBuilder(274).I32(2, 1).I32(10, 7).Text(14, 18, "5").Done(),
                         {{u"<value>", {Answer::Value(Variant::Text(u"a")), Answer::Value(Variant::R8(4)),
                                        Answer::Value(Variant::R8(5))}}},
                         0, trace, RecordBuilder(274).I32(2, 1).I32(6, 3).I32(10, 7).Text(14, 18, "5").Done()});
    }
    {
        // FindRow: the server's MATCH over the column, for the text with its wildcards
        // escaped, and for the number or boolean it reads as; the first row of either.
        const std::string column = "VARIANT& DISPATCH Columns";
        auto findRow = [&](const std::vector<std::string>& lookups) {
            Trace t = {kWorkbook, Sheet(1), "Sheets.Columns get(I4& 2)"};
            for (const std::string& v : lookups) t.push_back("App.Match method(" + v + ", " + column + ", I4 0)");
            return t;
        };
        const Variant none = Variant::Error(static_cast<SCODE>(0x800A07FA));  // #N/A
        auto in = [](const std::string& text) {
            return RecordBuilder(274).I32(2, 1).I32(6, 2).I32(10, 99).Text(14, 18, text).Done();
        };
        auto out = [](const std::string& text, int32_t row) {
            return RecordBuilder(274).I32(2, 1).I32(6, 2).I32(10, row).Text(14, 18, text).Done();
        };
        cases.push_back({"FindRow takes wildcards as plain characters", ExportId::FindRow, in("=a*?~x"),
                         {{u"Match", {Answer::Value(Variant::R8(7))}}}, 0, findRow({"BSTR& '=a~*~?~~x'"}),
                         out("=a*?~x", 7)});
        cases.push_back({"FindRow without a match", ExportId::FindRow, in("x"), {{u"Match", {Answer::Value(none)}}}, 0,
                         findRow({"BSTR& 'x'"}), out("x", 0)});
        cases.push_back({"FindRow of a number's text finds the number", ExportId::FindRow, in("1.5"),
                         {{u"Match", {Answer::Value(none), Answer::Value(Variant::R8(4))}}}, 0,
                         findRow({"BSTR& '1.5'", "R8& 1.5"}), out("1.5", 4)});
        cases.push_back({"FindRow of a number's text finds the text above the number", ExportId::FindRow, in("5"),
                         {{u"Match", {Answer::Value(Variant::R8(3)), Answer::Value(Variant::R8(9))}}}, 0,
                         findRow({"BSTR& '5'", "R8& 5"}), out("5", 3)});
        cases.push_back({"FindRow of a boolean's text finds the boolean", ExportId::FindRow, in("true"),
                         {{u"Match", {Answer::Value(Variant::R8(8)), Answer::Value(Variant::R8(2))}}}, 0,
                         findRow({"BSTR& 'true'", "BOOL true"}), out("true", 2)});
    }

    // Sheets and names.
    cases.push_back({"SheetAdd", ExportId::SheetAdd, {}, {{u"Count", {Answer::Value(Variant::I4(2)), Answer::Value(Variant::I4(3))}}},
                     3, Join({kCount, AddAfter(2), kCount})});
    cases.push_back({"SheetDelete", ExportId::SheetDelete, RecordBuilder(6).I32(2, 2).Done(), {}, 0,
                     {kWorkbook, Sheet(2), "Sheets.Delete method()"}});
    cases.push_back({"SheetCount adds after the last each time", ExportId::SheetCount, RecordBuilder(6).I32(2, 4).Done(),
                     {{u"Count", {Answer::Value(Variant::I4(2)), Answer::Value(Variant::I4(2)), Answer::Value(Variant::I4(3))}}},
                     0, Join({kCount, kCount, AddAfter(2), kCount, AddAfter(3)})});
    cases.push_back({"SheetCount deletes from the last", ExportId::SheetCount, RecordBuilder(6).I32(2, 1).Done(),
                     {{u"Count", {Answer::Value(Variant::I4(3))}}}, 0,
                     Join({kCount, {kWorkbook, SheetAt(3), "Sheets.Delete method()", kWorkbook, SheetAt(2),
                                    "Sheets.Delete method()"}})});
    cases.push_back({"SheetCount with the count there is", ExportId::SheetCount, RecordBuilder(6).I32(2, 3).Done(),
                     {{u"Count", {Answer::Value(Variant::I4(3))}}}, 0, kCount});
    cases.push_back({"SheetRename", ExportId::SheetRename, RecordBuilder(266).I32(2, 2).Text(6, 10, "Data").Done(), {}, 0,
                     {kWorkbook, Sheet(2), "Sheets.Name put(BSTR 'Data')"}});
    {
        Record in = RecordBuilder(274).I32(2, 5).Text(14, 18, "Total").Done();
        cases.push_back({"NamedCellPosition", ExportId::NamedCellPosition, in,
                         {{u"Count", {Answer::Value(Variant::I4(3))}},
                          {u"Range", {Answer::Failure(u"No such name"), Answer::Failure(u"No such name"), Answer::Object()}},
                          {u"Column", {Answer::Value(Variant::I4(4))}},
                          {u"Row", {Answer::Value(Variant::I4(9))}}},
                         0,
                         Join({kCount, {kWorkbook, SheetAt(1), "Sheets.Range get(BSTR 'Total')", kWorkbook, SheetAt(2),
                                        "Sheets.Range get(BSTR 'Total')", kWorkbook, SheetAt(3),
                                        "Sheets.Range get(BSTR 'Total')", "Range.Column method|get()",
                                        "Range.Row method|get()"}}),
                         With(in, [](RecordBuilder& b) { b.I32(2, 3).I32(6, 4).I32(10, 9); })});
        cases.push_back({"NamedCellPosition of a name no sheet resolves", ExportId::NamedCellPosition, in,
                         {{u"Count", {Answer::Value(Variant::I4(1))}}, {u"Range", {Answer::Failure(u"No such name")}}},
                         0, Join({kCount, {kWorkbook, SheetAt(1), "Sheets.Range get(BSTR 'Total')"}}),
                         With(in, [](RecordBuilder& b) { b.I32(2, 0); })});
    }
    cases.push_back({"NamedRangeAdd quotes the sheet part", ExportId::NamedRangeAdd,
                     RecordBuilder(210).Text(2, 6, "Total").Text(106, 110, "Bob's!$A$1:$B$3!x").Done(), {}, 0,
                     {kWorkbook, "Workbooks.Names method|get()",
                      "Names.Add method(BSTR 'Total', BSTR '='Bob''s'!$A$1:$B$3!x')"}});

    // Rows and cells.
    // One copy onto the block of rows below, which the server fills with the row repeated
    // (or refuses whole).
    cases.push_back({"CopyRow", ExportId::CopyRow, RecordBuilder(14).I32(2, 1).I32(6, 5).I32(10, 2).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(I4& 5)", "Rows.EntireRow method|get()", kWorkbook, Sheet(1),
                      "Sheets.Rows get(BSTR& '6:7')", "EntireRow.Copy method(VARIANT& DISPATCH Rows)"}});
    cases.push_back({"CopyRow past the sheet", ExportId::CopyRow,
                     RecordBuilder(14).I32(2, 1).I32(6, 65530).I32(10, 7).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(I4& 65530)", "Rows.EntireRow method|get()", kWorkbook,
                      Sheet(1), "Sheets.Rows get(BSTR& '65531:65537')",
                      "EntireRow.Copy method(VARIANT& DISPATCH Rows)"}});
    cases.push_back({"CopyRow with no rows still finds the row", ExportId::CopyRow,
                     RecordBuilder(14).I32(2, 1).I32(6, 5).I32(10, -1).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(I4& 5)", "Rows.EntireRow method|get()"}});
    cases.push_back({"CopyCell", ExportId::CopyCell,
                     RecordBuilder(26).I32(2, 1).I32(6, 2).I32(10, 3).I32(14, 2).I32(18, 5).I32(22, 6).Done(), {}, 0,
                     {kWorkbook, Sheet(1), Cell(3, 2), kWorkbook, Sheet(2), Cell(6, 5),
                      "Cells.Copy method(VARIANT& DISPATCH Cells)"}});
    // One call for the block; rows past the last row of a sheet end there (the server
    // refuses pushing a value off), and a row outside the sheet reaches the server, which
    // refuses it.
    cases.push_back({"InsertRows", ExportId::InsertRows, RecordBuilder(14).I32(2, 1).I32(6, 4).I32(10, 2).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(BSTR& '4:5')", "Rows.Insert method()"}});
    cases.push_back({"InsertRows to the last row", ExportId::InsertRows,
                     RecordBuilder(14).I32(2, 1).I32(6, 65530).I32(10, 65536).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(BSTR& '65530:65536')", "Rows.Insert method()"}});
    cases.push_back({"InsertRows outside the sheet", ExportId::InsertRows,
                     RecordBuilder(14).I32(2, 1).I32(6, 0).I32(10, 3).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(BSTR& '0:2')", "Rows.Insert method()"}});
    cases.push_back({"InsertRows below the sheet", ExportId::InsertRows,
                     RecordBuilder(14).I32(2, 1).I32(6, 70000).I32(10, 3).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(BSTR& '70000:70000')", "Rows.Insert method()"}});
    cases.push_back({"DeleteRow", ExportId::DeleteRow, RecordBuilder(10).I32(2, 1).I32(6, 1).Done(), {}, 0,
                     {kWorkbook, Sheet(1), "Sheets.Rows get(I4& 1)", "Rows.Delete method()"}});

    // Header and footer.
    auto sections = [](const std::string& kind, const std::string& left, const std::string& centre,
                       const std::string& right) {
        Trace t;
        const std::pair<const char*, std::string> parts[] = {{"Left", left}, {"Center", centre}, {"Right", right}};
        for (const auto& [where, text] : parts) {
            t.push_back(kWorkbook);
            t.push_back(Sheet(2));
            t.push_back("Sheets.PageSetup method|get()");
            t.push_back("PageSetup." + std::string(where) + kind + " put(BSTR '" + text + "')");
        }
        return t;
    };
    cases.push_back({"Header centre", ExportId::Header, RecordBuilder(270).I32(2, 2).I32(6, 2).Text(10, 14, "Page &P of &N", 9).Done(),
                     {}, 0, sections("Header", "", "Page &P o", "")});
    cases.push_back({"Footer right", ExportId::Footer, RecordBuilder(270).I32(2, 2).I32(6, 3).Text(10, 14, "B").Done(), {}, 0,
                     sections("Footer", "", "", "B")});
    cases.push_back({"Header position 4 calls nothing", ExportId::Header,
                     RecordBuilder(270).I32(2, 2).I32(6, 4).Text(10, 14, "B").Done(), {}, 0, {}});

    // Formats.
    Trace cell = CellChain();
    cases.push_back({"FontSizeName", ExportId::FontSizeName, CellRecord(278, 2, 3, 4).I32(14, 12).Text(18, 22, "Arial").Done(),
                     {}, 0,
                     Join({cell, {"Cells.Font method|get()", "Font.Name put(BSTR 'Arial')"}, cell,
                           {"Cells.Font method|get()", "Font.Size put(I4& 12)"}})});
    cases.push_back({"FontColor", ExportId::FontColor, CellRecord(26, 2, 3, 4).I32(14, 256).I32(18, 0).I32(22, 255).Done(), {}, 0,
                     Join({cell, {"Cells.Font method|get()", "Font.Color put(I4& 16711936)"}})});
    cases.push_back({"BackgroundColor", ExportId::BackgroundColor,
                     CellRecord(26, 2, 3, 4).I32(14, 255).I32(18, 255).I32(22, 255).Done(), {}, 0,
                     Join({cell, {"Cells.Interior method|get()", "Interior.Color put(I4& 16777215)"}})});
    cases.push_back({"Align", ExportId::Align, CellRecord(22, 2, 3, 4).I32(14, 4).I32(18, 3).Done(), {}, 0,
                     Join({cell, {"Cells.HorizontalAlignment put(I2 -4130)"}, cell,
                           {"Cells.VerticalAlignment put(I2 -4107)"}})});
    cases.push_back({"Align vertical only", ExportId::Align, CellRecord(22, 2, 3, 4).I32(14, 0).I32(18, 2).Done(), {}, 0,
                     Join({cell, {"Cells.VerticalAlignment put(I2 -4108)"}})});
    cases.push_back({"Align out of range calls nothing", ExportId::Align, CellRecord(22, 2, 3, 4).I32(14, 5).I32(18, 4).Done(),
                     {}, 0, {}});
    {
        Trace t;
        const char* members[] = {"Bold", "Italic", "Underline", "Strikethrough", "Superscript", "Subscript"};
        const bool on[] = {true, false, false, false, false, false};
        for (int i = 0; i < 6; ++i)
            t = Join({t, cell, {"Cells.Font method|get()",
                                std::string("Font.") + members[i] + " put(BOOL " + (on[i] ? "true" : "false") + ")"}});
        cases.push_back({"FontFormat bold only", ExportId::FontFormat,
                         CellRecord(36, 2, 3, 4).I32(14, 2).Chars(18, "002256999").Done(), {}, 0, t});
    }
    cases.push_back({"FontFormat without codes", ExportId::FontFormat, CellRecord(36, 2, 3, 4).I32(14, 0).Done(), {}, 0, {}});
    {
        auto edge = [&](int index, bool on, int weight) {
            Trace t = Join({cell, {"Cells.Borders get(I4 " + std::to_string(index) + ")"}});
            t.push_back(on ? "Borders.LineStyle put(I4 1)" : "Borders.LineStyle put(I2 -4142)");
            if (on) t = Join({t, cell, {"Cells.Borders get(I4 " + std::to_string(index) + ")",
                                        "Borders.Weight put(I4& " + std::to_string(weight) + ")"}});
            return t;
        };
        std::string codes = "001002000001" "003000000000" "000000000000" "000000000000" "002000000000";
        cases.push_back({"Border", ExportId::Border, CellRecord(78, 2, 3, 4).I32(14, 20).Chars(18, codes).Done(), {},
                         0, Join({edge(7, true, 4), edge(10, false, 0), edge(8, false, 0), edge(9, true, -4138)})});
        cases.push_back({"Border left on without style", ExportId::Border,
                         CellRecord(78, 2, 3, 4).I32(14, 4).Chars(18, "001000000000").Done(), {}, 0,
                         Join({edge(7, true, 0), edge(10, false, 0), edge(8, false, 0), edge(9, false, 0)})});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportTraceTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Every export that calls the server fails alike when the server does: the export's text
// in the language, the server's description (without its trailing stops and blanks), the
// failure result, and nothing written back.
class ExportFailureTable : public ExportTrace, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ExportFailureTable, ShowsTheExportsTextInBothLanguagesAndWritesNothingBack) {
    const TraceCase& c = GetParam();
    for (int32_t language : {kCroatian, kEnglish}) {
        Open();
        Language() = language;
        server_->Script(u"Workbooks", {Answer::Failure(u"Boom. \r\n")});
        Record record = c.record;
        EXPECT_EQ(CallExport(c.id, record), FailureResult(c.id));
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{WideToUtf8(ExportText(c.id, language, u"")) + "Boom"}));
        messages_.Clear();
        server_->Script(u"Workbooks", {});
        EXPECT_EQ(::FileClose(), 0);
    }
}

// Without a connection the same exports fail before any call, with the reason.
TEST_P(ExportFailureTable, WithoutAConnectionFailsBeforeAnyCall) {
    const TraceCase& c = GetParam();
    Record record = c.record;
    EXPECT_EQ(CallExport(c.id, record), FailureResult(c.id));
    EXPECT_EQ(record, c.record);
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{WideToUtf8(ExportText(c.id, kEnglish, u"")) + "No workbook is open."}));
    EXPECT_TRUE(server_->TakeTrace().empty());
}

std::vector<TraceCase> CallingCases() {
    std::vector<TraceCase> calling;
    for (TraceCase& c : Cases())
        if (!c.trace.empty()) calling.push_back(std::move(c));
    return calling;
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportFailureTable, ::testing::ValuesIn(CallingCases()),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// What ends before the first call on the server ends alike with and without a connection.
TEST_F(ExportTrace, CallsThatEndBeforeTheServerNeedNoConnection) {
    for (const TraceCase& c : Cases()) {
        if (!c.trace.empty()) continue;
        Record record = c.record;
        EXPECT_EQ(CallExport(c.id, record), 0) << c.label;
        EXPECT_EQ(record, c.record) << c.label;
    }
    Record insertNone = RecordBuilder(14).I32(2, 1).I32(6, 4).I32(10, 0).Done();
    EXPECT_EQ(::InsertRows(insertNone.data(), 13), 0);
    Record emptyName = RecordBuilder(262).Text(2, 6, "book.xls", 0).Done();
    EXPECT_EQ(::FileOpen(emptyName.data(), 261), 1);
    EXPECT_EQ(server_->Created(), 0);
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_TRUE(server_->TakeTrace().empty());
}

// Host input that no workbook can take is refused before any call, connection or not.
TEST_F(ExportTrace, HostInputOutsideAWorkbookIsRefusedBeforeAnyCall) {
    struct Refused {
        ExportId id;
        Record record;
        std::string message;
    };
    const Refused cases[] = {
        {ExportId::CellWriteDate, CellRecord(18, 1, 1, 1).Byte(14, 31).Byte(15, 4).Word(16, 2004).Done(),
         "''2004/4/31 0:0:0.0'' is not a valid date and time"},
        {ExportId::CellWriteDateTime, CellRecord(22, 1, 1, 1).Byte(14, 29).Byte(15, 2).Word(16, 2003).Done(),
         "''2003/2/29 0:0:0.0'' is not a valid date and time"},
        {ExportId::CellWriteTime, CellRecord(18, 1, 1, 1).Byte(17, 24).Done(),
         "''1899/12/30 24:0:0.0'' is not a valid date and time"},
        {ExportId::SheetCount, RecordBuilder(6).I32(2, 0).Done(), "A workbook holds 1 to 255 sheets, not 0"},
        {ExportId::SheetCount, RecordBuilder(6).I32(2, 256).Done(), "A workbook holds 1 to 255 sheets, not 256"},
        {ExportId::InsertRows, RecordBuilder(14).I32(2, 1).I32(6, 1).I32(10, 65537).Done(),
         "A sheet holds 65536 rows: 65537 rows can not be inserted"},
        {ExportId::FontFormat, CellRecord(36, 1, 1, 1).I32(14, 2).Chars(18, "0010a1").Done(),
         "'0a1' is not a valid integer value"},
        {ExportId::FontFormat, CellRecord(36, 1, 1, 1).I32(14, 7).Chars(18, "001001001001001001").Done(),
         "'' is not a valid integer value"},
        {ExportId::Border, CellRecord(78, 1, 1, 1).I32(14, 2).Chars(18, "01 001").Done(),
         "'01 ' is not a valid integer value"},
    };
    for (bool connected : {false, true}) {
        if (connected) Open();
        for (const Refused& c : cases) {
            Record record = c.record;
            EXPECT_EQ(CallExport(c.id, record), 1);
            EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{WideToUtf8(ExportText(c.id, kEnglish, u"")) + c.message}));
            messages_.Clear();
        }
        EXPECT_TRUE(server_->TakeTrace().empty());
    }
}

// FindRow adds nothing to the workbook: a sheet that is not there, or a search the server
// refuses, fails with the server's text and writes nothing back.
TEST_F(ExportTrace, AFindRowTheServerRefusesWritesNothing) {
    Open();
    server_->Script(u"Sheets", {Answer::Failure(u"There is no sheet 9"), Answer::Object()});
    Record record = RecordBuilder(274).I32(2, 9).I32(6, 2).I32(10, 5).Text(14, 18, "x").Done();
    EXPECT_EQ(::FindRow(record.data(), 273), 1);
    EXPECT_EQ(server_->TakeTrace(), (Trace{kWorkbook, Sheet(9)}));
    server_->Script(u"Match", {Answer::Failure(u"Busy")});
    record = RecordBuilder(274).I32(2, 1).I32(6, 2).I32(10, 5).Text(14, 18, "x").Done();
    EXPECT_EQ(::FindRow(record.data(), 273), 1);
    EXPECT_EQ(server_->TakeTrace(), (Trace{kWorkbook, Sheet(1), "Sheets.Columns get(I4& 2)",
                                           "App.Match method(BSTR& 'x', VARIANT& DISPATCH Columns, I4 0)"}));
    const std::string text = WideToUtf8(ExportText(ExportId::FindRow, kEnglish, u""));
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{text + "There is no sheet 9", text + "Busy"}));
    EXPECT_EQ(Int32At(record, 10), 5);
}

TEST_F(ExportTrace, AFailedFileOpenEndsTheInstanceItStarted) {
    server_->Script(u"Open", {Answer::Failure(u"Cannot open the file.")});
    Record record = RecordBuilder(262).Text(2, 6, "missing.xls").Done();
    EXPECT_EQ(::FileOpen(record.data(), 261), 1);
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{
                          "File open error with this file: <missing.xls>.\r\n\r\nCannot open the file"}));
    Trace trace = server_->TakeTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "App.Quit method()");
    EXPECT_FALSE(Form1());
    EXPECT_EQ(RecordingServer::LiveObjects(), 0);
}

TEST_F(ExportTrace, AFailedFileCloseStillEndsTheInstance) {
    Open();
    Language() = kCroatian;
    server_->Script(u"Close", {Answer::Failure(u"Busy")});
    EXPECT_EQ(::FileClose(), 1);
    EXPECT_EQ(server_->TakeTrace(),
              (Trace{kWorkbook, "Workbooks.Close method(omitted)", "App.Quit method()"}));
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{WideToUtf8(ExportText(ExportId::FileClose, kCroatian, u"book.xls")) +
                                                "Busy"}));
    EXPECT_FALSE(Form1());
    EXPECT_EQ(RecordingServer::LiveObjects(), 0);
}

TEST_F(ExportTrace, FileOpenOverAnOpenConnectionClosesItFirst) {
    Open();
    Record record = RecordBuilder(262).Text(2, 6, "second.xls").Done();
    EXPECT_EQ(::FileOpen(record.data(), 261), 0);
    Trace trace = server_->TakeTrace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 3),
              (Trace{kWorkbook, "Workbooks.Close method(omitted)", "App.Quit method()"}));
    EXPECT_EQ(server_->Created(), 2);
    EXPECT_EQ(Form1()->FileName, "second.xls");
    // The first instance is gone; the second holds its application object alone.
    EXPECT_EQ(RecordingServer::LiveObjects(), 1);
}

TEST_F(ExportTrace, CroatianFileSaveAndFileCloseTextsShowNoNameWithoutAConnection) {
    Language() = kCroatian;
    EXPECT_EQ(::FileSave(), 1);
    EXPECT_EQ(::FileClose(), 1);
    ASSERT_EQ(messages_.Texts().size(), 2u);
    EXPECT_NE(messages_.Utf8Texts()[0].find("koriste <> datoteku."), std::string::npos) << messages_.Utf8Texts()[0];
    EXPECT_NE(messages_.Utf8Texts()[1].find("koriste <> datoteku."), std::string::npos) << messages_.Utf8Texts()[1];
}

TEST_F(ExportTrace, UnknownMembersAndValuesThatAreNoObjectsFailWithTheirTexts) {
    Open();
    server_->Script(u"Workbooks", {Answer::Value(Variant::I4(7))});
    Record record = CellRecord(274, 1, 1, 1).Done();
    EXPECT_EQ(::CellReadString256(record.data(), 273), 1);
    server_->Script(u"Workbooks", {});
    server_->Script(u"<value>", {Answer::Value(Variant::Text(u"abc"))});
    Record number = CellRecord(22, 1, 1, 1).Done();
    EXPECT_EQ(::CellReadDouble(number.data(), 21), 1);
    server_->Script(u"<value>", {Answer::Value(Variant::R8(1e10))});
    Record integer = CellRecord(18, 1, 1, 1).Done();
    EXPECT_EQ(::CellReadInteger(integer.data(), 17), 1);
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{
                          WideToUtf8(ExportText(ExportId::CellReadString256, kEnglish, u"")) +
                              "Variant does not reference an automation object",
                          WideToUtf8(ExportText(ExportId::CellReadDouble, kEnglish, u"")) +
                              "Could not convert variant of type (Dispatch) into type (Double)",
                          WideToUtf8(ExportText(ExportId::CellReadInteger, kEnglish, u"")) +
                              "Overflow while converting variant of type (Dispatch) into type (Integer)",
                      }));
}

// A read writes back no more than the host passed, even when that is less than its layout.
TEST_F(ExportTrace, AReadWritesBackNoFurtherThanTheSizePassed) {
    Open();
    server_->Script(u"<value>", {Answer::Value(Variant::R8(2.5))});
    Record buffer = CellRecord(30, 2, 3, 4).Done();
    for (size_t i = 16; i < buffer.size(); ++i) buffer[i] = 0xAB;
    Record before = buffer;
    EXPECT_EQ(::CellReadDouble(buffer.data(), 15), 0);  // 16 bytes of the 22-byte layout
    EXPECT_EQ(Record(buffer.begin() + 16, buffer.end()), Record(before.begin() + 16, before.end()));
    double expected = 2.5;
    EXPECT_EQ(std::memcmp(buffer.data() + 14, &expected, 2), 0);
}

// The library's dynamic symbol table holds its 46 exports and nothing else.
TEST(ExcelLibrary, ExportsExactlyItsFunctions) {
    std::vector<std::string> expected;
    for (int i = 0; i < kExcelExportCount; ++i) expected.push_back(ExportName(ExportId(i)));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testcommon::DynamicSymbols(ORV2_EXCEL_LIB), expected);
}

// A server that cannot be created fails FileOpen with the system's text, and leaves no
// connection.
TEST_F(ExportTrace, AServerThatCannotBeCreatedFailsFileOpenWithTheSystemsText) {
    CoRevokeRegistration(u"Excel.Application");
    Record record = RecordBuilder(262).Text(2, 6, "book.xls").Done();
    EXPECT_EQ(::FileOpen(record.data(), 261), 1);
    EXPECT_EQ(messages_.Utf8Texts(), (std::vector<std::string>{"File open error with this file: <book.xls>.\r\n\r\nInvalid class string."}));
    EXPECT_FALSE(Form1());
}

// A registration or server module that is passed over fails FileOpen with a message that
// names the file refused and why, in the library's language.
TEST_F(ExportTrace, ARefusedRegistrationOrModuleIsNamedWithItsReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to own files as the administrator";
    CoRevokeRegistration(u"Excel.Application");
    const std::string parent = testcommon::FreshDir("refused_registrations");
    const std::string folder = parent + "/automation", file = folder + "/Excel.Application";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(parent.c_str(), 0755), 0);
    SetRegistrationFolderForTests(folder);
    auto registration = [&](const std::string& text, mode_t mode) {
        std::ofstream(file, std::ios::trunc) << text;
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        SetRegistrationFolderForTests(folder);  // read afresh
    };
    auto opened = [&](int32_t language) {
        Language() = language;
        messages_.Clear();
        Record record = RecordBuilder(262).Text(2, 6, "book.xls").Done();
        EXPECT_EQ(::FileOpen(record.data(), 261), 1);
        EXPECT_FALSE(Form1());
        std::vector<std::string> texts = messages_.Utf8Texts();
        return texts.size() == 1 ? texts[0] : std::string("(no single message)");
    };
    const std::string clsid = "clsid={3F9E2A51-7C2D-4B8E-9A61-0D52E417B3C8}\n";

    registration(clsid + "module=/opt/server.so\n", 0666);
    EXPECT_EQ(opened(kEnglish), "File open error with this file: <book.xls>.\r\n\r\nThe registration file " + file +
                                    " is refused: the file " + file +
                                    " may be written by others than the administrator (mode 0666).");
    EXPECT_EQ(opened(kCroatian), "Došlo je do pogreške prilikom otvaranja <book.xls> datoteke.\r\n\r\n"
                                 "Registracijska datoteka " + file + " je odbijena: datoteka " + file +
                                     " dostupna je za pisanje i drugima osim administratora (prava 0666).");
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    EXPECT_EQ(opened(kEnglish), "File open error with this file: <book.xls>.\r\n\r\nThe registration file " + file +
                                    " is refused: the folder " + folder +
                                    " may be written by others than the administrator (mode 0775).");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(parent.c_str(), testcommon::kUnprivilegedId, 0), 0);
    EXPECT_EQ(opened(kEnglish), Format("File open error with this file: <book.xls>.\r\n\r\nThe registration file %s "
                                       "is refused: the folder %s belongs to user %u, not to the administrator.",
                                       file.c_str(), parent.c_str(), testcommon::kUnprivilegedId));
    ASSERT_EQ(::chown(parent.c_str(), 0, 0), 0);
    registration("module=/opt/server.so\n", 0644);
    EXPECT_EQ(opened(kEnglish), "File open error with this file: <book.xls>.\r\n\r\nThe registration file " + file +
                                    " is refused: the file " + file +
                                    " holds no line \"clsid={...}\" and no line \"module=\" with an absolute path.");

    // The registration is taken; its module is not loaded.
    registration(clsid + "module=/nonexistent-orv2/server.so\n", 0644);
    EXPECT_EQ(opened(kEnglish), "File open error with this file: <book.xls>.\r\n\r\nThe server module "
                                "/nonexistent-orv2/server.so is refused: the folder /nonexistent-orv2 does not exist.");
    EXPECT_EQ(opened(kCroatian), "Došlo je do pogreške prilikom otvaranja <book.xls> datoteke.\r\n\r\nModul "
                                 "poslužitelja /nonexistent-orv2/server.so je odbijen: mapa /nonexistent-orv2 ne "
                                 "postoji.");
    // A module of the host's own registration that the loader refuses, or that is no server.
    const CLSID server = {0x3F9E2A51, 0x7C2D, 0x4B8E, {0x9A, 0x61, 0x0D, 0x52, 0xE4, 0x17, 0xB3, 0xC8}};
    ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", server, file), S_OK);
    const std::string notLoaded = opened(kEnglish);
    EXPECT_EQ(notLoaded.rfind("File open error with this file: <book.xls>.\r\n\r\nThe server module " + file +
                                  " is refused: the file " + file + " could not be loaded: ",
                              0),
              0u)
        << notLoaded;
    ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", server, "/lib/x86_64-linux-gnu/libm.so.6"), S_OK);
    EXPECT_EQ(opened(kEnglish), "File open error with this file: <book.xls>.\r\n\r\nThe server module "
                                "/lib/x86_64-linux-gnu/libm.so.6 is refused: the file /lib/x86_64-linux-gnu/libm.so.6 "
                                "exports no entry point for creating objects.");
    CoRevokeRegistration(u"Excel.Application");
}

}  // namespace
}  // namespace xls::testing
