// ORV2EXCEL's exports with every 32-bit field a host passes in set to INT_MIN, INT_MAX, -1 and
// 0, driving the stand-in server on an open blank workbook: each call either does its work or
// fails with one message, and never computes with a number it cannot hold (the sanitizer
// build stops on that).
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "automation/records.h"
#include "common/integer_fields.h"
#include "common/message_capture.h"
#include "common/test_common.h"
#include "excel_server/objects.h"
#include "host/exports.h"
#include "platform/automation/com_runtime.h"
#include "platform/codepage.h"

namespace xls::testing {
namespace {

using namespace testcommon;
using Export = int32_t (*)(void*, int32_t) noexcept;

// The export of ORV2EXCEL, as linked into this program.
Export Linked(ExportId id) {
    static const std::map<ExportId, Export> exports = {
#define ORV2_ENTRY_RECORD(n, ordinal, size) {ExportId::n, &::n},
#define ORV2_ENTRY_PLAIN(n, ordinal)
        ORV2_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN) ORV2_EXCEL_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)
#undef ORV2_ENTRY_RECORD
#undef ORV2_ENTRY_PLAIN
    };
    return exports.at(id);
}

int32_t Call(ExportId id, Record& r) { return Linked(id)(r.data(), int32_t(r.size()) - 1); }

TEST(IntegerFields, EveryFieldOfOrv2ExcelTakesOrRefusesTheEdgesOfItsRange) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoRegisterServerModule(u"Excel.Application", excel::kApplicationClsid, ORV2_EXCEL_SERVER), S_OK);
    testcommon::MessageCapture messages;
    const std::string file = FreshDir("automation_integer_fields") + "/book.xls";
    std::vector<Case> cases = IntegerFieldCases();
    cases.push_back({ExportId::ExecMacro, {{2, kValue}}, {{2, 6, "NoSuchMacro"}}});
    const Case fileOpen = IntegerFieldCases().back();
    Record blank = IntegerFieldRecord(fileOpen, file);
    ASSERT_EQ(FileNew(blank.data(), int32_t(blank.size()) - 1), 0);
    for (const Case& c : cases) {
        // A blank workbook for each export, open in the server.
        Record open = IntegerFieldRecord(fileOpen, file);
        ASSERT_EQ(Call(ExportId::FileOpen, open), 0) << ExportName(c.Id);
        for (const Field& f : c.Fields) {
            for (int32_t value : {INT32_MIN, INT32_MAX, -1, 0}) {
                SCOPED_TRACE(std::string(ExportName(c.Id)) + " offset " + std::to_string(f.Offset) + " value " +
                             std::to_string(value));
                messages.Clear();
                Record r = IntegerFieldRecord(c, file);
                for (int i = 0; i < 4; ++i) r[f.Offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
                const int32_t result = Call(c.Id, r);
                ASSERT_TRUE(result == 0 || result == 1) << result;
                // FileOpen refuses an empty name without a message, as ORV2XLS does.
                if (!(c.Id == ExportId::FileOpen || c.Id == ExportId::FileNew) || value > 0) {
                    EXPECT_EQ(messages.Texts().size(), size_t(result))
                        << (messages.Texts().empty() ? "" : messages.Utf8Texts()[0]);
                }
            }
        }
        ::FileClose();
    }
    CoRevokeRegistration(u"Excel.Application");
    CoUninitialize();
}

}  // namespace
}  // namespace xls::testing
