// Every 32-bit field a host passes in, tried with INT_MIN, INT_MAX, -1 and 0 on an open blank
// workbook: the call either does its work or fails with one message, and never computes
// with a number it cannot hold (the sanitizer build stops on that).
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "native/in_process.h"
#include "common/integer_fields.h"
#include "engine/workbook/tabrix.h"
#include "host/exports.h"
#include "host/language.h"
#include "native/native_state.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"

namespace xls {
namespace {

using Record = std::vector<uint8_t>;
using Export = int32_t (*)(void*, int32_t) noexcept;

using namespace testcommon;

// The export of ORV2XLS, as linked into this program.
Export Linked(ExportId id) {
    static const std::map<ExportId, Export> exports = {
#define ORV2_ENTRY_RECORD(n, ordinal, size) {ExportId::n, &::n},
#define ORV2_ENTRY_PLAIN(n, ordinal)
        ORV2_EXPORT_LIST(ORV2_ENTRY_RECORD, ORV2_ENTRY_PLAIN)
#undef ORV2_ENTRY_RECORD
#undef ORV2_ENTRY_PLAIN
    };
    return exports.at(id);
}

void PutInt32(Record& r, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

class IntegerFieldsTest : public InProcessTest {
protected:
    void SetUp() override {
        InProcessTest::SetUp();
        char pattern[] = "/tmp/orv2-integer-fields-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        InProcessTest::TearDown();
        std::filesystem::remove_all(folder_);
    }

    std::string File() const { return folder_ + "/book.xls"; }

    std::string folder_;
};

TEST_F(IntegerFieldsTest, EveryFieldTakesOrRefusesTheEdgesOfItsRange) {
    // A blank workbook, as a file for FileOpen.
    Record file = IntegerFieldRecord(IntegerFieldCases().back(), File());
    ASSERT_EQ(FileNew(file.data(), int32_t(file.size()) - 1), 0);
    for (const Case& c : IntegerFieldCases()) {
        for (const Field& f : c.Fields) {
            for (int32_t value : {INT32_MIN, INT32_MAX, -1, 0}) {
                SCOPED_TRACE(std::string(ExportName(c.Id)) + " offset " + std::to_string(f.Offset) + " value " +
                             std::to_string(value));
                State().Form1 = std::make_unique<TForm1>();  // a blank workbook of three sheets
                messages_.Clear();

                Record r = IntegerFieldRecord(c, File());
                PutInt32(r, f.Offset, value);
                const int32_t result = Linked(c.Id)(r.data(), int32_t(r.size()) - 1);
                ASSERT_TRUE(result == 0 || result == 1) << result;
                // FileNew and FileOpen refuse a record with no name without a message.
                if (!(c.Id == ExportId::FileOpen || c.Id == ExportId::FileNew) || value > 0) {
                    EXPECT_EQ(messages_.Texts().size(), size_t(result)) << (messages_.Texts().empty() ? "" : messages_.Utf8Texts()[0]);
                }
                if (f.What == kPlace) {
                    EXPECT_EQ(result, 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace xls
