#include <gtest/gtest.h>

#include <cstdint>

#include "engine/model/large_array.h"
#include "platform/large_blocks.h"

namespace xls {
namespace {

// assign gives count copies of the value whatever the storage held: zeros in a fresh large
// block (which the system hands out zeroed) as much as in storage that held other values.
TEST(LargeArray, AssignGivesItsValueInFreshAndReusedStorage) {
    struct Pair {
        uint32_t A = 0;
        uint32_t B = 0;
    };
    for (const size_t count : {size_t(10), size_t(40000), size_t(1) << 18, size_t(300000)}) {
        TLargeArray<Pair> a;
        a.assign(count, Pair{});
        ASSERT_EQ(a.size(), count);
        for (size_t i = 0; i < count; i += 997) EXPECT_EQ(a[i].A | a[i].B, 0u) << count << " " << i;
        EXPECT_EQ(a[count - 1].A | a[count - 1].B, 0u) << count;
        for (Pair& p : a) p = {7, 9};
        a.assign(count, Pair{});  // the same storage, which now holds sevens and nines
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(a[i].A | a[i].B, 0u) << count << " " << i;
        a.assign(count, Pair{1, 2});
        EXPECT_EQ(a[count / 2].A, 1u);
        EXPECT_EQ(a[count / 2].B, 2u);
    }
    EXPECT_FALSE(TMemoryBlock(4096).Zeroed());  // heap bytes are whatever they were
}

}  // namespace
}  // namespace xls
