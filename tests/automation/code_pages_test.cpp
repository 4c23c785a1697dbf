// Host text in code pages 1250 and 1252 through both libraries, each loaded in a process
// whose locale chooses the code page: sheet names, strings and formula texts holding the
// code page's letters 0x80-0xFF come back byte for byte, a formula that a host copies
// through ORV2EXCEL (read, then written to another cell) names the same sheet, every
// library reads what each saved alike, and xlrd reads the letters.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "automation/stand_in.h"
#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "host/ansi_code_page.h"
#include "platform/codepage.h"

namespace xls::testing {
namespace {

namespace fs = std::filesystem;

struct CodePageCase {
    const char* locale;
    int codePage;
    std::string sheet;  // a sheet name of the code page's letters
    std::string name;   // a defined name of them
    std::string text;   // a few of them, in a formula's text constant
};

const CodePageCase kCases[] = {
    {"hr_HR.UTF-8", 1250, "\x8A" "ifre \xE8\x9E", "\x8A" "ifre_\xE8\x9E", "\x8E\x9A\x80"},  // Šifre čž; Žš€
    {"en_US.UTF-8", 1252, "\x8C" "uvre\x99 \x8A", "\x8C" "uvre_\x8A", "\x80\x8A\x8C\x99"},  // Œuvre™ Š; €ŠŒ™
};

// Named after its locale in test names and messages.
void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.locale; }

// Every byte from 0x80 to 0xFF.
std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += char(b);
    return bytes;
}

// The formula texts as the host types them (no "="), which come back as typed: the cell A1
// of the sheet, a text constant joined to it, the length of a constant of every byte, the
// character and the code of the byte 0xE8 in the code page (č in 1250, è in 1252), and the
// defined name, which refers to the same cell.
struct Formulas {
    std::string reference, joined, length, codes, name;
};
Formulas FormulasOf(const CodePageCase& c) {
    const std::string reference = "'" + c.sheet + "'!A1";
    return {reference, "\"" + c.text + "\"&" + reference, "LEN(\"" + HighBytes() + "\")", "CHAR(232)&CODE(\"\xE8\")",
            c.name};
}

int32_t WriteText(const HostExports& lib, const char* name, size_t size, int32_t sheet, int32_t column, int32_t row,
                  const std::string& text) {
    Record r = CellRecord(size, sheet, column, row).Text(14, 18, text).Done();
    return lib.Call(name, r);
}

// The text a read hands back, or "(failed)".
std::string ReadText(const HostExports& lib, const char* name, size_t size, int32_t sheet, int32_t column,
                     int32_t row) {
    Record r = CellRecord(size, sheet, column, row).Done();
    if (lib.Call(name, r) != 0) return "(failed)";
    return std::string(reinterpret_cast<const char*>(r.data()) + 18, size_t(Int32At(r, 14)));
}

// A second sheet of the case's name with its strings in A1 and A2, the name of its A1, and
// the formulas on the first sheet in A1 to A5; the joined one copied from A2 to B2 as a
// host copies a formula: read, then written.
void WriteAndCopy(const HostExports& lib, const CodePageCase& c) {
    const Formulas f = FormulasOf(c);
    EXPECT_EQ(lib.Call("SheetAdd"), 2);
    Record rename = RecordBuilder(266).I32(2, 2).Text(6, 10, c.sheet).Done();
    EXPECT_EQ(lib.Call("SheetRename", rename), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteString256", 274, 2, 1, 1, HighBytes()), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteString32k", 32785, 2, 1, 2, HighBytes() + HighBytes()), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 1, 1, f.reference), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 1, 2, "=" + f.joined), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 1, 3, f.length), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 1, 4, f.codes), 0);
    Record name = RecordBuilder(210).Text(2, 6, c.name).Text(106, 110, c.sheet + "!$A$1").Done();
    EXPECT_EQ(lib.Call("NamedRangeAdd", name), 0);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 1, 5, f.name), 0);
    const std::string copied = ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 2);
    EXPECT_EQ(WriteText(lib, "CellWriteFormula32k", 32785, 1, 2, 2, copied), 0);
}

// What the reads of the case's texts give, a line each.
std::vector<std::string> Reads(const HostExports& lib, const CodePageCase& c) {
    Record find = RecordBuilder(266).Text(6, 10, c.sheet).Done();
    const int32_t found = lib.Call("FindSheet", find) == 0 ? Int32At(find, 2) : -1;
    Record named = RecordBuilder(274).Text(14, 18, c.name).Done();
    const std::string place = lib.Call("NamedCellPosition", named) != 0 ? "(failed)"
                              : std::to_string(Int32At(named, 2)) + " " + std::to_string(Int32At(named, 6)) + " " +
                                    std::to_string(Int32At(named, 10));
    Record column = RecordBuilder(274).I32(2, 2).I32(10, 1).Text(14, 18, HighBytes()).Done();
    Record row = RecordBuilder(274).I32(2, 2).I32(6, 1).Text(14, 18, HighBytes()).Done();
    const bool searched = lib.Call("FindColumn", column) == 0 && lib.Call("FindRow", row) == 0;
    return {"sheet " + std::to_string(found),
            "name at " + place,
            searched ? "found at column " + std::to_string(Int32At(column, 6)) + ", row " + std::to_string(Int32At(row, 10))
                     : "(failed)",
            ReadText(lib, "CellReadString256", 274, 2, 1, 1),
            ReadText(lib, "CellReadString32k", 32785, 2, 1, 2),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 1),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 2),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 3),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 4),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 1, 5),
            ReadText(lib, "CellReadFormula32k", 32785, 1, 2, 2)};
}
std::vector<std::string> ExpectedReads(const CodePageCase& c) {
    const Formulas f = FormulasOf(c);
    return {"sheet 2",   "name at 2 1 1", "found at column 1, row 1", HighBytes(), HighBytes() + HighBytes(),
            f.reference, f.joined,        f.length,                    f.codes,     f.name,
            f.joined};
}

// The values ORV2EXCEL's server computes for the formulas: over the sheet they name, and
// CHAR and CODE in the host's code page.
std::vector<std::string> Values(const HostExports& lib) {
    return {ReadText(lib, "CellReadString256", 274, 1, 1, 1), ReadText(lib, "CellReadString32k", 32785, 1, 1, 2),
            ReadText(lib, "CellReadString256", 274, 1, 1, 3), ReadText(lib, "CellReadString256", 274, 1, 1, 4),
            ReadText(lib, "CellReadString256", 274, 1, 1, 5), ReadText(lib, "CellReadString32k", 32785, 1, 2, 2)};
}
std::vector<std::string> ExpectedValues(const CodePageCase& c) {
    return {HighBytes(), c.text + HighBytes(), "128", "\xE8" "232", HighBytes(), c.text + HighBytes()};
}

class CodePages : public StandIn, public ::testing::WithParamInterface<CodePageCase> {
protected:
    // A library's exports, loaded as a host loads them, speaking English.
    HostExports Loaded(void* module) {
        HostExports lib{[module](const char* name) { return dlsym(module, name); }};
        Record english = RecordBuilder(6).I32(2, 1).Done();
        EXPECT_EQ(lib.Call("LanguageSet", english), 0);
        return lib;
    }
};

TEST_P(CodePages, LettersComeBackByteForByteThroughBothLibraries) {
    const CodePageCase& c = GetParam();
    const int outcome = testcommon::RunInChild([&] {
        [&] {
            testcommon::LocaleEnvironment locale(c.locale);
            // ORV2XLS loaded in this locale: a copy under a name of its own is loaded afresh.
            const std::string copy = dir_ + "/libORV2XLS_" + std::to_string(c.codePage) + ".so";
            fs::copy_file(ORV2_LIB, copy, fs::copy_options::overwrite_existing);
            void* xls = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(xls, nullptr) << dlerror();
            // ORV2EXCEL's exports linked in take the code page as the library does when it is
            // loaded; the server gets it from them.
            SetAnsiCodePage(AnsiCodePageOfEnvironment());
            ASSERT_EQ(AnsiCodePage(), c.codePage);
            std::vector<std::pair<std::string, HostExports>> libs = {{"xls", Loaded(xls)}, {"excel", excel_}};
            // And the library itself, loaded in this locale, where the server can be registered
            // as the administrator registers it.
            if (RegisterStandInForTheSystem(dir_ + "/etc").empty()) {
                void* excel = dlopen(ORV2_EXCEL_LIB, RTLD_NOW | RTLD_LOCAL);
                ASSERT_NE(excel, nullptr) << dlerror();
                libs.push_back({"excel_loaded", Loaded(excel)});
            }
            for (auto& [label, lib] : libs) {
                SCOPED_TRACE(label);
                const std::string path = dir_ + "/" + label + ".xls";
                ASSERT_EQ(FileCall(lib, "FileNew", path), 0);
                ASSERT_EQ(FileCall(lib, "FileOpen", path), 0);
                WriteAndCopy(lib, c);
                EXPECT_EQ(Reads(lib, c), ExpectedReads(c));
                EXPECT_EQ(lib.Call("FileSave"), 0);
                EXPECT_EQ(lib.Call("FileClose"), 0);
            }
            // Each library reads every save alike; ORV2EXCEL computes the formulas over the
            // sheet they name.
            for (auto& [label, lib] : libs) {
                for (auto& [saver, unused] : libs) {
                    SCOPED_TRACE(label + " reading the save of " + saver);
                    ASSERT_EQ(FileCall(lib, "FileOpen", dir_ + "/" + saver + ".xls"), 0);
                    EXPECT_EQ(Reads(lib, c), ExpectedReads(c));
                    if (label != "xls") EXPECT_EQ(Values(lib), ExpectedValues(c));
                    EXPECT_EQ(lib.Call("FileClose"), 0);
                }
            }
            EXPECT_EQ(messages_.Utf8Texts(), std::vector<std::string>{});
        }();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_EQ(outcome, 0);

    // xlrd reads the letters in the sheet name and the strings of each save, and the
    // results the server saved for its formulas.
    const auto utf8 = [&c](const std::string& bytes) { return WideToUtf8(AnsiToWide(bytes, c.codePage)); };
    for (const char* label : {"xls", "excel"}) {
        SCOPED_TRACE(label);
        const std::string path = dir_ + "/" + label + ".xls";
        const testcommon::XlrdBook book = testcommon::ReadWithXlrd({path})[path];
        ASSERT_TRUE(book.Read) << book.Failure;
        ASSERT_GE(book.SheetNames.size(), 2u);
        EXPECT_EQ(book.SheetNames[1], utf8(c.sheet));
        const testcommon::XlrdCell* string = testcommon::FindCell(book, 1, 0, 0);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(string->Text, utf8(HighBytes()));
        if (std::string(label) == "excel") {
            for (auto [row, col] : {std::pair{1, 0}, std::pair{1, 1}}) {
                const testcommon::XlrdCell* joined = testcommon::FindCell(book, 0, row, col);
                ASSERT_NE(joined, nullptr);
                EXPECT_EQ(joined->Text, utf8(c.text + HighBytes()));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CodePages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) {
                             return "CodePage" + std::to_string(info.param.codePage);
                         });

}  // namespace
}  // namespace xls::testing
