#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/host_record.h"
#include "host/in_place_record.h"
#include "platform/exception.h"

namespace xls {
namespace {

// Both records keep the same field check and text rules; each hands its results to the
// host its own way.
void Finish(HostRecord& r, std::vector<uint8_t>& host) { r.WriteBack(host.data()); }
void Finish(InPlaceRecord& r, std::vector<uint8_t>&) { r.Commit(); }

template <class Record>
class RecordRules : public ::testing::Test {};
using Records = ::testing::Types<HostRecord, InPlaceRecord>;
TYPED_TEST_SUITE(RecordRules, Records);

TYPED_TEST(RecordRules, TextInStopsAtTheFirstNulTheCountAndWhatWasPassed) {
    struct Case {
        std::string array;
        int32_t count;
        int32_t sizeMinus1;
        std::string text;
    };
    const Case cases[] = {
        {std::string("abc\0def", 7), 7, 13, "abc"}, {"abcdefgh", 3, 13, "abc"}, {"abcdefgh", 8, 13, "abcdefgh"},
        {"abcdefgh", 100, 13, "abcdefgh"},  // no NUL: the whole array, the count never lengthens it
        {"abc", 0, 13, ""}, {"abc", -5, 13, ""}, {"", 5, 13, ""}, {"abcdefgh", INT32_MIN, 13, ""},
        {"abcdefgh", 9, 8, "abc"},  // the host passes only "abc" of the array
        {"abcdefgh", 9, 5, ""},     // nor any of it
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> host(14, 0);
        for (int i = 0; i < 4; ++i) host[2 + i] = uint8_t(uint32_t(c.count) >> (8 * i));
        std::copy(c.array.begin(), c.array.end(), host.begin() + 6);
        TypeParam r(host.data(), c.sizeMinus1, 14);
        EXPECT_EQ(r.TextIn(2, 6, 8), c.text) << c.count << " " << c.sizeMinus1;
    }
}

TYPED_TEST(RecordRules, TextOutIsCutToTheArrayWithItsNulAndCount) {
    struct Case {
        std::string text;
        std::string out;  // the array's bytes after the call
    };
    const Case cases[] = {
        {"abc", std::string("abc\0xxxx", 8)},
        {"abcdefghij", std::string("abcdefg\0", 8)},
        {"", std::string("\0xxxxxxx", 8)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> host(16, 'x');
        TypeParam r(host.data(), 13, 14);
        r.TextOut(2, 6, 8, c.text);
        Finish(r, host);
        EXPECT_EQ(r.Int32(2), int32_t(std::min<size_t>(c.text.size(), 7))) << c.text;
        EXPECT_EQ(std::string(host.begin() + 6, host.begin() + 14), c.out) << c.text;
        EXPECT_EQ(host[14], 'x');
    }
}

TYPED_TEST(RecordRules, AFieldOutsideTheLayoutIsRefusedWithTheSameMessage) {
    std::vector<uint8_t> host(32, 0);
    TypeParam r(host.data(), 31, 16);
    const std::string message = "Record field at offset 14 lies outside the 16-byte record";
    try {
        r.Int32(14);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    try {
        r.TextOut(2, 14, 8, "abc");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    EXPECT_THROW(r.TextIn(2, 10, 7), Exception);
    EXPECT_THROW(r.SetByte(16, 0), Exception);
    EXPECT_THROW(r.TextOut(2, 6, 0, "abc"), Exception);  // no room for the NUL
    Finish(r, host);
    EXPECT_EQ(host, std::vector<uint8_t>(32, 0));  // nothing was written
}

}  // namespace
}  // namespace xls
