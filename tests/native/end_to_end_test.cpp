// A host drives the loaded library through its records alone: it creates a workbook,
// opens it, writes a value of every kind, saves and closes it; xlrd then reads every
// value with its type, and a second open reads every value back through the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/xlrd_cells.h"
#include "native/cells.h"
#include "native/host_calls.h"

namespace xls::hostcalls {
namespace {

using testcommon::FindCell;
using testcommon::ReadWithXlrd;
using testcommon::XlrdBook;
using testcommon::XlrdCell;

namespace fs = std::filesystem;

constexpr int kEnglish = 1;
constexpr int kCroatian = 0;

// The long text of cell A2: longer than the 256-byte record can carry.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 1200; ++i) text.push_back(char('a' + i % 26));
    return text;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.Loaded());
        ASSERT_EQ(lib_.SetLanguage(kEnglish), 0);
        if (!ReadsWorkbooks(lib_)) GTEST_SKIP() << "this build of the engine reads no workbook files";
        path_ = dir_.Path() + "/book.xls";
    }
    void TearDown() override {
        CapturedStderr quiet;  // closing when nothing is open fails with a message
        lib_.Call("FileClose");
    }

    // Every kind of value, each through its own export, on sheet 1.
    void WriteEveryKind() {
        EXPECT_EQ(cells_.WriteString256(1, 1, 1, "Hello"), 0);
        EXPECT_EQ(cells_.WriteString32k(1, 1, 2, LongText()), 0);
        EXPECT_EQ(cells_.WriteFormula32k(1, 1, 3, "=SUM(B1:B3)"), 0);
        EXPECT_EQ(cells_.WriteFormula32k(1, 1, 4, "B1*2"), 0);
        EXPECT_EQ(cells_.WriteInteger(1, 2, 1, 70000), 0);
        EXPECT_EQ(cells_.WriteShortInteger(1, 2, 2, -2), 0);
        EXPECT_EQ(cells_.WriteDouble(1, 2, 3, 3.25), 0);
        EXPECT_EQ(cells_.WriteBoolean(1, 3, 1, 1), 0);
        EXPECT_EQ(cells_.WriteBoolean(1, 3, 2, 0), 0);
        EXPECT_EQ(cells_.WriteBoolean(1, 3, 3, 0x80), 0);
        EXPECT_EQ(cells_.WriteDateTime(1, 4, 1, {2024, 12, 31, 23, 59, 58}), 0);
        EXPECT_EQ(cells_.WriteDate(1, 4, 2, {2000, 2, 29}), 0);
        EXPECT_EQ(cells_.WriteTime(1, 4, 3, {0, 0, 0, 12, 30, 15}), 0);
        EXPECT_EQ(cells_.WriteString256(1, 5, 1, "\xE9\xFC\x80"), 0);  // é ü € in code page 1252
        EXPECT_EQ(cells_.WriteDouble(1, 256, 65536, -1.5e-7), 0);     // the last cell of the sheet
    }

    TempDir dir_;
    std::string path_;
    Library lib_;
    Cells cells_{lib_};
};

TEST_F(EndToEndTest, EveryKindOfValueReachesXlrdAndComesBack) {
    ASSERT_EQ(lib_.FileCall("FileNew", path_), 0);
    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    WriteEveryKind();
    ASSERT_EQ(lib_.Call("FileSave"), 0);
    ASSERT_EQ(lib_.Call("FileClose"), 0);

    XlrdBook book = ReadWithXlrd({path_})[path_];
    ASSERT_TRUE(book.Read);
    EXPECT_EQ(book.DateMode, 0);
    ASSERT_EQ(book.SheetNames, std::vector<std::string>{"Sheet1"});
    struct Expected {
        int row, col;
        char kind;
        double number;
        std::string text;
        std::vector<int> date;
    };
    const Expected expected[] = {
        {0, 0, 's', 0, "Hello", {}},
        {1, 0, 's', 0, LongText(), {}},
        {2, 0, 'n', 0, "", {}},  // formulas keep their cached result, 0
        {3, 0, 'n', 0, "", {}},
        {0, 1, 'n', 70000, "", {}},
        {1, 1, 'n', -2, "", {}},
        {2, 1, 'n', 3.25, "", {}},
        {0, 2, 'b', 1, "", {}},
        {1, 2, 'b', 0, "", {}},
        {2, 2, 'b', 1, "", {}},
        {0, 3, 'd', 45657 + 86398.0 / 86400, "", {2024, 12, 31, 23, 59, 58}},
        {1, 3, 'd', 36585, "", {2000, 2, 29, 0, 0, 0}},
        {2, 3, 'd', (12 * 3600 + 30 * 60 + 15) / 86400.0, "", {0, 0, 0, 12, 30, 15}},
        {0, 4, 's', 0, "\xC3\xA9\xC3\xBC\xE2\x82\xAC", {}},
        {65535, 255, 'n', -1.5e-7, "", {}},
    };
    EXPECT_EQ(book.Cells.size(), std::size(expected));
    for (const Expected& e : expected) {
        const XlrdCell* c = FindCell(book, 0, e.row, e.col);
        ASSERT_NE(c, nullptr) << e.row << "," << e.col;
        EXPECT_EQ(c->Kind, e.kind) << e.row << "," << e.col;
        if (e.kind == 's') { EXPECT_EQ(c->Text, e.text); }
        if (e.kind == 'b') { EXPECT_EQ(c->Boolean, e.number != 0); }
        if (e.kind == 'n' || e.kind == 'd') { EXPECT_DOUBLE_EQ(c->Number, e.number) << e.row << "," << e.col; }
        if (e.kind == 'd') { EXPECT_EQ(c->DateFields, e.date); }
    }

    // The second open reads every value back through the read exports.
    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    std::string text;
    EXPECT_EQ(cells_.ReadString256(1, 1, 1, text), 0);
    EXPECT_EQ(text, "Hello");
    EXPECT_EQ(cells_.ReadString32k(1, 1, 2, text), 0);
    EXPECT_EQ(text, LongText());
    EXPECT_EQ(cells_.ReadString256(1, 1, 2, text), 0);
    EXPECT_EQ(text, LongText().substr(0, 255));
    EXPECT_EQ(cells_.ReadFormula32k(1, 1, 3, text), 0);
    EXPECT_EQ(text, "SUM(B1:B3)");
    EXPECT_EQ(cells_.ReadFormula32k(1, 1, 4, text), 0);
    EXPECT_EQ(text, "B1*2");
    int32_t integer = 0;
    EXPECT_EQ(cells_.ReadInteger(1, 2, 1, integer), 0);
    EXPECT_EQ(integer, 70000);
    int16_t shortInteger = 0;
    EXPECT_EQ(cells_.ReadShortInteger(1, 2, 2, shortInteger), 0);
    EXPECT_EQ(shortInteger, -2);
    double number = 0;
    EXPECT_EQ(cells_.ReadDouble(1, 2, 3, number), 0);
    EXPECT_EQ(number, 3.25);
    EXPECT_EQ(cells_.ReadDouble(1, 256, 65536, number), 0);
    EXPECT_EQ(number, -1.5e-7);
    uint8_t boolean = 9;
    EXPECT_EQ(cells_.ReadBoolean(1, 3, 1, boolean), 0);
    EXPECT_EQ(boolean, 1);
    EXPECT_EQ(cells_.ReadBoolean(1, 3, 2, boolean), 0);
    EXPECT_EQ(boolean, 0);
    EXPECT_EQ(cells_.ReadBoolean(1, 3, 3, boolean), 0);
    EXPECT_EQ(boolean, 1);
    DateTimeFields when;
    EXPECT_EQ(cells_.ReadDateTime(1, 4, 1, when), 0);
    EXPECT_EQ(when, (DateTimeFields{2024, 12, 31, 23, 59, 58}));
    when = {};
    EXPECT_EQ(cells_.ReadDate(1, 4, 2, when), 0);
    EXPECT_EQ(when, (DateTimeFields{2000, 2, 29}));
    when = {};
    EXPECT_EQ(cells_.ReadTime(1, 4, 3, when), 0);
    EXPECT_EQ(when, (DateTimeFields{0, 0, 0, 12, 30, 15}));
    EXPECT_EQ(cells_.ReadString256(1, 5, 1, text), 0);
    EXPECT_EQ(text, "\xE9\xFC\x80");
    EXPECT_EQ(cells_.ReadString256(1, 3, 1, text), 0);
    EXPECT_EQ(text, "TRUE");
    EXPECT_EQ(lib_.Call("FileClose"), 0);
}

// Letters of code page 1250 written by a host whose locale is Croatian: xlrd reads the
// letters, and each library reads them back in its own code page.
TEST_F(EndToEndTest, TextInCodePage1250ComesBackInEachLibrarysCodePage) {
    std::unique_ptr<Library> croatian;
    {
        testcommon::LocaleEnvironment env("hr_HR.UTF-8");
        croatian = std::make_unique<Library>(LoadableCopyOfLibrary(dir_, "libORV2XLS_hr.so"));
    }
    ASSERT_TRUE(croatian->Loaded());
    Cells hr(*croatian);
    const std::string letters = "\x8A\xE8\x9A\x9E\xF0 \x80";  // Š č š ž đ €
    ASSERT_EQ(croatian->FileCall("FileNew", path_), 0);
    ASSERT_EQ(croatian->FileCall("FileOpen", path_), 0);
    ASSERT_EQ(hr.WriteString256(1, 1, 1, letters), 0);
    ASSERT_EQ(hr.WriteString32k(1, 1, 2, letters), 0);
    ASSERT_EQ(croatian->Call("FileSave"), 0);
    ASSERT_EQ(croatian->Call("FileClose"), 0);

    XlrdBook book = ReadWithXlrd({path_})[path_];
    ASSERT_TRUE(book.Read);
    const std::string utf8 = "\xC5\xA0\xC4\x8D\xC5\xA1\xC5\xBE\xC4\x91 \xE2\x82\xAC";
    ASSERT_NE(FindCell(book, 0, 0, 0), nullptr);
    EXPECT_EQ(FindCell(book, 0, 0, 0)->Text, utf8);
    ASSERT_NE(FindCell(book, 0, 1, 0), nullptr);
    EXPECT_EQ(FindCell(book, 0, 1, 0)->Text, utf8);

    ASSERT_EQ(croatian->FileCall("FileOpen", path_), 0);
    std::string text;
    EXPECT_EQ(hr.ReadString256(1, 1, 1, text), 0);
    EXPECT_EQ(text, letters);
    EXPECT_EQ(hr.ReadString32k(1, 1, 2, text), 0);
    EXPECT_EQ(text, letters);
    EXPECT_EQ(croatian->Call("FileClose"), 0);
    // Code page 1252 has Š, š, ž and €, but no č or đ.
    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    EXPECT_EQ(cells_.ReadString256(1, 1, 1, text), 0);
    EXPECT_EQ(text, "\x8A?\x9A\x9E? \x80");
}

TEST_F(EndToEndTest, A1904WorkbookKeepsItsDatesRight) {
    ASSERT_EQ(lib_.FileCall("FileNew", path_), 0);
    ASSERT_EQ(testcommon::RunPython({ORV2_ROOT "/tests/native/set_date1904.py", path_}), "1904\n");
    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    EXPECT_EQ(cells_.WriteDate(1, 1, 1, {2000, 2, 29}), 0);
    EXPECT_EQ(cells_.WriteDateTime(1, 1, 2, {1904, 1, 2, 6, 0, 0}), 0);
    ASSERT_EQ(lib_.Call("FileSave"), 0);
    ASSERT_EQ(lib_.Call("FileClose"), 0);

    XlrdBook book = ReadWithXlrd({path_})[path_];
    ASSERT_TRUE(book.Read);
    EXPECT_EQ(book.DateMode, 1);
    ASSERT_NE(FindCell(book, 0, 0, 0), nullptr);
    EXPECT_EQ(FindCell(book, 0, 0, 0)->Number, 36585 - 1462);
    EXPECT_EQ(FindCell(book, 0, 0, 0)->DateFields, (std::vector<int>{2000, 2, 29, 0, 0, 0}));
    ASSERT_NE(FindCell(book, 0, 1, 0), nullptr);
    EXPECT_EQ(FindCell(book, 0, 1, 0)->DateFields, (std::vector<int>{1904, 1, 2, 6, 0, 0}));

    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    DateTimeFields when;
    EXPECT_EQ(cells_.ReadDate(1, 1, 1, when), 0);
    EXPECT_EQ(when, (DateTimeFields{2000, 2, 29}));
    EXPECT_EQ(cells_.ReadDateTime(1, 1, 2, when), 0);
    EXPECT_EQ(when, (DateTimeFields{1904, 1, 2, 6, 0, 0}));
}

// The message boxes the default sink wrote: "Error: <text>" lines.
std::string Shown(CapturedStderr& err) { return err.Text(); }

TEST_F(EndToEndTest, RefusalsShowTheExportsTextWriteNothingAndLeaveTheRecord) {
    ASSERT_EQ(lib_.FileCall("FileNew", path_), 0);
    ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);
    ASSERT_EQ(cells_.WriteDouble(1, 1, 1, 7), 0);
    struct Case {
        std::function<int32_t()> call;
        std::string message;
    };
    const std::string w = "Error: Error during writing data in .XLS file. <CellWriteDouble>\r\n\r\n";
    const std::string r = "Error: Error during reading data from .XLS file. <";
    const Case cases[] = {
        {[&] { return cells_.WriteDouble(2, 1, 1, 1); }, w + "List index out of bounds (1)\n"},
        {[&] { return cells_.WriteDouble(0, 1, 1, 1); }, w + "List index out of bounds (-1)\n"},
        {[&] { return cells_.WriteDouble(1, 257, 1, 1); }, w + "Column 257 is outside the columns 1 to 256\n"},
        {[&] { return cells_.WriteDouble(1, 1, 65537, 1); }, w + "Row 65537 is outside the rows 1 to 65536\n"},
        {[&] { return cells_.WriteDouble(1, 1, 1, std::numeric_limits<double>::quiet_NaN()); },
         w + "Value nan is not a finite number\n"},
        {[&] { return cells_.WriteDouble(1, 1, 1, std::numeric_limits<double>::infinity()); },
         w + "Value inf is not a finite number\n"},
        {[&] { return cells_.WriteDate(1, 1, 1, {2001, 2, 29}); },
         "Error: Error during writing data in .XLS file. <CellWriteDate>\r\n\r\n''2001/2/29 0:0:0.0'' is not a valid "
         "date and time\n"},
        {[&] { return cells_.WriteFormula32k(1, 1, 1, "==A1"); },
         "Error: Error during writing data in .XLS file. <CellWriteFormula32k>\r\n\r\nA formula can not start with "
         "\"=\"\n"},
        {[&] { return cells_.ReadUntouched("CellReadString256", 274, 1, 0, 1); },
         r + "CellReadString256>\r\n\r\nColumn 0 is outside the columns 1 to 256\n"},
        {[&] { return cells_.ReadUntouched("CellReadBoolean", 15, 1, 1, 1); },
         r + "CellReadBoolean>\r\n\r\nCell is missing/is of wrong type\n"},
        {[&] { return cells_.ReadUntouched("CellReadInteger", 18, 1, 2, 2); },
         r + "CellReadInteger>\r\n\r\nCell is missing/is of wrong type\n"},
        {[&] { return cells_.ReadUntouched("CellReadFormula32k", 32785, 1, 1, 1); },
         r + "CellReadFormula32k>\r\n\r\nCell is missing/is of wrong type\n"},
    };
    for (const Case& c : cases) {
        CapturedStderr err;
        EXPECT_EQ(c.call(), 1) << c.message;
        EXPECT_EQ(Shown(err), c.message);
    }
    double number = 0;
    EXPECT_EQ(cells_.ReadDouble(1, 1, 1, number), 0);
    EXPECT_EQ(number, 7);  // nothing was written over it
    EXPECT_EQ(cells_.WriteDouble(1, 3, 3, 1e300), 0);
    {
        CapturedStderr err;
        EXPECT_EQ(cells_.ReadUntouched("CellReadDate", 18, 1, 3, 3), 1);
        EXPECT_EQ(Shown(err), r + "CellReadDate>\r\n\r\nCell value 1e+300 is not a date and time between the years 1 "
                                  "and 9999\n");
    }
    {
        CapturedStderr err;
        EXPECT_EQ(cells_.ReadUntouched("CellReadInteger", 18, 1, 3, 3), 1);
        EXPECT_EQ(Shown(err), r + "CellReadInteger>\r\n\r\nCell value is out of the integer range\n");
    }
}

// Opening a file that is missing, damaged or encrypted fails with the reader's message
// after the export's text in the selected language, and leaves no workbook open.
TEST_F(EndToEndTest, FailedOpensLeaveNoWorkbook) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::string damaged = dir_.Path() + "/damaged.xls";
    {
        ASSERT_EQ(lib_.FileCall("FileNew", damaged), 0);
        const std::string bytes = testcommon::ReadFileText(damaged).substr(0, 1200);
        FILE* f = fopen(damaged.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    const std::string encrypted = testcommon::CorpusFile("sheetjs/password_2002_40_972000.xls");
    struct Case {
        std::string file;
        int language;
        std::string reason;  // the reader's message, or empty for any
    };
    const Case cases[] = {
        {dir_.Path() + "/missing.xls", kEnglish, ""},
        {damaged, kEnglish, ""},
        {encrypted, kEnglish, "File is encrypted. Password required."},
        {encrypted, kCroatian, "File is encrypted. Password required."},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lib_.FileCall("FileNew", path_), 0);
        ASSERT_EQ(lib_.FileCall("FileOpen", path_), 0);  // an open workbook is closed first
        lib_.SetLanguage(c.language);
        std::string shown;
        {
            CapturedStderr err;
            EXPECT_EQ(lib_.FileCall("FileOpen", c.file), 1) << c.file;
            shown = Shown(err);
        }
        std::string head = c.language == kEnglish
                               ? "Error: File open error with this file: <" + c.file + ">.\r\n\r\n"
                               : "Error: Do\xC5\xA1lo je do pogre\xC5\xA1ke prilikom otvaranja <" + c.file +
                                     "> datoteke.\r\n\r\n";
        EXPECT_EQ(shown.rfind(head, 0), 0u) << shown;
        EXPECT_GT(shown.size(), head.size() + 1) << "no reason given";
        // The reader names the record it stopped at, then the reason.
        if (!c.reason.empty()) {
            EXPECT_TRUE(shown.size() > c.reason.size() && shown.substr(shown.size() - c.reason.size() - 1) == c.reason + "\n")
                << shown;
        }
        CapturedStderr err;
        EXPECT_EQ(cells_.ReadUntouched("CellReadDouble", 22, 1, 1, 1), 1);
        EXPECT_EQ(lib_.Call("FileSave"), 1);
        std::string after = Shown(err);
        EXPECT_NE(after.find("No workbook is open."), std::string::npos) << after;
        lib_.SetLanguage(kEnglish);
    }
}

}  // namespace
}  // namespace xls::hostcalls
