// One calendar for both libraries: each date written through ORV2XLS and through ORV2EXCEL
// (with the stand-in server) is saved as the same serial of the spreadsheet application's
// date system, reads back as the same date through both libraries, and reads in xlrd and
// Gnumeric as the application shows it, in a 1900 and a 1904 workbook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/stand_in.h"
#include "common/xlrd_cells.h"

namespace xls::testing {
namespace {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const Fields&) const = default;
};

std::string Text(const Fields& f) {
    return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) + " " +
           std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" + std::to_string(f.second);
}

// The call a value is written with: CellWriteDate takes the date of the fields,
// CellWriteTime their time, CellWriteDateTime both.
enum Call { kDate, kDateTime, kTime };

// A value written and what every reader makes of it.
struct Case {
    Fields written;
    Call call;
    double overwrite;     // where not 0, CellWriteDouble puts this number over the date
    double serial;        // what the file holds
    Fields back;          // what both libraries read back
    const char* xlrd;     // the cell as xlrd reads it (kind, number, its date fields)
    const char* gnumeric; // and as Gnumeric shows it
};

// The 1900 system counts its 1900-02-29: dates before 1900-03-01 are one below their days
// from 1899-12-30, 1899-12-31 is "1900-01-00", serial 0, a time of day alone, and 60, the
// leap day, reads as 1900-02-28, the day of its automation date. Before 1899-12-30 serials
// count straight back. xlrd gives no date for a serial from 1 to 60, which it takes as
// ambiguous, nor for a negative one.
const Case k1900[] = {
    {{1899, 12, 29, 6}, kDateTime, 0, -1.75, {1899, 12, 29, 6}, "d -1.75", "1899/12/29 06:00:00"},
    // Serial 0 is a time of day alone too, midnight: it has the time format as 12:00 has.
    {{1899, 12, 30}, kDate, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{1899, 12, 30}, kDateTime, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{}, kTime, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{0, 0, 0, 12}, kTime, 0, 0.5, {1899, 12, 30, 12}, "d 0.5 0 0 0 12 0 0", "12:00:00"},
    {{1899, 12, 30, 6}, kDateTime, 0, 0.25, {1899, 12, 30, 6}, "d 0.25 0 0 0 6 0 0", "06:00:00"},
    {{1899, 12, 31}, kDate, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{1899, 12, 31, 18}, kDateTime, 0, 0.75, {1899, 12, 30, 18}, "d 0.75 0 0 0 18 0 0", "18:00:00"},
    {{1900, 1, 1}, kDate, 0, 1, {1900, 1, 1}, "d 1", "1900/01/01"},
    {{1900, 1, 2}, kDate, 0, 2, {1900, 1, 2}, "d 2", "1900/01/02"},
    {{1900, 2, 28}, kDate, 0, 59, {1900, 2, 28}, "d 59", "1900/02/28"},
    {{1900, 2, 28, 12}, kDateTime, 0, 59.5, {1900, 2, 28, 12}, "d 59.5", "1900/02/28 12:00:00"},
    {{1900, 3, 1}, kDate, 60.5, 60.5, {1900, 2, 28, 12}, "d 60.5", "60.5"},
    {{1900, 3, 1}, kDate, 0, 61, {1900, 3, 1}, "d 61 1900 3 1 0 0 0", "1900/03/01"},
    {{1900, 3, 2}, kDate, 0, 62, {1900, 3, 2}, "d 62 1900 3 2 0 0 0", "1900/03/02"},
    {{2004, 2, 29, 13, 45, 30}, kDateTime, 0, 38046 + 49530.0 / 86400, {2004, 2, 29, 13, 45, 30},
     "d 38046.573263888888 2004 2 29 13 45 30", "2004/02/29 13:45:30"},
};

// The 1904 system counts from 1904-01-01, serial 0, which is a time of day alone as in the
// 1900 system; before it serials count straight back.
const Case k1904[] = {
    {{1899, 12, 29, 6}, kDateTime, 0, -1462.75, {1899, 12, 29, 6}, "d -1462.75", "1899/12/29 06:00:00"},
    {{1899, 12, 30, 6}, kDateTime, 0, 0.25, {1899, 12, 30, 6}, "d 0.25 0 0 0 6 0 0", "06:00:00"},
    {{1900, 1, 1}, kDate, 0, -1460, {1900, 1, 1}, "d -1460", "1900/01/01"},
    {{1903, 12, 31, 6}, kDateTime, 0, -0.75, {1903, 12, 31, 6}, "d -0.75", "1903/12/31 06:00:00"},
    {{1904, 1, 1}, kDate, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{1904, 1, 1, 12}, kDateTime, 0, 0.5, {1899, 12, 30, 12}, "d 0.5 0 0 0 12 0 0", "12:00:00"},
    {{}, kTime, 0, 0, {1899, 12, 30}, "d 0 0 0 0 0 0 0", "00:00:00"},
    {{1904, 1, 2}, kDate, 0, 1, {1904, 1, 2}, "d 1 1904 1 2 0 0 0", "1904/01/02"},
    {{2000, 2, 29, 6}, kDateTime, 0, 35123.25, {2000, 2, 29, 6}, "d 35123.25 2000 2 29 6 0 0", "2000/02/29 06:00:00"},
};

class OneCalendar : public StandIn {
protected:
    // Each case into row 1, 2, ... of column A of a new workbook, through the library.
    void Write(const HostExports& lib, const std::string& path, bool date1904, const std::vector<Case>& cases) {
        ASSERT_EQ(FileCall(lib, "FileNew", path), 0);
        if (date1904) {
            ASSERT_EQ(testcommon::RunPython({ORV2_ROOT "/tests/native/set_date1904.py", path}), "1904\n");
        }
        ASSERT_EQ(FileCall(lib, "FileOpen", path), 0);
        int32_t row = 0;
        for (const Case& c : cases) {
            const Fields& f = c.written;
            ++row;
            Record r = c.call == kDateTime
                           ? CellRecord(22, 1, 1, row).Byte(14, uint8_t(f.day)).Byte(15, uint8_t(f.month))
                                 .Word(16, uint16_t(f.year)).Byte(19, uint8_t(f.second))
                                 .Byte(20, uint8_t(f.minute)).Byte(21, uint8_t(f.hour)).Done()
                       : c.call == kDate
                           ? CellRecord(18, 1, 1, row).Byte(14, uint8_t(f.day)).Byte(15, uint8_t(f.month))
                                 .Word(16, uint16_t(f.year)).Done()
                           : CellRecord(18, 1, 1, row).Byte(15, uint8_t(f.second)).Byte(16, uint8_t(f.minute))
                                 .Byte(17, uint8_t(f.hour)).Done();
            const char* call = c.call == kDateTime ? "CellWriteDateTime" : c.call == kDate ? "CellWriteDate" : "CellWriteTime";
            EXPECT_EQ(lib.Call(call, r), 0) << Text(f);
            if (c.overwrite != 0) {
                Record number = CellRecord(22, 1, 1, row).F64(14, c.overwrite).Done();
                EXPECT_EQ(lib.Call("CellWriteDouble", number), 0);
            }
        }
        EXPECT_EQ(lib.Call("FileSave"), 0);
        EXPECT_EQ(lib.Call("FileClose"), 0);
    }

    // What CellReadDateTime, CellReadDate and CellReadTime give for each row, as one date
    // and time each: the date of CellReadDate with the time of CellReadTime, which must be
    // the fields of CellReadDateTime.
    std::vector<Fields> Read(const HostExports& lib, const std::string& path, size_t rows) {
        std::vector<Fields> got;
        EXPECT_EQ(FileCall(lib, "FileOpen", path), 0);
        for (int32_t row = 1; row <= int32_t(rows); ++row) {
            Record both = CellRecord(22, 1, 1, row).Done();
            Record date = CellRecord(18, 1, 1, row).Done();
            Record time = CellRecord(18, 1, 1, row).Done();
            EXPECT_EQ(lib.Call("CellReadDateTime", both), 0);
            EXPECT_EQ(lib.Call("CellReadDate", date), 0);
            EXPECT_EQ(lib.Call("CellReadTime", time), 0);
            Fields f{date[16] | date[17] << 8, date[15], date[14], time[17], time[16], time[15]};
            EXPECT_EQ((Fields{both[16] | both[17] << 8, both[15], both[14], both[21], both[20], both[19]}), f);
            got.push_back(f);
        }
        EXPECT_EQ(lib.Call("FileClose"), 0);
        return got;
    }

    // Every case written through each library, read through both, by xlrd and by Gnumeric.
    void Check(bool date1904, const std::vector<Case>& cases) {
        for (auto [writer, wlib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
            SCOPED_TRACE(std::string("written through ") + writer);
            const std::string path = dir_ + "/" + writer + (date1904 ? "1904" : "1900") + ".xls";
            Write(*wlib, path, date1904, cases);
            for (auto [reader, rlib] : {std::pair{"xls", &native_}, std::pair{"excel", &excel_}}) {
                SCOPED_TRACE(std::string("read through ") + reader);
                const std::vector<Fields> got = Read(*rlib, path, cases.size());
                for (size_t i = 0; i < cases.size() && i < got.size(); ++i)
                    EXPECT_EQ(Text(got[i]), Text(cases[i].back)) << "written " << Text(cases[i].written);
            }
            const testcommon::XlrdBook book = testcommon::ReadWithXlrd({path})[path];
            ASSERT_TRUE(book.Read) << book.Failure;
            EXPECT_EQ(book.DateMode, date1904 ? 1 : 0);
            for (size_t i = 0; i < cases.size(); ++i) {
                SCOPED_TRACE("written " + Text(cases[i].written));
                const testcommon::XlrdCell* cell = testcommon::FindCell(book, 0, int(i), 0);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->Number, cases[i].serial);
                EXPECT_EQ(testcommon::XlrdValueText(*cell), cases[i].xlrd);
            }
            if (testcommon::HasProgram("ssconvert")) {
                const std::string csv = path + ".csv";
                int status = -1;
                testcommon::RunOracle({"ssconvert", path, csv}, &status, testcommon::Stderr::Dropped);
                ASSERT_EQ(status, 0);
                std::string expected;
                for (const Case& c : cases) expected += std::string(c.gnumeric) + "\n";
                EXPECT_EQ(testcommon::RunPython(
                              {"-c", "import csv,sys\nfor r in csv.reader(open(sys.argv[1])):print(r[0])", csv}),
                          expected);
            }
        }
        EXPECT_EQ(messages_.Utf8Texts(), std::vector<std::string>{});
    }

};

TEST_F(OneCalendar, DatesOfThe1900SystemAreTheSameThroughBothLibrariesXlrdAndGnumeric) {
    Check(false, {std::begin(k1900), std::end(k1900)});
}

TEST_F(OneCalendar, DatesOfThe1904SystemAreTheSameThroughBothLibrariesXlrdAndGnumeric) {
    Check(true, {std::begin(k1904), std::end(k1904)});
}

// A number without a date format is no date to the server: the date reads of ORV2EXCEL
// take it as an automation date (days from 1899-12-30 in either date system), where ORV2XLS
// reads it in the workbook's date system. From 1900-03-01 on in the 1900 system they agree.
TEST_F(OneCalendar, ANumberWithoutADateFormatReadsAsAnAutomationDateThroughOrv2excel) {
    const struct {
        double number;
        Fields xls, excel;
    } numbers[] = {
        {30.25, {1900, 1, 30, 6}, {1900, 1, 29, 6}},
        {-0.75, {1899, 12, 30, 6}, {1899, 12, 30, 18}},
        {38046.5, {2004, 2, 29, 12}, {2004, 2, 29, 12}},
    };
    const std::string path = dir_ + "/numbers.xls";
    ASSERT_EQ(FileCall(native_, "FileNew", path), 0);
    ASSERT_EQ(FileCall(native_, "FileOpen", path), 0);
    int32_t row = 0;
    for (const auto& n : numbers) {
        Record r = CellRecord(22, 1, 1, ++row).F64(14, n.number).Done();
        ASSERT_EQ(native_.Call("CellWriteDouble", r), 0);
    }
    ASSERT_EQ(native_.Call("FileSave"), 0);
    ASSERT_EQ(native_.Call("FileClose"), 0);
    const std::vector<Fields> xls = Read(native_, path, std::size(numbers));
    const std::vector<Fields> excel = Read(excel_, path, std::size(numbers));
    ASSERT_EQ(xls.size(), std::size(numbers));
    ASSERT_EQ(excel.size(), std::size(numbers));
    for (size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_EQ(Text(xls[i]), Text(numbers[i].xls)) << numbers[i].number;
        EXPECT_EQ(Text(excel[i]), Text(numbers[i].excel)) << numbers[i].number;
    }
    EXPECT_EQ(messages_.Utf8Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace xls::testing
