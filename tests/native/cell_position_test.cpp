// The cell a record names, the text a read export hands back, and the code page a
// locale gives the library.
#include <gtest/gtest.h>

#include <vector>

#include "host/ansi_code_page.h"
#include "native/cell_position.h"
#include "host/host_record.h"
#include "platform/exception.h"

namespace xls {
namespace {

// A host's record and the export's view of it, which reads the record where it lies.
struct PositionRecord {
    std::vector<uint8_t> bytes;
    HostRecord record;
    PositionRecord(int32_t sheet, int32_t column, int32_t row)
        : bytes(Bytes(sheet, column, row)), record(bytes.data(), 17, 18) {}
    static std::vector<uint8_t> Bytes(int32_t sheet, int32_t column, int32_t row) {
        std::vector<uint8_t> bytes(18, 0);
        for (int i = 0; i < 4; ++i) {
            bytes[2 + i] = uint8_t(uint32_t(sheet) >> (8 * i));
            bytes[6 + i] = uint8_t(uint32_t(column) >> (8 * i));
            bytes[10 + i] = uint8_t(uint32_t(row) >> (8 * i));
        }
        return bytes;
    }
};

TEST(CellPosition, ColumnsAndRowsOutsideTheSheetAreRefused) {
    CellPosition p = ReadCellPosition(PositionRecord(2, 256, 65536).record);
    EXPECT_EQ(p.Sheet, 2);
    EXPECT_EQ(p.Col, 255);
    EXPECT_EQ(p.Row, 65535);
    p = ReadCellPosition(PositionRecord(1, 1, 1).record);
    EXPECT_EQ(p.Col, 0);
    EXPECT_EQ(p.Row, 0);
    struct Case {
        int32_t column, row;
        const char* message;
    };
    const Case cases[] = {
        {0, 1, "Column 0 is outside the columns 1 to 256"},
        {257, 1, "Column 257 is outside the columns 1 to 256"},
        {INT32_MIN, 1, "Column -2147483648 is outside the columns 1 to 256"},
        {1, 0, "Row 0 is outside the rows 1 to 65536"},
        {1, 65537, "Row 65537 is outside the rows 1 to 65536"},
        {1, -5, "Row -5 is outside the rows 1 to 65536"},
    };
    for (const Case& c : cases) {
        try {
            ReadCellPosition(PositionRecord(1, c.column, c.row).record);
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(HostRecordText, TextOutIsCutToTheArrayAndEndsWithNul) {
    std::vector<uint8_t> host(30, 'x');
    HostRecord r(host.data(), 29, 30);
    r.TextOut(2, 6, 8, "abc");
    EXPECT_EQ(r.Int32(2), 3);
    std::string array;
    for (size_t i = 6; i < 14; ++i) array.push_back(char(r.Byte(i)));
    EXPECT_EQ(array, std::string("abc\0xxxx", 8));  // bytes after the NUL as passed
    r.TextOut(2, 6, 8, "0123456789");
    EXPECT_EQ(r.Int32(2), 7);
    array.clear();
    for (size_t i = 6; i < 14; ++i) array.push_back(char(r.Byte(i)));
    EXPECT_EQ(array, std::string("0123456\0", 8));
    EXPECT_EQ(r.Byte(14), 'x');
}

TEST(AnsiCodePage, TheLocaleChoosesTheCodePage) {
    struct Case {
        const char* locale;
        int codePage;
    };
    const Case cases[] = {
        {"C", 1252},          {"POSIX", 1252},           {"C.UTF-8", 1252},       {"en_US.UTF-8", 1252},
        {"de_DE.CP1252", 1252}, {"hr_HR.UTF-8", 1250},    {"hr_HR", 1250},         {"hr", 1250},
        {"pl_PL.utf8", 1250}, {"cs_CZ.ISO-8859-2", 1250}, {"en_US.CP1250", 1250},  {"en_GB.windows-1250", 1250},
        {"hr_HR.CP1252", 1252}, {"sr_RS.UTF-8@latin", 1250}, {"sr_RS.UTF-8", 1252}, {"fr_FR@euro", 1252},
        {"", 1252},
    };
    for (const Case& c : cases) EXPECT_EQ(AnsiCodePageOfLocale(c.locale), c.codePage) << c.locale;
}

}  // namespace
}  // namespace xls
