// Embedded charts whose BEGIN and END records do not nest (records moved inside a chart, a
// BOUNDSHEET swapped with a chart's END; tests/fixtures/charts/make_chart_mutants.py): the
// workbook opens, saves and opens again, and the chart's records are written back as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_common.h"
#include "engine/biff/stream.h"
#include "engine/workbook/tabrix.h"
#include "common/record_builder.h"

namespace xls {
namespace {

using namespace testcommon;

// The records of the first chart substream in the stream (BOF of type 0x20 to its EOF).
std::vector<Rec> FirstChart(const std::vector<Rec>& records) {
    std::vector<Rec> chart;
    int depth = 0;
    for (const Rec& r : records) {
        const bool bof = r.id == 0x0809;
        if (depth == 0 && !(bof && r.data.size() >= 4 && r.data[2] == 0x20 && r.data[3] == 0)) continue;
        chart.push_back(r);
        if (bof) ++depth;
        if (r.id == 0x000A && --depth == 0) break;
    }
    return chart;
}

TEST(ChartNesting, ChartsWhoseRecordsDoNotNestAreWrittenBackAsRead) {
    for (const char* name : {"chart_mutant_end_before_begin.xls", "chart_mutant_begin_moved.xls",
                             "chart_mutant_boundsheet_end.xls", "libreoffice_charts.xls"}) {
        SCOPED_TRACE(name);
        const std::string text = testcommon::ReadFileText(std::string(ORV2_FIXTURES) + "/charts/" + name);
        const Bytes file(text.begin(), text.end());
        TTabrix2 book;
        ASSERT_EQ(ReadBytes(book, file), "");
        TMemoryStream saved;
        book.WriteToStream(&saved);
        TTabrix2 again;
        ASSERT_EQ(ReadBytes(again, saved.Bytes()), "");
        EXPECT_EQ(again.Sheets().Count(), book.Sheets().Count());

        const std::vector<Rec> before = FirstChart(Records(file)), after = FirstChart(Records(saved.Bytes()));
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].id, before[i].id) << i;
            // Only a chart's font numbers may change, with the fonts of the workbook.
            if (before[i].id != 0x1026 && before[i].id != 0x1060) {
                EXPECT_EQ(after[i].data, before[i].data) << i;
            }
        }
    }
}

}  // namespace
}  // namespace xls
