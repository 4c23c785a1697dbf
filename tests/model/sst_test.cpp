// The shared string table: SST records of corpus files against xlrd, writing across
// CONTINUE records checked by xlrd's SST decoder, the trie and hostile records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <filesystem>
#include <map>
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
    std::vector<std::string> lines;
    std::istringstream out(testcommon::RunPython({std::string(ORV2_FIXTURES) + "/model/xlrd_sst.py", path.string()}));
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
    // Every length of a text's last eight-byte step and its tail: the CRC-32 of each prefix
    // as Python's zlib.crc32 gives it.
    const char* fox = "The quick brown fox jumps";
    const uint32_t crcs[] = {0x00000000u, 0xBE047A60u, 0xDC6763C5u, 0x04082B06u, 0x000B625Bu, 0x09B92D39u,
                             0xAD615B1Bu, 0x6CA49EC6u, 0x74D21C74u, 0x5F7E3064u, 0xA3EC1434u, 0x50A9F758u,
                             0x09E98FACu, 0xD0669508u, 0x1268E5B5u, 0xC3118C34u, 0xC81B2A7Cu, 0x2FA80DDDu,
                             0xF7429520u, 0xB74574DEu, 0x88B075E2u, 0x31E954EAu, 0xB283880Cu, 0xE8053DCBu,
                             0x8E5980B4u, 0xD78CE11Eu};
    for (size_t n = 0; n < std::size(crcs); ++n)
        EXPECT_EQ(SSTKeyHash(reinterpret_cast<const uint8_t*>(fox), n), ~crcs[n]) << n;
}

// 8-bit text added as it stands is the entry of the same characters added as UTF-16, and
// entries just added (whose slots are placed a few at a time) are found, released and
// added again whatever their place in the batch.
TEST(SST, EightBitTextsAndNewEntriesShareWithEveryForm) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    TSSTEntry* cafe = sst.AddLatin1String("caf\xE9");
    EXPECT_EQ(cafe->Kind, 0);
    EXPECT_EQ(sst.AddString(u"caf\u00E9"), cafe);
    EXPECT_EQ(sst.AddLatin1String("caf\xE9"), cafe);
    EXPECT_EQ(cafe->RefCount, 3);
    EXPECT_NE(sst.AddLatin1String("AB"), sst.AddString(u"\u4241"));
    EXPECT_EQ(sst.AddLatin1String("")->Hash, 0xFFFFFFFFu);
    EXPECT_NO_THROW(sst.AddLatin1String(std::string(65535, 'x')));
    EXPECT_THROW(sst.AddLatin1String(std::string(65536, 'x')), Exception);
    const int firstCount = sst.UniqueCount();
    std::vector<TSSTEntry*> added;
    for (int n : {1, 15, 16, 17, 40}) {
        // n new strings, the last one released at once, then all found again.
        added.clear();
        for (int i = 0; i < n; ++i) added.push_back(sst.AddLatin1String("batch " + std::to_string(n) + " " + std::to_string(i)));
        EXPECT_TRUE(sst.Release(added.back())) << n;
        for (int i = 0; i + 1 < n; ++i)
            EXPECT_EQ(sst.AddString(AsciiToWide("batch " + std::to_string(n) + " " + std::to_string(i))), added[size_t(i)]) << n << " " << i;
        TSSTEntry* again = sst.AddLatin1String("batch " + std::to_string(n) + " " + std::to_string(n - 1));
        EXPECT_EQ(again->RefCount, 1) << n;
        EXPECT_EQ(TSST2::GetText(again), AsciiToWide("batch " + std::to_string(n) + " " + std::to_string(n - 1)));
    }
    EXPECT_EQ(sst.UniqueCount(), firstCount + 1 + 15 + 16 + 17 + 40);
    EXPECT_LE(sst.LongestProbe(), 8);
}

TEST(SST, EmptyAndLargeTables) {
    TXFonts fonts;
    TSST2 empty(&fonts);
    MemoryChannel out;
    empty.Write(out);
    TSST2 blank(&fonts);
    EXPECT_EQ(blank.AddString(u""), blank.AddString(u""));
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
    EXPECT_EQ(big.Entries().front()->SSTIndex, 0u);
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

TEST(SST, EqualHashesStayFindableThroughReleases) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    std::vector<std::u16string> texts;
    std::vector<TSSTEntry*> entries;
    for (int i = 0; i < 30; ++i) {
        std::string prefix = "colliding-" + std::to_string(i);
        uint32_t state = SSTKeyHash(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        std::string s = prefix + ForgeCrc(state, 0x12345678);
        ASSERT_EQ(SSTKeyHash(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0x12345678u);
        texts.push_back(Latin1ToWide(s));
        entries.push_back(sst.AddString(texts.back()));
        // Strings of other hashes in between, some landing inside the run of equal ones.
        sst.AddString(u"other " + AsciiToWide(std::to_string(i)));
    }
    EXPECT_EQ(sst.UniqueCount(), 60);
    for (const auto& t : texts) EXPECT_EQ(sst.AddString(t)->RefCount, 2);
    // Releasing every other one leaves the rest findable, and a released text comes back
    // as a new entry.
    for (int i = 0; i < 30; i += 2) {
        EXPECT_FALSE(sst.Release(entries[size_t(i)]));
        EXPECT_TRUE(sst.Release(entries[size_t(i)]));
    }
    for (int i = 0; i < 30; ++i) {
        TSSTEntry* e = sst.AddString(texts[size_t(i)]);
        if (i % 2) {
            EXPECT_EQ(e, entries[size_t(i)]) << i;
        }
        EXPECT_EQ(e->RefCount, i % 2 ? 3 : 1) << i;
        EXPECT_EQ(TSST2::GetText(e), texts[size_t(i)]) << i;
    }
    for (int i = 0; i < 30; ++i) {
        TSSTEntry* e = sst.AddString(texts[size_t(i)]);
        while (!sst.Release(e)) {}
    }
    for (int i = 0; i < 30; ++i) {
        TSSTEntry* e = sst.AddString(u"other " + AsciiToWide(std::to_string(i)));
        EXPECT_FALSE(sst.Release(e));
        EXPECT_TRUE(sst.Release(e));
    }
    EXPECT_EQ(sst.UniqueCount(), 0);
    EXPECT_EQ(sst.LongestProbe(), 0);
    // Nine strings sharing only the low byte of their hash are written as nine.
    TSST2 low(&fonts);
    for (int i = 0; i < 9; ++i) {
        std::string prefix = "low-" + std::to_string(i);
        uint32_t state = SSTKeyHash(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        low.AddString(Latin1ToWide(prefix + ForgeCrc(state, 0x100u * i + 0x42)));
    }
    MemoryChannel out;
    low.Write(out);
    EXPECT_EQ(XlrdStrings(out.Data).size(), 9u);
}

// Strings that repeat within one SST share the entry of their first appearance however far
// apart they are, strings of equal hash and other text stay apart, and a string added
// after the read finds the entry read.
TEST(SST, RepeatsWithinATableShareTheFirstEntry) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("t" + std::to_string(i));
        if (i % 10 == 9) texts.push_back("t" + std::to_string(i * 37 % i));
    }
    const std::string five = "t5";
    const uint32_t target = SSTKeyHash(reinterpret_cast<const uint8_t*>(five.data()), five.size());
    for (int j = 0; j < 10; ++j) {
        const std::string prefix = "c" + std::to_string(j);
        const uint32_t state = SSTKeyHash(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size());
        texts.insert(texts.begin() + 100 * j + 50, prefix + ForgeCrc(state, target));
    }
    // Texts of every length up to 20, each twice, so that a repeat ends at every byte of a word.
    for (int copy = 0; copy < 2; ++copy)
        for (int n = 1; n <= 20; ++n) texts.push_back(std::string(size_t(n - 1), 'r') + char('a' + n));
    texts.push_back(texts[size_t(texts.size() - 20)]);
    // The SST and CONTINUE records, each holding whole strings.
    std::vector<std::vector<uint8_t>> parts(1);
    PutU32(parts[0], uint32_t(texts.size()));
    PutU32(parts[0], uint32_t(texts.size()));
    for (const auto& t : texts) {
        if (parts.back().size() + 3 + t.size() > 8224) parts.emplace_back();
        parts.back().insert(parts.back().end(), {uint8_t(t.size()), 0, 0});
        parts.back().insert(parts.back().end(), t.begin(), t.end());
    }
    ASSERT_GT(parts.size(), 2u);
    TXFonts fonts;
    TSST2 sst(&fonts);
    uint16_t length;
    MemoryChannel in = ChannelFor(parts, length);
    sst.Read(in, length);
    ASSERT_EQ(sst.ReadCount(), int(texts.size()));
    std::map<std::string, int> firstOf;
    std::vector<TSSTEntry*> order;
    for (int i = 0; i < int(texts.size()); ++i) {
        const TSSTEntry* e = sst.GetReadEntry(i);
        ASSERT_EQ(TSST2::GetText(e), Latin1ToWide(texts[size_t(i)])) << i;
        const auto [it, added] = firstOf.emplace(texts[size_t(i)], i);
        if (added) order.push_back(sst.GetReadEntry(i));
        else ASSERT_EQ(e, sst.GetReadEntry(it->second)) << i;
    }
    EXPECT_EQ(sst.UniqueCount(), int(firstOf.size()));
    EXPECT_EQ(sst.Entries(), order);
    for (const char* t : {"t5", "t17", "t2999"}) {
        TSSTEntry* read = sst.GetReadEntry(firstOf.at(t));
        const int refs = read->RefCount;
        EXPECT_EQ(sst.AddString(Latin1ToWide(t)), read) << t;
        EXPECT_EQ(read->RefCount, refs + 1) << t;
    }
    // The strings read are hashed once the table is first looked up.
    const std::string last = texts[texts.size() - 2];
    EXPECT_EQ(sst.GetReadEntry(firstOf.at(last))->Hash,
              SSTKeyHash(reinterpret_cast<const uint8_t*>(last.data()), last.size()));
    EXPECT_EQ(sst.AddString(Latin1ToWide(texts[50])), sst.GetReadEntry(50));
    EXPECT_EQ(sst.UniqueCount(), int(firstOf.size()));
    EXPECT_NE(sst.AddString(u"new"), nullptr);
    EXPECT_EQ(sst.UniqueCount(), int(firstOf.size()) + 1);
    MemoryChannel out;
    sst.Write(out);
    EXPECT_EQ(XlrdStrings(out.Data).size(), firstOf.size() + 1);
}

TEST(SST, LargeTablesKeepShortProbesEntriesCountsAndOrder) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    const int n = 300000;
    std::vector<TSSTEntry*> entries;
    entries.reserve(n);
    for (int i = 0; i < n; ++i) entries.push_back(sst.AddString(u"text " + AsciiToWide(std::to_string(i))));
    EXPECT_EQ(sst.UniqueCount(), n);
    EXPECT_LE(sst.LongestProbe(), 100);
    // Every string is still found as its own entry, and the table keeps the order of arrival.
    for (int i = 0; i < n; i += 1000) EXPECT_EQ(sst.AddString(u"text " + AsciiToWide(std::to_string(i))), entries[size_t(i)]);
    EXPECT_EQ(entries[0]->RefCount, 2);
    EXPECT_EQ(sst.TotalCount(), n + n / 1000);
    EXPECT_TRUE(sst.Entries() == entries);
    // Releasing every other one leaves the rest findable.
    for (int k = 1; k < n; k += 2) EXPECT_TRUE(sst.Release(entries[size_t(k)]));
    EXPECT_EQ(sst.UniqueCount(), n / 2);
    std::vector<TSSTEntry*> order;
    for (int k = 0; k < n; k += 2) order.push_back(entries[size_t(k)]);
    for (int k = 0; k < n; k += 1001) {
        TSSTEntry* again = sst.AddString(u"text " + AsciiToWide(std::to_string(k)));
        if (k % 2 == 0) EXPECT_EQ(again, entries[size_t(k)]) << k;
        else EXPECT_EQ(again->RefCount, 1) << k;  // a new entry
        if (k % 2) order.push_back(again);
    }
    // The survivors keep their order; texts added again come last.
    EXPECT_TRUE(sst.Entries() == order);
}

TEST(SST, ReleasedEntriesAreNotWrittenAndTheRestKeepTheirOrder) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    // Enough churn for the order to close up its holes more than once.
    std::vector<TSSTEntry*> kept;
    std::vector<std::string> expected;
    for (int round = 0; round < 4; ++round) {
        std::vector<TSSTEntry*> gone;
        for (int i = 0; i < 500; ++i) {
            std::string text = "r" + std::to_string(round) + "-" + std::to_string(i);
            // Texts of other lengths and widths, so that freed room of each size is reused.
            std::u16string wide = AsciiToWide(text) + (i % 3 ? u"" : u"\u0416");
            TSSTEntry* e = sst.AddString(wide);
            if (i % 5 == 0) {
                kept.push_back(e);
                expected.push_back(Hex(WideToUtf8(wide)) + " -");
            } else {
                gone.push_back(e);
            }
        }
        for (TSSTEntry* e : gone) EXPECT_TRUE(sst.Release(e));
    }
    EXPECT_EQ(sst.UniqueCount(), int(kept.size()));
    EXPECT_TRUE(sst.Entries() == kept);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(sst.AddString(TSST2::GetText(kept[i])), kept[i]);
    MemoryChannel out;
    sst.Write(out);
    EXPECT_EQ(XlrdStrings(out.Data), expected);
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i]->SSTIndex, uint32_t(i));
    EXPECT_EQ(GetU32(&out.Records()[0].second[4]), uint32_t(kept.size()));
}

TEST(SST, FormattedAndPhoneticEntriesAreEqualOnlyWithEqualRunsAndData) {
    TXFonts fonts;
    TSST2 sst(&fonts);
    TSSTEntry* plain = sst.AddString(u"bold");
    TSSTEntry* runs1 = sst.AddFormattedString(u"bold", {{0, fonts[1]}});
    TSSTEntry* runs2 = sst.AddFormattedString(u"bold", {{0, fonts[2]}});
    TSSTEntry* runs3 = sst.AddFormattedString(u"bold", {{1, fonts[1]}});
    EXPECT_NE(plain, runs1);
    EXPECT_NE(runs1, runs2);
    EXPECT_NE(runs1, runs3);
    EXPECT_EQ(sst.AddFormattedString(u"bold", {{0, fonts[1]}}), runs1);
    EXPECT_EQ(sst.UniqueCount(), 4);
    EXPECT_EQ(TSST2::GetText(runs1), u"bold");
    ASSERT_EQ(TSST2::RunCount(runs3), 1);
    EXPECT_EQ(sst.GetRun(runs3, 0).Position, 1u);
    EXPECT_EQ(sst.GetRun(runs3, 0).Font, fonts[1]);
    EXPECT_TRUE(plain->Phonetic().empty());
    // Phonetic data of a file: the same text with other data is another entry, the same
    // data the same entry; a formatted UTF-16 entry keeps its runs after its characters.
    std::vector<uint8_t> data = {4, 0, 0, 0, 4, 0, 0, 0,
                                 2, 0, 4, 2, 0, 0, 0, 'k', 'a', 1, 2,
                                 2, 0, 4, 2, 0, 0, 0, 'k', 'a', 1, 3,
                                 2, 0, 4, 2, 0, 0, 0, 'k', 'a', 1, 2,
                                 1, 0, 9, 2, 0, 0x16, 0x04, 0, 0, 1, 0, 1, 0, 2, 0};
    uint16_t length;
    MemoryChannel in = ChannelFor({data}, length);
    TSST2 read(&fonts);
    read.Read(in, length);
    EXPECT_NE(read.GetReadEntry(0), read.GetReadEntry(1));
    EXPECT_EQ(read.GetReadEntry(0), read.GetReadEntry(2));
    EXPECT_EQ(read.GetReadEntry(1)->Phonetic(), std::string("\x01\x03"));
    const TSSTEntry* wide = read.GetReadEntry(3);
    EXPECT_EQ(TSST2::GetText(wide), u"\u0416");
    ASSERT_EQ(TSST2::RunCount(wide), 2);
    EXPECT_EQ(read.GetRun(wide, 1).Position, 1u);
    EXPECT_EQ(read.GetRun(wide, 1).Font, fonts[2]);
    // Written and read again: the same entries.
    MemoryChannel out;
    read.Write(out);
    out.Seek(4, 0);
    TSST2 again(&fonts);
    again.Read(out, uint16_t(out.Records()[0].second.size()));
    ASSERT_EQ(again.ReadCount(), 3);
    EXPECT_EQ(again.GetReadEntry(0)->Phonetic(), std::string("\x01\x02"));
    EXPECT_EQ(again.GetReadEntry(1)->Phonetic(), std::string("\x01\x03"));
    EXPECT_EQ(TSST2::RunCount(again.GetReadEntry(2)), 2);
    // Releasing the read entries empties the read list's places one by one.
    TSSTEntry* first = read.GetReadEntry(1);
    ++first->RefCount;
    EXPECT_TRUE(read.Release(first));
    EXPECT_THROW(read.GetReadEntry(1), Exception);
    EXPECT_EQ(read.GetReadEntry(3), wide);
}

TEST(SST, ReadingAnEightBitPieceAfterAWideOne) {
    // "\u0416" in the SST, then "xy" as an 8-bit continuation: one UTF-16 entry.
    TXFonts fonts;
    std::vector<uint8_t> sstData = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0x16, 0x04};
    std::vector<uint8_t> cont = {0, 'x', 'y', 2, 0, 0, 'x', 'y'};
    uint16_t length;
    MemoryChannel in = ChannelFor({sstData, cont}, length);
    TSST2 sst(&fonts);
    sst.Read(in, length);
    const TSSTEntry* e = sst.GetReadEntry(0);
    EXPECT_EQ(TSST2::GetText(e), u"\u0416xy");
    EXPECT_TRUE(e->IsWide());
    EXPECT_EQ(e->CharBytes(), 6u);
    EXPECT_FALSE(sst.GetReadEntry(1)->IsWide());
    EXPECT_EQ(TSST2::GetText(sst.GetReadEntry(1)), u"xy");
}

TEST(SST, ReadIndexesThroughReleasesAddsAndSecondTables) {
    // Read indexes stay right whether the strings read are all new, one repeats, an entry
    // was added between two reads, or a read entry was released.
    TXFonts fonts;
    auto table = [](std::vector<std::string> texts) {
        std::vector<uint8_t> data = {uint8_t(texts.size()), 0, 0, 0, uint8_t(texts.size()), 0, 0, 0};
        for (const auto& t : texts) {
            data.insert(data.end(), {uint8_t(t.size()), 0, 0});
            data.insert(data.end(), t.begin(), t.end());
        }
        return data;
    };
    auto texts = [](const TSST2& sst) {
        std::string out;
        for (int i = 0; i < sst.ReadCount(); ++i) {
            try {
                out += WideToUtf8(TSST2::GetText(sst.GetReadEntry(i))) + ",";
            } catch (const Exception&) {
                out += "-,";
            }
        }
        return out;
    };
    TSST2 sst(&fonts);
    sst.AddString(u"before");
    uint16_t length;
    MemoryChannel first = ChannelFor({table({"a", "b", "c"})}, length);
    sst.Read(first, length);
    EXPECT_EQ(texts(sst), "a,b,c,");
    TSSTEntry* b = sst.GetReadEntry(1);
    ++b->RefCount;
    EXPECT_TRUE(sst.Release(b));
    EXPECT_EQ(texts(sst), "a,-,c,");
    sst.AddString(u"between");
    MemoryChannel second = ChannelFor({table({"d", "a", "e"})}, length);
    sst.Read(second, length);
    EXPECT_EQ(texts(sst), "a,-,c,d,a,e,");
    EXPECT_EQ(sst.GetReadEntry(0), sst.GetReadEntry(4));
    EXPECT_EQ(sst.GetReadEntry(5)->SSTIndex, 5u);
    TSSTEntry* c = sst.GetReadEntry(2);
    ++c->RefCount;
    EXPECT_TRUE(sst.Release(c));
    EXPECT_EQ(texts(sst), "a,-,-,d,a,e,");
    sst.ClearReadList();
    EXPECT_EQ(sst.ReadCount(), 0);
    // Many read entries released while the read list stands keep their indexes.
    TSST2 many(&fonts);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("s" + std::to_string(i));
    MemoryChannel third = ChannelFor({table(names)}, length);
    many.Read(third, length);
    for (int i = 0; i < 150; ++i) {
        TSSTEntry* e = many.GetReadEntry(i);
        ++e->RefCount;
        EXPECT_TRUE(many.Release(e));
    }
    EXPECT_EQ(TSST2::GetText(many.GetReadEntry(199)), u"s199");
    EXPECT_THROW(many.GetReadEntry(149), Exception);
    many.ClearReadList();
    EXPECT_EQ(many.Entries().size(), 50u);
}

TEST(SST, ReleasesWaitWhileAFileIsRead) {
    // While a file is read an entry whose last reference goes stays at its read index, and
    // the end of the read removes it unless a reference came back; one taken by no cell
    // stays, as any string read does.
    TXFonts fonts;
    TSST2 sst(&fonts);
    const std::vector<uint8_t> data = {3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 'a', 1, 0, 0, 'b', 1, 0, 0, 'c'};
    uint16_t length;
    MemoryChannel in = ChannelFor({data}, length);
    sst.HoldReleases(true);
    sst.Read(in, length);
    TSSTEntry* a = sst.GetReadEntry(0);
    TSSTEntry* b = sst.GetReadEntry(1);
    for (int round = 0; round < 2; ++round) {
        for (TSSTEntry* e : {a, b}) {
            ++e->RefCount;
            EXPECT_FALSE(sst.Release(e));
        }
    }
    EXPECT_EQ(sst.GetReadEntry(0), a);
    EXPECT_EQ(sst.GetReadEntry(1), b);
    ++a->RefCount;
    EXPECT_EQ(sst.UniqueCount(), 3);
    sst.HoldReleases(false);
    EXPECT_EQ(sst.UniqueCount(), 2);
    EXPECT_THROW(sst.GetReadEntry(1), Exception);
    EXPECT_EQ(TSST2::GetText(sst.GetReadEntry(2)), u"c");
    EXPECT_TRUE(sst.Release(a));
    EXPECT_EQ(sst.UniqueCount(), 1);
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

// The table is sized from the SST's count, but never beyond what the SST and its CONTINUE
// records can hold: a count of four billion in a short record takes no memory.
TEST(SST, AHostileCountCostsNoMemory) {
    auto heap = [] {
        struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    TXFonts fonts;
    TSST2 sst(&fonts);
    uint16_t length;
    MemoryChannel in = ChannelFor({{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 'x'}}, length);
    const size_t before = heap();
    EXPECT_THROW(sst.Read(in, length), Exception);
    EXPECT_LT(heap(), before + 16384);  // the first block of the arena, and little else
    EXPECT_EQ(sst.ReadCount(), 1);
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

TEST(SST, FieldsSplitAcrossContinueRecordsAndTheStreamLeftAfterTheLastString) {
    struct Split { const char* what; std::vector<std::vector<uint8_t>> parts; std::u16string text; };
    const Split cases[] = {
        {"character count", {{1, 0, 0, 0, 1, 0, 0, 0, 2}, {0, 0, 'a', 'b'}}, u"ab"},
        {"option byte", {{1, 0, 0, 0, 1, 0, 0, 0, 2, 0}, {0, 'a', 'b'}}, u"ab"},
        {"run count", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 1}, {0, 'z', 0, 0, 1, 0}}, u"z"},
        {"phonetic size", {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 2, 0}, {0, 0, 'q', 7, 7}}, u"q"},
    };
    for (const auto& c : cases) {
        TXFonts fonts;
        TSST2 sst(&fonts);
        uint16_t length;
        MemoryChannel in = ChannelFor(c.parts, length);
        sst.Read(in, length);
        ASSERT_EQ(sst.ReadCount(), 1) << c.what;
        EXPECT_EQ(TSST2::GetText(sst.GetReadEntry(0)), c.text) << c.what;
        // The next record's header follows.
        uint16_t id = 0, next = 0;
        EXPECT_EQ(in.ReadHeader(id, next), 4) << c.what;
        EXPECT_EQ(id, 0x00FF) << c.what;
    }
    // A record that says more than the stream holds gives the strings that are there.
    TXFonts fonts;
    TSST2 sst(&fonts);
    MemoryChannel in;
    in.AddRecord(0x00FC, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 'x'});
    in.Seek(4, 0);
    sst.Read(in, 40);
    ASSERT_EQ(sst.ReadCount(), 1);
    EXPECT_EQ(TSST2::GetText(sst.GetReadEntry(0)), u"x");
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
