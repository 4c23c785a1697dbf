// The shared string table: SST records of corpus files against xlrd, writing across
// CONTINUE records checked by xlrd's SST decoder, the trie and hostile records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/test_common.h"
#include "engine/biff/stream.h"
#include "engine/biff/xls_stream_channel.h"
#include "engine/model/fonts.h"
#include "engine/biff/record_bytes.h"
#include "engine/model/sst.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/model/model_support.h"

namespace xls {
namespace {

using test::MemoryChannel;

// A channel holding the SST and its CONTINUE records, positioned after the SST header.
MemoryChannel ChannelFor(const std::vector<std::vector<uint8_t>>& parts, uint16_t& length) {
    MemoryChannel ch;
    for (size_t i = 0; i < parts.size(); ++i) ch.AddRecord(i ? 0x003C : 0x00FC, parts[i]);
    ch.AddRecord(0x00FF, {8, 0});
    ch.Seek(4, 0);
    length = uint16_t(parts[0].size());
    return ch;
}

std::string Hex(const std::string& utf8) {
    const std::string out = testcommon::HexOf(utf8);
    return out.empty() ? "-" : out;
}

std::string RunsText(const TSST2& sst, const TSSTEntry* e) {
    std::string out;
    for (int i = 0; i < TSST2::RunCount(e); ++i) {
        const TSSTRun& r = sst.GetRun(e, i);
        if (!out.empty()) out += ",";
        out += std::to_string(r.Position) + ":" + std::to_string(r.Font->Index);
    }
    return out.empty() ? "-" : out;
}

// Fonts as the file has them, so that run font indices name the file's fonts.
void LoadFonts(TXFonts& fonts, const std::string& file) {
    fonts.Clear();
    for (const auto& r : test::ReadFixtureRecords(file, "FONT"))
        fonts.ReadFONT(xvExcel97, r.Payload.data(), r.Payload.size());
    fonts.SetDefaultCount();
}

// What xlrd's SST decoder makes of the records our table wrote.
std::vector<std::string> XlrdStrings(const std::vector<uint8_t>& records) {
    auto path = std::filesystem::temp_directory_path() /
                ("model_sst_" + std::to_string(::getpid()) + ".bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    std::string cmd = "/usr/bin/python3 " + std::string(ORV2_FIXTURES) + "/model/xlrd_sst.py " +
                      path.string();
    std::vector<std::string> lines;
    std::istringstream out(testcommon::RunCommand(cmd));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

const char* kSSTFiles[] = {
    "records_rich_text_stress.xls.txt", "records_phonetic_text.xls.txt",
    "records_number_format.xls.txt",    "records_LONumbers.xls.txt",
    "records_phpexcel_bad_cfb_dir.xls.txt",
};

TEST(SST, CorpusTablesDecodeAsXlrdAndReencode) {
    int checked = 0;
    for (const char* file : kSSTFiles) {
        SCOPED_TRACE(file);
        TXFonts fonts;
        LoadFonts(fonts, file);
        TSST2 sst(&fonts);
        auto parts = test::ReadFixtureSST(file);
        ASSERT_FALSE(parts.empty());
        uint16_t length;
        MemoryChannel in = ChannelFor(parts, length);
        sst.Read(in, length);
        auto expected = test::ReadFixtureRecords(file, "STR");
        ASSERT_EQ(sst.ReadCount(), int(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const TSSTEntry* e = sst.GetReadEntry(int(i));
            EXPECT_EQ(WideToUtf8(TSST2::GetText(e)), expected[i].Text("text")) << i;
            EXPECT_EQ(RunsText(sst, e), expected[i].Fields.at("runs")) << i;
            ++checked;
        }
        // Written back: the same strings in the same order; a table that fits one
        // record gives the same bytes.
        MemoryChannel out;
        sst.Write(out);
        auto records = out.Records();
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records.back().first, 0x00FF);
        if (parts.size() == 1) {
            EXPECT_EQ(records[0].second, parts[0]);
        }
        auto lines = XlrdStrings(out.Data);
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(lines[i], expected[i].Fields.at("text") + " " + expected[i].Fields.at("runs"));
    }
    EXPECT_GT(checked, 150);
}

TEST(SST, WritingSplitsAcrossContinueWithBothWidths) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 40; ++i) {
        std::u16string s;
        for (int k = 0; k < 300 + 37 * i; ++k)
            s += (i % 3 == 1) ? char16_t(0x0400 + (k + i) % 200) : char16_t('a' + (k + i) % 26);
        if (i % 3 == 2) s += u'\u00E9';
        texts.push_back(s);
        sst.AddString(s);
    }
    texts.push_back(std::u16string(9000, u'\u0416'));  // longer than a whole record
    sst.AddString(texts.back());
    texts.push_back(u"");
    sst.AddString(u"");
    MemoryChannel out;
    sst.Write(out);
    auto records = out.Records();
    int continues = 0;
    for (auto& [id, data] : records) {
        ASSERT_LE(data.size(), 8224u);
        if (id == 0x003C) ++continues;
    }
    EXPECT_GT(continues, 3);
    auto lines = XlrdStrings(out.Data);
    ASSERT_EQ(lines.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lines[i], Hex(WideToUtf8(texts[i])) + " -") << i;
    // And our own reader reads it back the same.
    TSST2 again(&fonts);
    out.Seek(4, 0);
    again.Read(out, uint16_t(records[0].second.size()));
    ASSERT_EQ(again.ReadCount(), int(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(TSST2::GetText(again.GetReadEntry(int(i))), texts[i]);
    EXPECT_EQ(again.TotalCount(), int(texts.size()));
}

TEST(SST, ReadingMixedWidthPiecesAndRuns) {
    // One string of 6 characters: 3 as 8-bit in the SST, 3 as UTF-16 in a CONTINUE, then
    // one run and 2 bytes of phonetic data continued into a third record.
    TXFonts fonts;
    std::vector<uint8_t> sstData = {1, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0x0C, 1, 0, 2, 0, 0, 0,
                                    'a', 'b', 'c'};
    std::vector<uint8_t> cont1 = {1, 0x16, 0x04, 'd', 0, 'e', 0, 2, 0, 1};
    std::vector<uint8_t> cont2 = {0, 0xAA, 0xBB};
    uint16_t length;
    MemoryChannel in = ChannelFor({sstData, cont1, cont2}, length);
    TSST2 sst(&fonts);
    sst.Read(in, length);
    const TSSTEntry* e = sst.GetReadEntry(0);
    EXPECT_EQ(TSST2::GetText(e), u"abc\u0416de");
    EXPECT_TRUE(e->IsWide());
    EXPECT_EQ(TSST2::RunCount(e), 1);
    EXPECT_EQ(sst.GetRun(e, 0).Position, 2u);
    EXPECT_EQ(sst.GetRun(e, 0).Font, fonts[1]);
    EXPECT_EQ(e->Phonetic(), std::string("\xAA\xBB"));
    EXPECT_THROW(sst.GetRun(e, 1), Exception);
}

TEST(SST, DuplicatesShareOneEntry) {
    TXFonts fonts;
    std::vector<uint8_t> data = {3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 'x', 1, 0, 0, 'y', 1, 0, 0, 'x'};
    uint16_t length;
    MemoryChannel in = ChannelFor({data}, length);
    TSST2 sst(&fonts);
    sst.Read(in, length);
    EXPECT_EQ(sst.GetReadEntry(0), sst.GetReadEntry(2));
    EXPECT_EQ(sst.GetReadEntry(0)->RefCount, 1);
    EXPECT_EQ(sst.UniqueCount(), 2);
}

TEST(SST, AddReleaseAndWidths) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    TSSTEntry* a = sst.AddString(u"same");
    TSSTEntry* b = sst.AddString(u"same");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    EXPECT_EQ(sst.TotalCount(), 2);
    EXPECT_FALSE(sst.Release(a));
    EXPECT_TRUE(sst.Release(a));
    EXPECT_EQ(sst.UniqueCount(), 0);
    TSSTEntry* e = sst.AddString(u"caf\u00E9");
    EXPECT_EQ(e->Kind, 0);
    EXPECT_EQ(TSST2::GetText(e), u"caf\u00E9");
    EXPECT_EQ(sst.AddString(u"\u0416")->Kind, 1);
    TSSTEntry* empty = sst.AddString(u"");
    EXPECT_EQ(empty->CharCount, 0);
    EXPECT_EQ(empty->Hash, 0xFFFFFFFFu);
    // Equal bytes, different widths: "AB" and U+4241 stay two entries.
    TSSTEntry* ab = sst.AddString(u"AB");
    TSSTEntry* wide = sst.AddString(u"\u4241");
    EXPECT_NE(ab, wide);
    EXPECT_EQ(ab->Hash, wide->Hash);
    EXPECT_EQ(TSST2::GetText(wide), u"\u4241");
    sst.AddString(std::u16string(65535, u'x'));
    EXPECT_THROW(sst.AddString(std::u16string(65536, u'x')), Exception);
    EXPECT_EQ(SSTKeyHash(nullptr, 0), 0xFFFFFFFFu);
    // The CRC without its final inversion.
    EXPECT_EQ(SSTKeyHash(reinterpret_cast<const uint8_t*>("123456789"), 9), ~0xCBF43926u);
}

TEST(SST, EmptyAndLargeTables) {
    TXFonts fonts;
    TSST2 empty(&fonts);
    MemoryChannel out;
    empty.Write(out);
    auto records = out.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(records[1].second, (std::vector<uint8_t>{8, 0}));

    TSST2 big(&fonts);
    for (int i = 0; i < 10000; ++i) big.AddString(u"s" + AsciiToWide(std::to_string(i)));
    MemoryChannel out2;
    big.Write(out2);
    auto recs = out2.Records();
    EXPECT_EQ(recs.back().first, 0x00FF);
    EXPECT_EQ(recs.back().second.size(), 2u + 8 * 1000);
    EXPECT_EQ(recs.back().second[0], 10);
    // Each bucket points at a string start inside the record holding it.
    auto& ext = recs.back().second;
    uint32_t pos = GetU32(&ext[2]);
    uint16_t offset = GetU16(&ext[6]);
    EXPECT_EQ(pos, 4u + 8);
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(big.First()->SSTIndex, 0u);
}

TEST(SST, StringsThatCrossARecordKeepCharactersWhole) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    sst.AddString(std::u16string(8224 - 8 - 3 - 10, u'a'));  // leaves 10 bytes
    sst.AddString(std::u16string(20, u'\u0416'));            // must start in a CONTINUE
    sst.AddString(std::u16string(4200, u'\u0417'));          // crosses with odd room
    MemoryChannel out;
    sst.Write(out);
    auto records = out.Records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].second.size(), 8224u - 10);
    EXPECT_EQ(records[1].first, 0x003C);
    EXPECT_EQ(records[1].second[2], 1);  // the string header opens the record
    for (size_t i = 2; i + 1 < records.size(); ++i) {
        EXPECT_EQ(records[i].second[0], 1);  // option byte of a UTF-16 continuation
        EXPECT_EQ(records[i].second.size() % 2, 1u);
    }
}

// Four bytes that bring the CRC from state to target (the CRC is linear).
std::string ForgeCrc(uint32_t state, uint32_t target) {
    static uint32_t table[256];
    static uint8_t top[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
        top[c >> 24] = uint8_t(i);
    }
    uint32_t crc = target;
    for (int i = 0; i < 4; ++i) {
        uint8_t j = top[crc >> 24];
        crc = ((crc ^ table[j]) << 8) | j;
    }
    crc ^= state;
    return std::string{char(crc), char(crc >> 8), char(crc >> 16), char(crc >> 24)};
}

TEST(SST, TrieDepthIsBoundedForEqualHashes) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 30; ++i) {
        std::string prefix = "colliding-" + std::to_string(i);
        uint32_t state = SSTKeyHash(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        std::string s = prefix + ForgeCrc(state, 0x12345678);
        ASSERT_EQ(SSTKeyHash(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0x12345678u);
        texts.push_back(Latin1ToWide(s));
        sst.AddString(texts.back());
    }
    EXPECT_EQ(sst.UniqueCount(), 30);
    EXPECT_LE(sst.Trie().Depth(), 4);
    for (const auto& t : texts) EXPECT_EQ(sst.AddString(t)->RefCount, 2);
    // Nine strings sharing only the low byte split into a sub-level and stay findable.
    TSST2 low(&fonts);
    std::vector<TSSTEntry*> entries;
    for (int i = 0; i < 9; ++i) {
        std::string prefix = "low-" + std::to_string(i);
        uint32_t state = SSTKeyHash(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        entries.push_back(low.AddString(Latin1ToWide(prefix + ForgeCrc(state, 0x100u * i + 0x42))));
    }
    EXPECT_EQ(low.Trie().Depth(), 2);
    MemoryChannel out;
    low.Write(out);
    EXPECT_EQ(XlrdStrings(out.Data).size(), 9u);
    for (TSSTEntry* e : entries) EXPECT_TRUE(low.Release(e));
    EXPECT_EQ(low.Trie().Depth(), 1);
    for (const auto& t : texts) {
        TSSTEntry* e = sst.AddString(t);
        EXPECT_FALSE(sst.Release(e));
        sst.Release(e);
        EXPECT_TRUE(sst.Release(e));
    }
    EXPECT_EQ(sst.UniqueCount(), 0);
}

TEST(SST, LargeTablesStayShallowAndKeepEntriesCountsAndOrder) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    const int n = 300000;
    std::vector<TSSTEntry*> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i) entries.push_back(sst.AddString(u"text " + AsciiToWide(std::to_string(i))));
    EXPECT_EQ(sst.UniqueCount(), n);
    EXPECT_LE(sst.Trie().Depth(), 2);
    // Every string is still found as its own entry, and the table keeps the order of arrival.
    for (int i = 0; i < n; i += 1000) EXPECT_EQ(sst.AddString(u"text " + AsciiToWide(std::to_string(i))), entries[size_t(i)]);
    EXPECT_EQ(entries[0]->RefCount, 2);
    EXPECT_EQ(sst.TotalCount(), n + n / 1000);
    int i = 0;
    bool inOrder = true;
    for (TSSTEntry* e = sst.First(); e; e = e->Next, ++i) inOrder &= i < n && e == entries[size_t(i)];
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(i, n);
    // Releasing every other one leaves the rest findable.
    for (int k = 1; k < n; k += 2) EXPECT_TRUE(sst.Release(entries[size_t(k)]));
    EXPECT_EQ(sst.UniqueCount(), n / 2);
    for (int k = 0; k < n; k += 1001) {
        TSSTEntry* again = sst.AddString(u"text " + AsciiToWide(std::to_string(k)));
        if (k % 2 == 0) EXPECT_EQ(again, entries[size_t(k)]) << k;
        else EXPECT_EQ(again->RefCount, 1) << k;  // a new entry
    }
}

TEST(SST, RunFontsAreCountedAndReleased) {
    TXFonts fonts;
    TXFont* f = fonts.Add();  // above the default count
    f->Size20 = 400;
    std::vector<uint8_t> data = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 8, 1, 0, 'h', 'i', 1, 0, 5, 0};
    uint16_t length;
    MemoryChannel in = ChannelFor({data}, length);
    TSST2 sst(&fonts);
    sst.Read(in, length);
    TSSTEntry* e = sst.GetReadEntry(0);
    EXPECT_EQ(f->UsageCount, 1);
    ++e->RefCount;  // a cell
    EXPECT_TRUE(sst.Release(e));
    EXPECT_EQ(fonts.Count(), 5);
}

struct Hostile { const char* what; std::vector<std::vector<uint8_t>> parts; };

TEST(SST, TotalCountFromTheFileCannotOverflow) {
    TXFonts fonts;
    // Total count 0x80000000 (the lowest 32-bit value when taken as signed), one string.
    std::vector<uint8_t> data = {0, 0, 0, 0x80, 1, 0, 0, 0, 1, 0, 0, 'x'};
    uint16_t length;
    MemoryChannel in = ChannelFor({data}, length);
    TSST2 sst(&fonts);
    sst.Read(in, length);
    EXPECT_EQ(sst.TotalCount(), int64_t(0x80000000));
    sst.Release(sst.GetReadEntry(0));
    EXPECT_EQ(sst.TotalCount(), int64_t(0x7FFFFFFF));
}

TEST(SST, HostileRecordsFailCleanly) {
    const Hostile cases[] = {
        {"short header", {{1, 0, 0}}},
        {"count beyond the data", {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 'x'}}},
        {"characters beyond the data", {{1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 'x'}}},
        {"bad option byte", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x02, 'x'}}},
        {"run font outside the table", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 1, 0, 'x', 0, 0, 99, 0}}},
        {"huge run count", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0xFF, 0xFF, 'x', 0, 0, 1, 0}}},
        {"huge phonetic size", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 'x'}}},
        {"half a UTF-16 character", {{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 'x'}, {1, 'y', 0}}},
        {"continuation without data", {{1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 'x'}, {}}},
    };
    for (const auto& c : cases) {
        TXFonts fonts;
        TSST2 sst(&fonts);
        uint16_t length;
        MemoryChannel in = ChannelFor(c.parts, length);
        EXPECT_THROW(sst.Read(in, length), Exception) << c.what;
    }
    // A non-CONTINUE record where the data should go on.
    TXFonts fonts;
    TSST2 sst(&fonts);
    MemoryChannel in;
    in.AddRecord(0x00FC, {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'x'});
    in.AddRecord(0x0031, {1, 0, 0, 'y'});
    in.Seek(4, 0);
    try {
        sst.Read(in, 12);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CONTINUE record is missing in SST");
    }
    EXPECT_EQ(sst.ReadCount(), 1);  // what was read stays
}

TEST(SST, ThroughTheRecordStream) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    sst.AddString(u"one");
    sst.AddString(std::u16string(5000, u'\u0416'));
    TMemoryStream mem;
    {
        TXLSStream stream;
        stream.OpenRecords(mem, xvExcel97);
        TXLSStreamChannel ch(stream);
        sst.Write(ch);
        stream.Close();
    }
    auto lines = XlrdStrings(mem.Bytes());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Hex("one") + " -");
    mem.Seek(0, soBeginning);
    TXLSStream stream;
    stream.OpenRecords(mem, xvExcel97);
    TXLSStreamChannel ch(stream);
    TRecordHeader h;
    ASSERT_EQ(stream.ReadHeader(h), 4u);
    TSST2 again(&fonts);
    again.Read(ch, h.Length);
    EXPECT_EQ(TSST2::GetText(again.GetReadEntry(1)), std::u16string(5000, u'\u0416'));
}

}  // namespace
}  // namespace xls
