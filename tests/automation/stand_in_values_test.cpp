// Values through ORV2EXCEL and the stand-in server where the server has no value to give
// or counts days as the spreadsheet application does: a formula it cannot compute, and
// dates before 1900-03-01.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "automation/linked_exports.h"
#include "automation/records.h"
#include "common/test_common.h"
#include "common/xlrd_cells.h"
#include "host/exports.h"
#include "platform/automation/com_runtime.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "excel_server/objects.h"

namespace xls::testing {
namespace {

class StandInValues : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", excel::kApplicationClsid, ORV2_EXCEL_SERVER), S_OK);
        previous_ = SetMessageSink([this](const std::u16string&, const std::u16string& text) {
            shown_.push_back(WideToUtf8(text));
        });
        Record english = RecordBuilder(6).I32(2, 1).Done();
        ASSERT_EQ(excel_.Call("LanguageSet", english), 0);
        path_ = testcommon::FreshDir("automation_stand_in_values") + "/book.xls";
        ASSERT_EQ(FileCall("FileNew"), 0);
        ASSERT_EQ(FileCall("FileOpen"), 0);
    }
    void TearDown() override {
        excel_.Call("FileClose");
        SetMessageSink(previous_);
        CoRevokeRegistration(u"Excel.Application");
        CoUninitialize();
    }
    int32_t FileCall(const char* name) {
        Record r = RecordBuilder(262).Text(2, 6, path_).Done();
        return excel_.Call(name, r);
    }
    void Reopen() {
        ASSERT_EQ(excel_.Call("FileSave"), 0);
        ASSERT_EQ(excel_.Call("FileClose"), 0);
        ASSERT_EQ(FileCall("FileOpen"), 0);
    }

    HostExports excel_{LinkedExport};
    MessageSink previous_;
    std::vector<std::string> shown_;
    std::string path_;
};

// A formula typed through the host that the server cannot compute: its read fails naming
// the function, before and after the save, and the saved cell holds no number, as xlrd
// reads it.
TEST_F(StandInValues, AnUncomputableFormulaFailsItsReadNamingTheFunctionAndXlrdReadsNoNumber) {
    Record typed = CellRecord(274, 1, 1, 1).Text(14, 18, "=GETPIVOTDATA(\"Sales\",B1)").Done();
    ASSERT_EQ(excel_.Call("CellWriteString256", typed), 0);
    Record read = CellRecord(22, 1, 1, 1).Done();
    EXPECT_EQ(excel_.Call("CellReadDouble", read), 1);
    EXPECT_EQ(shown_, (std::vector<std::string>{"Error during reading data from .XLS file. <CellReadDouble>\r\n\r\n"
                                                "Unknown function GETPIVOTDATA"}));
    shown_.clear();
    Reopen();
    EXPECT_EQ(excel_.Call("CellReadDouble", read), 1);
    EXPECT_EQ(shown_, (std::vector<std::string>{"Error during reading data from .XLS file. <CellReadDouble>\r\n\r\n"
                                                "Could not convert variant of type (Dispatch) into type (Double)"}));
    ASSERT_EQ(excel_.Call("FileClose"), 0);
    const testcommon::XlrdBook book = testcommon::ReadWithXlrd({path_})[path_];
    const testcommon::XlrdCell* a1 = testcommon::FindCell(book, 0, 0, 0);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(testcommon::XlrdValueText(*a1), "e 42");
}

// Dates written and read through the host around 1900-03-01: saved as the application
// counts days (1900-01-01 is serial 1), as xlrd reads the serials, and read back as written.
TEST_F(StandInValues, DatesBefore1900MarchGoInAndComeBackAsXlrdReadsThem) {
    struct Day {
        uint16_t year;
        uint8_t month, day;
        double serial;
    };
    const Day days[] = {{1900, 1, 1, 1},  {1900, 1, 2, 2},  {1900, 2, 28, 59},
                        {1900, 3, 1, 61}, {1900, 3, 2, 62}, {2004, 2, 29, 38046}};
    int32_t row = 0;
    for (const Day& d : days) {
        Record write = CellRecord(18, 1, 1, ++row).Byte(14, d.day).Byte(15, d.month).Word(16, d.year).Done();
        ASSERT_EQ(excel_.Call("CellWriteDate", write), 0);
    }
    Reopen();
    row = 0;
    for (const Day& d : days) {
        Record read = CellRecord(18, 1, 1, ++row).Done();
        ASSERT_EQ(excel_.Call("CellReadDate", read), 0);
        EXPECT_EQ(read[14], d.day) << row;
        EXPECT_EQ(read[15], d.month) << row;
        EXPECT_EQ(read[16] | read[17] << 8, d.year) << row;
    }
    ASSERT_EQ(excel_.Call("FileClose"), 0);
    const testcommon::XlrdBook book = testcommon::ReadWithXlrd({path_})[path_];
    row = 0;
    for (const Day& d : days) {
        const testcommon::XlrdCell* cell = testcommon::FindCell(book, 0, row++, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Kind, 'd') << row;
        EXPECT_EQ(cell->Number, d.serial) << row;
    }
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace xls::testing
