/*
 * Tests the record stream over memory, plain files and compound files. On the write side, records
 * are split into CONTINUE pieces at the version's limit, record headers are patched under
 * BeginRecord/EndRecord, and strings are written in their length-prefixed forms. On the read side,
 * continued reads run across foreign pieces, peeking and seeking work on short tails, and 8-bit
 * and 16-bit characters are decoded. For files, the test covers version detection, replacement
 * only on Close, reading whole records in place, and keeping extra storages and streams. Each test
 * opens a fresh TXLSStream over its own TMemoryStream or temporary file and checks the bytes
 * through the small record helpers below.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "common/record_builder.h"
#include "engine/biff/xls_stream.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

using testcommon::Rec;

// Splits raw bytes into records by their headers.
std::vector<Rec> ParseRecords(const std::vector<uint8_t>& b) {
    // Rebuilding the parsed records and comparing them with the input catches a cut last header or
    // a record whose length runs past the end, since either would make the rebuilt bytes differ.
    std::vector<Rec> out = testcommon::StreamRecords(b);
    EXPECT_EQ(testcommon::Stream(out), b);  // every record whole, nothing after the last
    return out;
}

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // The i / 251 term shifts the cycle of i * 7 every 251 bytes, so byte 0 is 0 but byte 256 is
    // 1; a piece joined at the wrong offset therefore differs from the original.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

// Data lengths in record order, compared with a case's expected split.
std::vector<size_t> PieceSizes(const std::vector<Rec>& recs) {
    std::vector<size_t> s;
    for (const auto& r : recs) s.push_back(r.data.size());
    return s;
}

TEST(XLSStreamWrite, WriteRecordSplitsAtTheLimitOfTheVersion) {
    struct Case {
        TExcelVersion version;
        size_t size;
        // Piece lengths per case: Excel97 splits at 8224 bytes, Excel50 and Excel40 at 2080, so
        // 8225 bytes under Excel40 give 3 × 2080 + 1985. Zero bytes still give one empty record.
        std::vector<size_t> pieces;
    } cases[] = {
        {xvExcel97, 0, {0}},
        {xvExcel97, 8224, {8224}},
        {xvExcel97, 8225, {8224, 1}},
        {xvExcel97, 16448, {8224, 8224}},
        {xvExcel97, 16449, {8224, 8224, 1}},
        {xvExcel50, 2080, {2080}},
        {xvExcel50, 2081, {2080, 1}},
        {xvExcel40, 8225, {2080, 2080, 2080, 1985}},
    };
    for (const Case& c : cases) {
        TMemoryStream mem;
        TXLSStream s;
        s.OpenRecords(mem, c.version);
        std::vector<uint8_t> data = Pattern(c.size);
        s.WriteRecord(0x00FC, data.data(), data.size());
        // Only the first piece carries the given id; every later one must be CONTINUE, and joining
        // them in order must give back the data.
        auto recs = ParseRecords(mem.Bytes());
        ASSERT_EQ(PieceSizes(recs), c.pieces) << c.size << " v" << c.version;
        EXPECT_EQ(recs[0].id, 0x00FC);
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < recs.size(); ++i) {
            if (i) {
                EXPECT_EQ(recs[i].id, BIFFRECID_CONTINUE);
            }
            joined.insert(joined.end(), recs[i].data.begin(), recs[i].data.end());
        }
        EXPECT_EQ(joined, data);
    }
}

TEST(XLSStreamWrite, WriteUnderBeginRecordPatchesEachPiece) {
    // Written in uneven chunks, so splits fall inside a chunk, and at exactly the limit.
    for (size_t total : {size_t(0), size_t(1), size_t(8224), size_t(8225), size_t(16448), size_t(16449), size_t(30000)}) {
        TMemoryStream mem;
        TXLSStream s;
        s.OpenRecords(mem, xvExcel97);
        s.WriteHeader(0x0001, 0);  // a record before, untouched
        // The header is written with length 0 after BeginRecord, so the stream must fill in each
        // piece's real length when it splits and at EndRecord.
        s.BeginRecord(8224);
        s.WriteHeader(0x00EB, 0);
        std::vector<uint8_t> data = Pattern(total);
        for (size_t done = 0; done < total;) {
            // Chunk sizes go 1000, 2000, 4000, 1334 and so on, so the 8224-byte limit falls inside
            // a chunk rather than at its end.
            size_t n = std::min<size_t>(total - done, 1000 + done % 3333);
            s.Write(data.data() + done, n);
            done += n;
        }
        s.EndRecord();
        s.WriteHeader(0x000A, 0);
        auto recs = ParseRecords(mem.Bytes());
        ASSERT_GE(recs.size(), 3u);
        EXPECT_EQ(recs.front().id, 0x0001);
        EXPECT_EQ(recs.back().id, 0x000A);
        std::vector<uint8_t> joined;
        // Records between the one before and the one after are the pieces; all but the last must
        // be exactly full.
        for (size_t i = 1; i + 1 < recs.size(); ++i) {
            EXPECT_EQ(recs[i].id, i == 1 ? 0x00EB : BIFFRECID_CONTINUE);
            EXPECT_LE(recs[i].data.size(), 8224u);
            if (i + 2 < recs.size()) {
                EXPECT_EQ(recs[i].data.size(), 8224u);
            }
            joined.insert(joined.end(), recs[i].data.begin(), recs[i].data.end());
        }
        EXPECT_EQ(joined, data) << total;
        // A write that exactly fills a piece opens no CONTINUE.
        size_t expectedPieces = total == 0 ? 1 : (total + 8223) / 8224;
        EXPECT_EQ(recs.size() - 2, expectedPieces) << total;
    }
}

TEST(XLSStreamWrite, StringWriters) {
    TMemoryStream mem;
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    // The five bytes are option 1 and then "A" and "B" as 16-bit characters, so the written count
    // is (5 − 1) / 2 = 2, followed by every byte unchanged.
    s.WriteUnicodeStr16(std::string("\x01" "A\0B\0C", 6).substr(0, 5));  // option 1, 4 bytes: 2 chars
    s.WriteUnicodeStr16("");
    // Option 0 means 8-bit characters, so three follow; the count here is a single byte.
    s.WriteUnicodeStr8(std::string("\0abc", 4));
    // The option byte comes out as 1 and the characters as 16-bit little-endian, 0x0107 being 07
    // 01.
    s.WriteWideStr16(u"\u0107x");
    s.WriteWideStr16(u"");
    // Four 16-bit little-endian values.
    s.WriteArea(1, 2, 3, 4);
    std::vector<uint8_t> want = {2, 0, 1, 'A', 0, 'B', 0,  // count 2, then all 5 bytes
                                 0, 0,                    // empty: the count only
                                 3, 0, 'a', 'b', 'c',     // 8-bit count
                                 2, 0, 1, 0x07, 0x01, 'x', 0,
                                 0, 0,
                                 1, 0, 2, 0, 3, 0, 4, 0};
    EXPECT_EQ(mem.Bytes(), want);
}

// Builds raw record bytes.
std::vector<uint8_t> Rec(uint16_t id, const std::vector<uint8_t>& data) {
    // Header of id and length, each two bytes little-endian, then the data.
    std::vector<uint8_t> b = {uint8_t(id), uint8_t(id >> 8), uint8_t(data.size()), uint8_t(data.size() >> 8)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(XLSStreamRead, ContinuedReadHonoursTheLengthOfEachPiece) {
    // Another writer split a record at 100, 3 and 0 bytes, with GELFRAME and MSODRAWINGGROUP
    // pieces between; our split at 8224 is read back too.
    std::vector<uint8_t> data = Pattern(100 + 3 + 50 + 40);
    auto part = [&](size_t a, size_t n) { return std::vector<uint8_t>(data.begin() + a, data.begin() + a + n); };
    TMemoryStream mem(Cat({Rec(0x00EB, part(0, 100)), Rec(BIFFRECID_CONTINUE, part(100, 3)), Rec(BIFFRECID_CONTINUE, {}),
                           Rec(BIFFRECID_GELFRAME, part(103, 50)), Rec(BIFFRECID_MSODRAWINGGROUP, part(153, 40)),
                           Rec(0x000A, {})}));
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    TRecordHeader h;
    ASSERT_EQ(s.ReadHeader(h), 4u);
    EXPECT_EQ(h.Id, 0x00EB);
    s.BeginContinuedRead();
    std::vector<uint8_t> got(data.size());
    size_t done = 0;
    // The chunk sizes sum to 193 and cross every piece boundary: 7 stays in the first piece, 96
    // ends at 103, 1 steps over the empty CONTINUE into GELFRAME, and 89 runs from 104 to 193,
    // crossing into MSODRAWINGGROUP at 153.
    for (size_t chunk : {size_t(7), size_t(96), size_t(1), size_t(89)}) {
        ASSERT_EQ(s.Read(got.data() + done, chunk), chunk);
        done += chunk;
    }
    s.EndContinuedRead();
    EXPECT_EQ(got, data);
    // After EndContinuedRead the next header read must be the record that follows the last piece.
    ASSERT_EQ(s.ReadHeader(h), 4u);
    EXPECT_EQ(h.Id, 0x000A);

    // Our own writer's split at 8224 and 16449 bytes.
    for (size_t total : {size_t(8224), size_t(8225), size_t(16449)}) {
        TMemoryStream m2;
        TXLSStream w;
        w.OpenRecords(m2, xvExcel97);
        std::vector<uint8_t> big = Pattern(total);
        w.WriteRecord(0x00EB, big.data(), big.size());
        w.WriteHeader(0x000A, 0);
        // The writer left the position at the end, so the reader must start from byte 0.
        m2.Seek(0, soBeginning);
        TXLSStream r;
        r.OpenRecords(m2, xvExcel97);
        r.ReadHeader(h);
        r.BeginContinuedRead();
        std::vector<uint8_t> back(total);
        ASSERT_EQ(r.Read(back.data(), total), total);
        r.EndContinuedRead();
        EXPECT_EQ(back, big);
        r.ReadHeader(h);
        EXPECT_EQ(h.Id, 0x000A) << total;
    }
}

TEST(XLSStreamRead, ContinuedReadFailsWithoutContinueAndStopsAtTheEnd) {
    TMemoryStream mem(Cat({Rec(0x00EB, Pattern(10)), Rec(0x0006, Pattern(10))}));
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    TRecordHeader h;
    s.ReadHeader(h);
    s.BeginContinuedRead();
    uint8_t buf[20];
    try {
        // Asking for 20 bytes from a 10-byte record reaches a following record that is not
        // CONTINUE, which must throw.
        s.Read(buf, 20);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "CONTINUE record is missing");
    }

    TMemoryStream cut(Cat({Rec(0x00EB, Pattern(10)), Rec(BIFFRECID_CONTINUE, Pattern(5))}));
    TXLSStream t;
    t.OpenRecords(cut, xvExcel97);
    t.ReadHeader(h);
    t.BeginContinuedRead();
    // Here the stream simply ends after 10 + 5 bytes, so the read returns what it found.
    EXPECT_EQ(t.Read(buf, 20), 15u);  // short at the end of the stream, no failure
}

TEST(XLSStreamRead, PeekSeekAndShortHeaders) {
    // One 8-byte record (4-byte header and 4 data bytes) followed by a 2-byte tail too short for a
    // header.
    TMemoryStream mem(Cat({Rec(0x0809, Pattern(4)), {0x0A, 0x00}}));
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    // Peeking leaves the position where it was.
    EXPECT_EQ(s.PeekRecordId(), 0x0809);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.Seek(5, 3), 0);  // unknown origin: nothing happens
    EXPECT_EQ(s.GetPosition(), 0);
    TRecordHeader h;
    ASSERT_EQ(s.ReadHeader(h), 4u);
    EXPECT_EQ(h.Length, 4);
    EXPECT_EQ(s.Seek(4, soCurrent), 8);
    EXPECT_EQ(s.PeekRecordId(), 0);  // only 2 bytes left
    EXPECT_EQ(s.GetPosition(), 8);
    // A short header reports how many bytes it consumed: 2, which moves the position from 8 to 10.
    EXPECT_EQ(s.ReadHeader(h), 2u);
    EXPECT_EQ(s.PeekRecordId(), 0);
    EXPECT_EQ(s.GetPosition(), 10);
    // 10 − 2 = 8.
    EXPECT_EQ(s.Seek(-2, soEnd), 8);
}

TEST(XLSStreamRead, UnicodeCharsAreLatin1OrUtf16) {
    int saved = AnsiCodePage();
    // Option-0 bytes must map straight to code points, not through the ANSI code page.
    SetAnsiCodePage(1250);  // 0xE9 would be another letter in the ANSI code page
    TMemoryStream mem({0, 0xE9, 'a', 1, 0x07, 0x01, 'b', 0, 1, 'z'});
    TXLSStream s;
    s.OpenRecords(mem, xvExcel97);
    std::u16string t;
    // Option 0 and 0xE9, 'a': three bytes for two characters, 0xE9 becoming U+00E9.
    EXPECT_EQ(s.ReadUnicodeChars(2, t), 3u);
    EXPECT_EQ(t, u"\u00E9a");
    // Option 1, then 07 01 and 'b' 0: five bytes.
    EXPECT_EQ(s.ReadUnicodeChars(2, t), 5u);
    EXPECT_EQ(t, u"\u0107b");
    // Option 1 and a single 'z' byte left: the two bytes consumed are counted, and the string
    // stays empty.
    EXPECT_EQ(s.ReadUnicodeChars(5, t), 2u);  // cut short by the end of the stream
    EXPECT_EQ(t, u"");
    SetAnsiCodePage(saved);
}

// ---- files

struct TempDir {
    // Named by process id so parallel test processes get separate folders; any leftover from an
    // earlier run is removed first.
    fs::path dir = fs::temp_directory_path() / ("orv2_io_" + std::to_string(::getpid()));
    TempDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string operator/(const char* name) const { return (dir / name).string(); }
};

TEST(XLSStreamFiles, PlainFileVersionsFromTheFirstRecord) {
    TempDir tmp;
    struct Case {
        std::vector<uint8_t> head;
        TExcelVersion v;
    } cases[] = {{{0x09, 0x00, 4, 0}, xvExcel21}, {{0x09, 0x02, 6, 0}, xvExcel30}, {{0x09, 0x04, 6, 0}, xvExcel40},
                 {{0x09, 0x08, 6, 0}, xvNone},    {{0x09, 0x03, 6, 0}, xvNone},    {{0x09, 0x00}, xvNone}};
    for (const Case& c : cases) {
        std::string path = tmp / "plain.xls";
        WriteFileBytes(path, c.head.data(), c.head.size());
        TXLSStream s;
        EXPECT_EQ(s.OpenRead(path), c.v);
        // Detecting the version leaves the stream at the start of the file.
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

TEST(XLSStreamFiles, PlainWriteReplacesTheFileOnlyOnClose) {
    TempDir tmp;
    std::string path = tmp / "out.xls";
    const uint8_t old[] = {1, 2, 3};
    WriteFileBytes(path, old, 3);
    {
        TXLSStream s;
        s.OpenWrite(path, xvExcel40);
        s.WriteHeader(0x0409, 0);
        s.Abandon();  // a failed write leaves the old file
    }
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({1, 2, 3}));
    {
        TXLSStream s;
        s.OpenWrite(path, xvExcel40);
        s.WriteHeader(0x0409, 0);
    }  // destroyed without Close: nothing saved either
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({1, 2, 3}));
    TXLSStream s;
    s.OpenWrite(path, xvExcel40);
    s.WriteHeader(0x0409, 0);
    s.Close();
    // BOF id 0x0409 with length 0, as the four header bytes.
    EXPECT_EQ(ReadFileBytes(path), std::vector<uint8_t>({0x09, 0x04, 0, 0}));
    TXLSStream r;
    EXPECT_EQ(r.OpenRead(path), xvExcel40);
    // With no path and no target stream, opening for writing throws.
    EXPECT_THROW(r.OpenWrite("", xvExcel97), Exception);
}

// A compound file in memory with the given streams (name, bytes) and storages (names).
std::vector<uint8_t> MakeCompound(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& streams,
                                  const std::vector<std::u16string>& storages = {}) {
    // Each storage gets one stream so that it is not empty.
    auto f = CompoundFile::CreateInMemory();
    CompoundStorage root = f->Root();
    for (const auto& [name, bytes] : streams) root.CreateStream(name).Write(bytes.data(), bytes.size());
    for (const auto& name : storages) {
        CompoundStorage st = root.CreateStorage(name);
        st.CreateStream(u"inner").Write("x", 1);
    }
    return f->Serialize();
}

TEST(XLSStreamCompound, WorkbookIsPreferredAndNamesMatchWithoutCase) {
    struct Case {
        std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams;
        TExcelVersion v;
        size_t size;
    } cases[] = {
        {{{u"Book", Pattern(10)}, {u"Workbook", Pattern(20)}}, xvExcel97, 20},
        {{{u"WORKBOOK", Pattern(30)}}, xvExcel97, 30},
        {{{u"book", Pattern(40)}}, xvExcel50, 40},
    };
    for (const Case& c : cases) {
        TMemoryStream src(MakeCompound(c.streams));
        TXLSStream s;
        s.SetSourceStream(&src);
        EXPECT_EQ(s.OpenRead(""), c.v);
        EXPECT_EQ(s.StreamSize(), int64_t(c.size));
        std::vector<uint8_t> got(c.size + 5);
        // Asking for 5 bytes more than the stream holds returns only the stream's size.
        EXPECT_EQ(s.Read(got.data(), got.size()), c.size);
        // Reading the compound source leaves the source stream's own position at 0.
        EXPECT_EQ(src.Position(), 0);
    }
    // A name that only begins with "Workbook" does not count.
    TMemoryStream src(MakeCompound({{u"Workbook2", Pattern(3)}}));
    TXLSStream s;
    s.SetSourceStream(&src);
    try {
        s.OpenRead("");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The file is not an Excel workbook");
    }
    EXPECT_FALSE(s.IsOpen());
    // After a failed open the stream is closed and a read returns 0.
    EXPECT_EQ(s.Read(nullptr, 0), 0u);
}

TEST(XLSStreamCompound, WriteToTargetStreamThenReadBack) {
    for (TExcelVersion v : {xvExcel97, xvExcel50}) {
        TMemoryStream target;
        TXLSStream w;
        w.SetTargetStream(&target);
        w.OpenWrite("", v);
        std::vector<uint8_t> data = Pattern(9000);
        w.WriteRecord(0x00FC, data.data(), data.size());
        w.Close();
        auto f = CompoundFile::OpenBytes(target.Bytes().data(), target.Bytes().size());
        auto elems = f->Root().EnumElements();
        ASSERT_EQ(elems.size(), 1u);
        // The stream name follows the version: Workbook for Excel97, Book for Excel50.
        EXPECT_EQ(elems[0].Name, v == xvExcel97 ? u"Workbook" : u"Book");

        TXLSStream r;
        r.SetSourceStream(&target);
        EXPECT_EQ(r.OpenRead(""), v);
        TRecordHeader h;
        r.ReadHeader(h);
        // 9000 bytes split at each version's limit, so the first piece is 8224 or 2080 bytes long.
        EXPECT_EQ(h.Length, v == xvExcel97 ? 8224 : 2080);
    }
}

// Records read whole in place where the stream holds them in one piece, else through the
// header and data reads: the same records at the same positions either way, over the
// 64 KiB window and block edges of a stream on file, in blocks, and in memory.
TEST(XLSStreamCompound, RecordsInPlaceMatchTheRecordsReadPieceByPiece) {
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> stream;
    for (size_t i = 0; stream.size() < 300000; ++i) {
        // Lengths near 8224 every 7th record (record 7 is 8217 bytes), 0 for the other multiples
        // of 3, and otherwise (i × 37) mod 300 (record 1 is 37 bytes). There are enough records to
        // pass 300000 bytes and so cross many windows and blocks.
        const size_t length = i % 7 == 0 ? 8224 - i % 50 : i % 3 == 0 ? 0 : (i * 37) % 300;
        std::vector<uint8_t> data = Pattern(length);
        // The first byte holds the record's index, so two records of equal length and pattern
        // still differ.
        if (!data.empty()) data[0] = uint8_t(i);
        records.push_back(Rec(uint16_t(0x0100 + i % 200), data));
        stream.insert(stream.end(), records.back().begin(), records.back().end());
    }
    TempDir temp;
    const std::string path = temp / "records.xls";
    {
        TXLSStream w;
        w.Save(path, xvExcel97, [&] { w.WriteRaw(stream.data(), stream.size()); });
    }
    std::vector<uint8_t> fileBytes = ReadFileBytes(path);
    TMemoryStream source(fileBytes);
    TMemoryStream plain(stream);
    // Way 0 opens the saved file by path, way 1 reads the same compound bytes from memory, and way
    // 2 reads the bare record stream.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        TXLSStream s;
        if (way == 0) {
            ASSERT_EQ(s.OpenRead(path), xvExcel97);
        } else if (way == 1) {
            s.SetSourceStream(&source);
            ASSERT_EQ(s.OpenRead(""), xvExcel97);
        } else {
            s.OpenRecords(plain, xvExcel97);
        }
        size_t inPlace = 0, at = 0;
        for (const std::vector<uint8_t>& expected : records) {
            TRecordHeader h;
            int64_t start = -1;
            std::vector<uint8_t> got(4);
            // A null result means the record lies across an edge. start is then filled from
            // GetPosition before the header is read, so both branches check the same record start.
            if (const uint8_t* data = s.ReadRecordInPlace(h, start)) {
                ++inPlace;
                got.insert(got.end(), data, data + h.Length);
            } else {
                start = s.GetPosition();
                ASSERT_EQ(s.ReadHeader(h), 4u);
                got.resize(4 + h.Length);
                ASSERT_EQ(s.ReadRecordData(h.Id, got.data() + 4, h.Length), h.Length);
            }
            // The header is rebuilt from h so the whole record, header included, is compared with
            // the expected bytes.
            got[0] = uint8_t(h.Id), got[1] = uint8_t(h.Id >> 8), got[2] = uint8_t(h.Length), got[3] = uint8_t(h.Length >> 8);
            ASSERT_EQ(start, int64_t(at));
            ASSERT_EQ(got, expected);
            at += expected.size();
            EXPECT_EQ(s.GetPosition(), int64_t(at));
        }
        TRecordHeader h;
        int64_t start;
        // At the end of the stream both ways of reading find nothing.
        EXPECT_EQ(s.ReadRecordInPlace(h, start), nullptr);
        EXPECT_EQ(s.ReadHeader(h), 0u);
        // Most records lie within a window or block; those across an edge take the other way.
        EXPECT_GT(inPlace, records.size() * 9 / 10);
        // For a stream on file or in blocks, some record must cross an edge and be read piece by
        // piece; the flat memory stream may hold every record in place.
        if (way < 2) {
            EXPECT_LT(inPlace, records.size());
        }
    }
}

TEST(XLSStreamCompound, PreserveMacrosKeepsEveryStorageAndStreamButTheWorkbookStreams) {
    // Name order: shorter names first, so "Ab" < "Book" < "ZZZZZ" < "Workbook" < "_VBA_PROJECT_CUR".
    TMemoryStream src(MakeCompound({{u"Ab", Pattern(5)}, {u"Book", Pattern(8)}, {u"ZZZZZ", Pattern(6)},
                                    {u"Workbook", Pattern(9)}, {u"\x05SummaryInformation", Pattern(300)}},
                                   {u"_VBA_PROJECT_CUR", u"St"}));
    TExtraObjects kept;
    TXLSStream r;
    r.SetSourceStream(&src);
    r.SetExtraObjects(&kept);
    r.SetPreserveMacros(true);
    ASSERT_EQ(r.OpenRead(""), xvExcel97);
    // Streams wherever the name order puts them; neither "Book" nor "Workbook" is kept.
    ASSERT_EQ(kept.StreamCount(), 3);
    EXPECT_EQ(kept.GetStream(0).Name, u"Ab");
    EXPECT_EQ(kept.GetStream(0).Data, Pattern(5));
    EXPECT_EQ(kept.GetStream(1).Name, u"ZZZZZ");
    EXPECT_EQ(kept.GetStream(2).Name, u"\x05SummaryInformation");
    EXPECT_EQ(kept.GetStream(2).Data, Pattern(300));
    ASSERT_EQ(kept.Count(), 2);  // storages wherever they come
    EXPECT_EQ(kept.GetItem(0).Name, u"St");
    EXPECT_EQ(kept.GetItem(1).Name, u"_VBA_PROJECT_CUR");
    // An index past the two storages throws.
    EXPECT_THROW(kept.GetItem(2), Exception);
    r.Close();

    TMemoryStream target;
    TXLSStream w;
    w.SetTargetStream(&target);
    w.SetExtraObjects(&kept);
    w.SetPreserveMacros(true);
    w.OpenWrite("", xvExcel97);
    w.WriteHeader(0x000A, 0);
    w.WriteExtraObjects();
    w.Close();
    auto f = CompoundFile::OpenBytes(target.Bytes().data(), target.Bytes().size());
    std::vector<std::u16string> names;
    for (const auto& e : f->Root().EnumElements()) names.push_back(e.Name);
    // Streams and storages interleave in name order, length first: 2, 2, 5, 8, 16 and 19
    // characters.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Ab", u"St", u"ZZZZZ", u"Workbook", u"_VBA_PROJECT_CUR",
                                                  u"\x05SummaryInformation"}));
    std::vector<uint8_t> summary(300);
    EXPECT_EQ(f->Root().OpenStream(u"\x05SummaryInformation").Read(summary.data(), summary.size()), 300u);
    EXPECT_EQ(summary, Pattern(300));

    // Without PreserveMacros nothing is written but the workbook stream.
    TMemoryStream plain;
    TXLSStream p;
    p.SetTargetStream(&plain);
    p.SetExtraObjects(&kept);
    p.SetPreserveMacros(false);
    p.OpenWrite("", xvExcel97);
    p.WriteHeader(0x000A, 0);
    p.WriteExtraObjects();
    p.Close();
    EXPECT_EQ(CompoundFile::OpenBytes(plain.Bytes().data(), plain.Bytes().size())->Root().EnumElements().size(), 1u);
    // The kept storage came through with its own stream inside, opened here by names in another
    // case.
    CompoundStream inner = f->Root().OpenStorage(u"_vba_project_cur").OpenStream(u"INNER");
    char c = 0;
    EXPECT_EQ(inner.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'x');
}

}  // namespace
}  // namespace xls
