#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "common/test_common.h"
#include "platform/codepage.h"
#include "platform/cfb/compound_file.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace xls {
namespace {

namespace fs = std::filesystem;

using testcommon::RunOracle;

std::string Sha256(const std::vector<uint8_t>& data) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, data.size(), data.data());
    uint8_t d[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof d, d);
    std::string hex;
    char b[3];
    for (uint8_t x : d) {
        std::snprintf(b, sizeof b, "%02x", x);
        hex += b;
    }
    return hex;
}

std::string HexName(const std::u16string& name) {
    std::string out;
    char b[5];
    for (char16_t c : name) {
        std::snprintf(b, sizeof b, "%04x", unsigned(c));
        out += b;
    }
    return out;
}

// Our tree in the line format of tests/scripts/cfb_dump.py.
void Dump(const CompoundStorage& st, const std::string& prefix, std::set<std::string>& out) {
    for (const TStorageElement& e : st.EnumElements()) {
        std::string path = prefix + HexName(e.Name);
        if (e.Type == TStorageElementType::Stream) {
            CompoundStream s = st.OpenStream(e.Name);
            std::vector<uint8_t> data(s.Size());
            EXPECT_EQ(s.Read(data.data(), data.size()), data.size());
            out.insert("S\t" + path + "\t" + std::to_string(data.size()) + "\t" + Sha256(data));
        } else {
            out.insert("D\t" + path + "\t0\t-");
            Dump(st.OpenStorage(e.Name), path + "/", out);
        }
    }
}

std::set<std::string> DumpOurs(CompoundFile& f) {
    std::set<std::string> out;
    Dump(f.Root(), "", out);
    return out;
}

// olefile's view of each file: path -> lines, or "ERROR ..." as the only line.
std::map<std::string, std::set<std::string>> DumpOlefile(const std::vector<std::string>& files, bool strict) {
    std::vector<std::string> arguments{std::string(ORV2_SCRIPTS) + "/cfb_dump.py"};
    if (strict) arguments.push_back("--strict");
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::map<std::string, std::set<std::string>> out;
    std::istringstream in(testcommon::RunPython(arguments, nullptr, testcommon::Stderr::Joined));
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.rfind("FILE ", 0) == 0) {
            current = line.substr(5);
            out[current];
        } else {
            out[current].insert(line);
        }
    }
    return out;
}

struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("orv2_cfb_" + std::to_string(::getpid()));
    TempDir() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    std::mt19937 r(seed);
    for (auto& b : v) b = uint8_t(r());
    return v;
}

void Put(CompoundStorage st, const std::u16string& name, const std::vector<uint8_t>& data) {
    CompoundStream s = st.CreateStream(name);
    s.Write(data.data(), data.size());
}

TEST(CompoundFileNames, OrderIsLengthFirstThenUpperCase) {
    EXPECT_LT(CompareElementNames(u"Zz", u"aaa"), 0);
    EXPECT_EQ(CompareElementNames(u"book", u"BOOK"), 0);
    EXPECT_LT(CompareElementNames(u"abc", u"ABD"), 0);
    EXPECT_GT(CompareElementNames(u"_", u"Z"), 0);  // '_' (0x5F) after 'Z' (0x5A)

    auto f = CompoundFile::CreateInMemory();
    CompoundStorage root = f->Root();
    for (const char16_t* n : {u"Workbook", u"b", u"\x05SummaryInformation", u"Ab", u"aC", u"_VBA"}) Put(root, n, {1});
    std::vector<std::u16string> names;
    for (const auto& e : root.EnumElements()) names.push_back(e.Name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"b", u"Ab", u"aC", u"_VBA", u"Workbook", u"\x05SummaryInformation"}));
    // Case-insensitive open; create replaces.
    EXPECT_TRUE(root.HasElement(u"WORKBOOK"));
    Put(root, u"WORKBOOK", {1, 2});
    EXPECT_EQ(root.EnumElements().size(), 6u);
    EXPECT_EQ(root.OpenStream(u"workbook").Size(), 2u);
    EXPECT_THROW(root.OpenStorage(u"Workbook"), Exception);
    EXPECT_THROW(root.CreateStream(u"a/b"), Exception);
    EXPECT_THROW(root.CreateStream(std::u16string(32, u'x')), Exception);
}

TEST(CompoundFileStream, SeekOverwriteAndExtend) {
    auto f = CompoundFile::CreateInMemory();
    CompoundStream s = f->Root().CreateStream(u"s");
    s.Write("abcdef", 6);
    s.Seek(2, 0);
    s.Write("XY", 2);
    s.Seek(2, 2);  // beyond the end: the gap reads as zeros
    s.Write("!", 1);
    EXPECT_EQ(s.Size(), 9u);
    s.Seek(0, 0);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, sizeof buf), 9u);
    EXPECT_EQ(std::string(buf, 9), std::string("abXYef\0\0!", 9));
    s.Seek(7, 0);  // across the end: two bytes overwritten, two appended
    s.Write("uvwx", 4);
    EXPECT_EQ(s.Size(), 11u);
    s.Seek(0, 0);
    EXPECT_EQ(s.Read(buf, sizeof buf), 11u);
    EXPECT_EQ(std::string(buf, 11), std::string("abXYef\0uvwx", 11));
    EXPECT_THROW(s.Seek(-1, 0), Exception);

    // An opened file is read-only in memory.
    auto bytes = f->Serialize();
    auto g = CompoundFile::OpenBytes(bytes.data(), bytes.size());
    CompoundStream r = g->Root().OpenStream(u"S");
    EXPECT_THROW(r.Write("x", 1), Exception);
    EXPECT_THROW(g->Root().CreateStream(u"t"), Exception);
}

// Every compound file of the corpus reads exactly as olefile reads it.
TEST(CompoundFileCorpus, ElementsAndStreamBytesMatchOlefile) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(testcommon::CorpusDir()))
        if (e.is_regular_file() && CompoundFile::IsCompoundFile(e.path().string())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 50u);
    auto oracle = DumpOlefile(files, false);
    int compared = 0;
    for (const auto& path : files) {
        const auto& want = oracle[path];
        bool refused = !want.empty() && want.begin()->rfind("ERROR", 0) == 0;
        try {
            auto f = CompoundFile::OpenFile(path);
            EXPECT_FALSE(refused) << path << ": olefile refused it: " << *want.begin();
            EXPECT_EQ(DumpOurs(*f), want) << path;
            ++compared;
        } catch (const Exception& e) {
            ADD_FAILURE() << path << ": " << e.what();
        }
    }
    EXPECT_EQ(compared, int(files.size()));
}

// A tree with streams on both sides of 4096 bytes, nested storages, class ids, state bits,
// enough siblings for a deep red-black tree, and one stream that needs DIFAT sectors.
std::unique_ptr<CompoundFile> BuildSample(bool huge) {
    auto f = CompoundFile::CreateInMemory();
    CompoundStorage root = f->Root();
    unsigned seed = 1;
    for (size_t size : {0, 1, 63, 64, 65, 4095, 4096, 4097, 10000, 70000})
        Put(root, u"s" + AsciiToWide(std::to_string(size)), Pattern(size, seed++));
    CompoundStorage a = root.CreateStorage(u"StorageA");
    a.SetClassId({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    a.SetStateBits(0x12345678);
    for (int i = 0; i < 40; ++i) Put(a, u"child" + AsciiToWide(std::to_string(i)), Pattern(100 + 150 * i, seed++));
    CompoundStorage b = a.CreateStorage(u"B");
    CompoundStorage c = b.CreateStorage(u"C");
    Put(c, u"deep", Pattern(5000, seed++));
    root.CreateStorage(u"empty");
    if (huge) Put(root, u"huge", Pattern(8 * 1024 * 1024 + 3, seed++));  // FAT of more than 109 sectors
    return f;
}

// Writes count random bytes at offset at of the stream, and the same into model, which
// holds what the stream should read.
void WriteRandom(CompoundStream& s, std::vector<uint8_t>& model, std::mt19937& random, size_t at, size_t count) {
    std::vector<uint8_t> data(count);
    for (auto& b : data) b = uint8_t(random());
    s.Seek(int64_t(at), 0);
    s.Write(data.data(), data.size());
    if (model.size() < at + count) model.resize(at + count, 0);
    std::copy(data.begin(), data.end(), model.begin() + std::ptrdiff_t(at));
}

// Streams hold their bytes in blocks of 64 KiB: writes, gaps, cuts and reads that cross
// block ends give the bytes a flat buffer gives, before and after a save and an open.
TEST(CompoundFileStream, LargeStreamsAcrossBlockEnds) {
    constexpr size_t kBlock = 65536;
    auto f = CompoundFile::CreateInMemory();
    CompoundStream s = f->Root().CreateStream(u"big");
    std::vector<uint8_t> model;
    std::mt19937 random(7);
    auto write = [&](size_t at, size_t count) { WriteRandom(s, model, random, at, count); };
    write(0, 100);                        // a small first block
    write(100, 3 * kBlock);               // grows it, then whole blocks
    write(kBlock - 3, 7);                 // across a block end
    write(5 * kBlock + 10, 20);           // beyond the end: the gap reads as zeros
    s.SetSize(4 * kBlock + 1);            // cut inside a block
    model.resize(4 * kBlock + 1);
    s.SetSize(4 * kBlock + 300);          // lengthened with zeros
    model.resize(4 * kBlock + 300, 0);
    write(4 * kBlock - 1, 2);
    ASSERT_EQ(s.Size(), model.size());
    auto readAll = [&](CompoundStream& from) {
        std::vector<uint8_t> got(model.size() + 5);
        from.Seek(0, 0);
        size_t n = 0;
        for (size_t step = 1000; n < got.size();) {  // reads of odd sizes across the ends
            size_t r = from.Read(got.data() + n, std::min(step, got.size() - n));
            if (r == 0) break;
            n += r;
        }
        got.resize(n);
        return got;
    };
    EXPECT_EQ(readAll(s), model);
    auto bytes = f->Serialize();
    auto g = CompoundFile::OpenBytes(bytes.data(), bytes.size());
    CompoundStream r = g->Root().OpenStream(u"big");
    EXPECT_EQ(readAll(r), model);
}

TEST(CompoundFileWriter, OlefileStrictAndGsfReadWhatWeWrite) {
    TempDir tmp;
    auto f = BuildSample(true);
    std::string path = tmp / "ours.cfb";
    {
        auto disk = CompoundFile::CreateFile(path);
        CompoundStorage root = disk->Root();
        f->Root().CopyTo(root);
        disk->Commit();
    }
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes, f->Serialize());
    EXPECT_GT(bytes[0x48], 0);  // DIFAT sectors in use
    std::set<std::string> ours = DumpOurs(*f);
    auto strict = DumpOlefile({path}, true);
    EXPECT_EQ(strict[path], ours);

    // gsf: the same elements and sizes, and the bytes of a few streams.
    std::istringstream list(RunOracle({"gsf", "list", path}));
    std::set<std::string> gsfNames;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream w(line);
        std::vector<std::string> words;
        std::string word;
        while (w >> word) words.push_back(word);
        if (words.size() < 3 || words.back() == "*root*") continue;
        gsfNames.insert(words[0] + " " + words[words.size() - 2] + " " + words.back());
    }
    std::set<std::string> want;
    std::function<void(const CompoundStorage&, const std::string&)> walk = [&](const CompoundStorage& st,
                                                                                 const std::string& prefix) {
        for (const auto& e : st.EnumElements()) {
            std::string name = prefix + WideToUtf8(e.Name);
            if (e.Type == TStorageElementType::Stream) {
                want.insert("f " + std::to_string(e.Size) + " " + name);
            } else {
                CompoundStorage sub = st.OpenStorage(e.Name);
                // gsf lists a storage without children as an empty file.
                want.insert((sub.EnumElements().empty() ? "f 0 " : "d 0 ") + name);
                walk(sub, name + "/");
            }
        }
    };
    walk(f->Root(), "");
    EXPECT_EQ(gsfNames, want);
    for (const char* name : {"s4095", "s4097", "huge"}) {
        std::string out = RunOracle({"gsf", "cat", path, name});
        CompoundStream s = f->Root().OpenStream(AsciiToWide(name));
        std::vector<uint8_t> data(s.Size());
        s.Read(data.data(), data.size());
        EXPECT_TRUE(out.size() == data.size() && std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(out.data())))
            << name;
    }

    // And our own reader gives the same tree back, with class id and state bits.
    auto back = CompoundFile::OpenBytes(bytes.data(), bytes.size());
    EXPECT_EQ(DumpOurs(*back), ours);
    CompoundStorage a = back->Root().OpenStorage(u"storagea");
    EXPECT_EQ(a.StateBits(), 0x12345678u);
    EXPECT_EQ(a.ClassId()[15], 16);
}

// A saved file whose main stream goes to the file as it is written: writes that cross the
// buffer, fill in bytes already in the file, leave gaps, read back and cut or lengthen the
// stream give the file a flat buffer gives, beside other streams and storages, whatever
// the stream's size (the mini stream below 4096 bytes). olefile (strict) and gsf read it
// as our reader does.
TEST(CompoundFileWriter, AStreamOnOutputIsSavedAsWritten) {
    TempDir tmp;
    constexpr size_t kBuffer = size_t(1) << 20;
    struct Case {
        const char* name;
        size_t size;  // of the writes at the end, in pieces of up to 3000 and 40000 bytes
        bool edits;   // then writes before the end, a gap, a cut and a lengthening
    };
    const Case cases[] = {{"empty", 0, false},      {"small", 100, false},     {"below mini cutoff", 4095, false},
                          {"at mini cutoff", 4096, false}, {"cut to small", 9000, true}, {"large", 3 * kBuffer + 77, true}};
    std::vector<std::string> paths;
    std::vector<std::set<std::string>> wanted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / (std::string(c.name) + ".cfb");
        std::vector<uint8_t> model;
        std::mt19937 random(unsigned(c.size));
        auto sample = BuildSample(false);
        CompoundFile::SaveFile(path, [&](CompoundFile& file) {
            CompoundStream s = file.CreateOutputStream(u"Workbook");
            auto write = [&](size_t at, size_t count) { WriteRandom(s, model, random, at, count); };
            for (size_t at = 0, step = 3000; at < c.size; step = step == 3000 ? 40000 : 3000) {
                write(at, std::min(step, c.size - at));
                at += std::min(step, c.size - at);
            }
            if (c.edits) {
                write(2, 4);                             // in the file, or in the buffer of a small one
                write(c.size / 2, 5000);                 // across the buffer's start
                write(c.size + 100, 10);                 // beyond the end: a gap of zeros
                std::vector<uint8_t> back(model.size());
                s.Seek(0, 0);
                EXPECT_EQ(s.Read(back.data(), back.size()), back.size());
                EXPECT_EQ(back, model);
                const size_t cut = c.size > kBuffer ? kBuffer - 10 : 3000;
                s.SetSize(cut);
                model.resize(cut);
                write(cut + 50, 20);
                s.SetSize(cut + 100);
                model.resize(cut + 100, 0);
            }
            CompoundStorage root = file.Root();
            sample->Root().CopyTo(root);
        });
        auto expected = CompoundFile::CreateInMemory();
        Put(expected->Root(), u"Workbook", model);
        CompoundStorage root = expected->Root();
        sample->Root().CopyTo(root);
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.size() % 512, 0u);
        auto back = CompoundFile::OpenBytes(bytes.data(), bytes.size());
        EXPECT_EQ(DumpOurs(*back), DumpOurs(*expected));
        paths.push_back(path);
        wanted.push_back(DumpOurs(*expected));
        std::string cat = RunOracle({"gsf", "cat", path, "Workbook"});
        EXPECT_TRUE(cat.size() == model.size() && std::equal(model.begin(), model.end(), reinterpret_cast<const uint8_t*>(cat.data())));
    }
    auto strict = DumpOlefile(paths, true);
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(strict[paths[i]], wanted[i]) << paths[i];
}

// A save that fails half-way leaves the old file as it was and no other file beside it.
TEST(CompoundFileWriter, AFailedStreamedSaveKeepsTheOldFile) {
    TempDir tmp;
    const std::string path = tmp / "kept.cfb";
    auto old = BuildSample(false);
    std::vector<uint8_t> oldBytes = old->Serialize();
    WriteFileBytes(path, oldBytes.data(), oldBytes.size());
    EXPECT_THROW(CompoundFile::SaveFile(path,
                                        [&](CompoundFile& file) {
                                            CompoundStream s = file.CreateOutputStream(u"Workbook");
                                            std::vector<uint8_t> data(3 << 20, 7);
                                            s.Write(data.data(), data.size());
                                            throw Exception("stopped");
                                        }),
                 Exception);
    EXPECT_EQ(ReadFileBytes(path), oldBytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.dir), fs::directory_iterator()), 1);
}

TEST(CompoundFileWriter, GsfFolderSurvivesReadCopyToWrite) {
    TempDir tmp;
    fs::path src = tmp.dir / "src";
    fs::create_directories(src / "sub" / "deeper" / "deepest");
    fs::create_directories(src / "other");
    auto file = [&](const fs::path& p, size_t n, unsigned seed) {
        auto d = Pattern(n, seed);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
    };
    file(src / "a.txt", 6, 1);
    file(src / "empty", 0, 2);
    file(src / "sub" / "big.bin", 100000, 3);
    file(src / "sub" / "edge", 4096, 4);
    file(src / "sub" / "deeper" / "c", 4095, 5);
    file(src / "sub" / "deeper" / "deepest" / "d", 9000, 6);
    file(src / "other" / "x", 700, 7);
    std::string made = tmp / "gsf.ole";
    RunOracle({"gsf", "createole", made, "src"}, nullptr, testcommon::Stderr::Dropped, {.Dir = tmp.dir.string()});
    ASSERT_TRUE(FileExists(made));

    auto in = CompoundFile::OpenFile(made);
    auto out = CompoundFile::CreateInMemory();
    CompoundStorage root = out->Root();
    in->Root().CopyTo(root);
    std::string written = tmp / "copy.ole";
    auto bytes = out->Serialize();
    WriteFileBytes(written, bytes.data(), bytes.size());

    auto oracle = DumpOlefile({made, written}, true);
    EXPECT_EQ(oracle[made], oracle[written]);
    EXPECT_EQ(oracle[made].size(), 12u);  // 5 storages and 7 streams
    EXPECT_EQ(DumpOurs(*in), oracle[made]);
    std::string catMade = RunOracle({"gsf", "cat", made, "src/sub/deeper/deepest/d"});
    std::string catOurs = RunOracle({"gsf", "cat", written, "src/sub/deeper/deepest/d"});
    EXPECT_EQ(catMade.size(), 9000u);
    EXPECT_EQ(catMade, catOurs);
}

TEST(CompoundFileCopy, CopyToMergesStoragesAndReplacesStreams) {
    auto from = CompoundFile::CreateInMemory();
    CompoundStorage fr = from->Root();
    fr.SetClassId({9});
    CompoundStorage s = fr.CreateStorage(u"S");
    s.SetStateBits(7);
    Put(s, u"new", {1});
    Put(s, u"same", {2, 2});
    auto to = CompoundFile::CreateInMemory();
    CompoundStorage tr = to->Root();
    CompoundStorage ts = tr.CreateStorage(u"s");
    Put(ts, u"old", {3});
    Put(ts, u"SAME", {4});
    fr.CopyTo(tr);
    EXPECT_EQ(tr.ClassId()[0], 9);
    CompoundStorage merged = tr.OpenStorage(u"S");
    EXPECT_EQ(merged.StateBits(), 7u);
    EXPECT_EQ(merged.EnumElements().size(), 3u);
    EXPECT_EQ(merged.OpenStream(u"same").Size(), 2u);
    // The copy is deep: changing the source later leaves it alone.
    Put(s, u"new", {5, 5, 5});
    EXPECT_EQ(merged.OpenStream(u"new").Size(), 1u);
}

// ---- damaged files

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(CompoundFileDamage, DamagedFilesFailWithAMessage) {
    std::vector<uint8_t> good = BuildSample(false)->Serialize();
    const size_t fat = 512 * (1 + Get32(good, 0x4C));  // first FAT sector
    const size_t dir = 512 * (1 + Get32(good, 0x30));
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"short header", [](auto& b) { b.resize(300); }},
        {"bad signature", [](auto& b) { b[0] = 0; }},
        {"sector shift", [](auto& b) { b[0x1E] = 20; }},
        {"FAT count", [](auto& b) { Set32(b, 0x2C, 0x7FFFFFFF); }},
        {"FAT sector out of range", [](auto& b) { Set32(b, 0x4C, 0x00FFFFFF); }},
        {"directory start out of range", [](auto& b) { Set32(b, 0x30, 0x00FFFFFF); }},
        {"FAT loop on the directory", [&](auto& b) { Set32(b, fat + 4 * Get32(b, 0x30), Get32(b, 0x30)); }},
        {"chain into FAT sector", [&](auto& b) { Set32(b, fat + 4 * Get32(b, 0x30), Get32(b, 0x4C)); }},
        {"root is not a root", [&](auto& b) { b[dir + 0x42] = 1; }},
        {"child link out of range", [&](auto& b) { Set32(b, dir + 0x4C, 100000); }},
        {"child link to itself", [&](auto& b) { Set32(b, dir + 0x4C, 0); }},
        {"sibling loop", [&](auto& b) {
             uint32_t c = Get32(b, dir + 0x4C);
             Set32(b, dir + 128 * c + 0x44, c);
         }},
        {"DIFAT chain missing", [](auto& b) { Set32(b, 0x2C, 200); }},
        {"truncated", [](auto& b) { b.resize(b.size() / 3); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.damage(b);
        try {
            CompoundFile::OpenBytes(b.data(), b.size());
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const Exception& e) {
            EXPECT_FALSE(e.Message().empty()) << c.what;
        }
    }
}

TEST(CompoundFileDamage, SizesAreClampedToTheirChains) {
    auto f = CompoundFile::CreateInMemory();
    Put(f->Root(), u"big", Pattern(5000, 1));
    Put(f->Root(), u"small", Pattern(100, 2));
    std::vector<uint8_t> b = f->Serialize();
    const size_t dir = 512 * (1 + Get32(b, 0x30));
    // Entries 1 and 2 are "big" and "small" (name order: 3 letters before 5).
    Set32(b, dir + 128 * 1 + 0x78, 0x7FFFFFFF);  // big claims 2 GB
    Set32(b, dir + 128 * 2 + 0x78, 4000);        // small claims more than its mini chain
    Set32(b, dir + 128 * 2 + 0x7C, 0xDEADBEEF);  // high size word of a version 3 file is ignored
    auto g = CompoundFile::OpenBytes(b.data(), b.size());
    EXPECT_EQ(g->Root().OpenStream(u"big").Size(), 5120u);   // 10 sectors
    EXPECT_EQ(g->Root().OpenStream(u"small").Size(), 128u);  // 2 mini sectors
}

// A file's large streams are read sector run by sector run, from bytes straight into the
// streams' blocks, from a file a window at a time as they are used: a chain in pieces of
// many lengths, in another order than the file's, and a file whose last sector is cut
// short read the same either way, in reads of any size, forwards and back, zeros standing
// for what is cut; a copy and a save of the file opened from disk hold the same bytes.
TEST(CompoundFileRead, ScatteredChainsAndACutLastSector) {
    const std::vector<uint8_t> content = Pattern(300077, 3);  // across four 64 KiB blocks
    auto f = CompoundFile::CreateInMemory();
    Put(f->Root(), u"big", content);
    Put(f->Root(), u"small", Pattern(100, 4));
    const std::vector<uint8_t> laid = f->Serialize();
    const size_t fat = 512 * (1 + Get32(laid, 0x4C)), dir = 512 * (1 + Get32(laid, 0x30));
    std::vector<uint32_t> chain;
    for (uint32_t s = Get32(laid, dir + 128 + 0x74); s != 0xFFFFFFFE; s = Get32(laid, fat + 4 * s)) chain.push_back(s);
    ASSERT_EQ(chain.size(), (content.size() + 511) / 512);
    // The same sectors, handed out to the pieces of the stream in a shuffled order.
    std::vector<std::pair<size_t, size_t>> pieces;  // first logical sector, count
    const size_t lengths[] = {1, 3, 128, 5, 200, 2, 129};
    for (size_t k = 0, i = 0; k < chain.size(); ++i) {
        pieces.emplace_back(k, std::min(lengths[i % 7], chain.size() - k));
        k += pieces.back().second;
    }
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(5));
    std::vector<uint32_t> placed(chain.size());
    size_t next = 0;
    for (const auto& [first, count] : pieces)
        for (size_t j = 0; j < count; ++j) placed[first + j] = chain[next++];
    std::vector<uint8_t> b = laid;
    for (size_t k = 0; k < chain.size(); ++k) {
        std::copy_n(laid.begin() + std::ptrdiff_t(512 * (1 + chain[k])), 512, b.begin() + std::ptrdiff_t(512 * (1 + placed[k])));
        Set32(b, fat + 4 * placed[k], k + 1 < chain.size() ? placed[k + 1] : 0xFFFFFFFE);
    }
    Set32(b, dir + 128 + 0x74, placed[0]);
    // The file's last sector holds one of the stream's: its last 100 bytes are cut.
    ASSERT_EQ(b.size(), 512 * (2 + size_t(*std::max_element(chain.begin(), chain.end()))));
    const size_t cutSector = size_t(std::find(placed.begin(), placed.end(), *std::max_element(chain.begin(), chain.end())) - placed.begin());
    b.resize(b.size() - 100);
    std::vector<uint8_t> expected = content;
    for (size_t i = 512 * cutSector + 412; i < std::min(expected.size(), 512 * cutSector + 512); ++i) expected[i] = 0;
    ASSERT_NE(expected, content);

    TempDir tmp;
    const std::string path = tmp / "scattered.cfb";
    WriteFileBytes(path, b.data(), b.size());
    auto readAll = [](CompoundFile& file) {
        CompoundStream s = file.Root().OpenStream(u"big");
        std::vector<uint8_t> got(s.Size());
        size_t n = 0;
        for (size_t step = 1; n < got.size(); step = step * 7 % 70001 + 1) n += s.Read(got.data() + n, std::min(step, got.size() - n));
        return got;
    };
    auto fromFile = CompoundFile::OpenFile(path);
    auto fromBytes = CompoundFile::OpenBytes(b.data(), b.size());
    EXPECT_EQ(readAll(*fromFile), expected);
    EXPECT_EQ(readAll(*fromBytes), expected);
    std::mt19937 random(9);
    CompoundStream s = fromFile->Root().OpenStream(u"big");
    for (int i = 0; i < 200; ++i) {
        const size_t at = random() % (expected.size() + 10), count = random() % (i % 2 ? 100 : 140000);
        std::vector<uint8_t> got(count);
        s.Seek(int64_t(at), 0);
        got.resize(s.Read(got.data(), got.size()));
        const size_t from = std::min(at, expected.size()), to = std::min(at + count, expected.size());
        ASSERT_EQ(got, std::vector<uint8_t>(expected.begin() + std::ptrdiff_t(from), expected.begin() + std::ptrdiff_t(to)))
            << "at " << at << ", " << count << " bytes";
    }
    const std::set<std::string> tree = DumpOurs(*fromBytes);
    EXPECT_EQ(DumpOurs(*fromFile), tree);
    auto copy = CompoundFile::CreateInMemory();
    CompoundStorage copyRoot = copy->Root();
    fromFile->Root().CopyTo(copyRoot);
    fromFile.reset();
    EXPECT_EQ(DumpOurs(*copy), tree);
    const std::vector<uint8_t> saved = CompoundFile::OpenFile(path)->Serialize();
    EXPECT_EQ(DumpOurs(*CompoundFile::OpenBytes(saved.data(), saved.size())), tree);
}

// Files from the fixture folder that once broke the reader: each opens or fails cleanly.
TEST(CompoundFileDamage, FixturesOpenOrFailCleanly) {
    fs::path dir = fs::path(ORV2_FIXTURES) / "cfb";
    int seen = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".bin") continue;
        ++seen;
        std::vector<uint8_t> b = ReadFileBytes(e.path().string());
        try {
            auto f = CompoundFile::OpenBytes(b.data(), b.size());
            DumpOurs(*f);
        } catch (const Exception&) {
        }
    }
    EXPECT_GT(seen, 0);
}

// Random damage to real files: never a crash, a hang or a huge allocation (the sanitizer
// build checks the first two).
TEST(CompoundFileDamage, RandomDamageToCorpusFiles) {
    ORV2_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(testcommon::CorpusDir()))
        if (e.is_regular_file() && CompoundFile::IsCompoundFile(e.path().string())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::mt19937 rng(12345);
    int failures = 0, opened = 0;
    for (size_t i = 0; i < files.size(); i += 4) {
        std::vector<uint8_t> good = ReadFileBytes(files[i]);
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> b = good;
            // Hit the header and the FAT/directory area hardest.
            for (int k = 0; k < 4; ++k) {
                size_t at = rng() % 3 == 0 ? rng() % 512 : rng() % b.size();
                b[at] = uint8_t(rng());
            }
            try {
                auto f = CompoundFile::OpenBytes(b.data(), b.size());
                DumpOurs(*f);
                ++opened;
            } catch (const Exception&) {
                ++failures;
            }
        }
    }
    EXPECT_GT(opened + failures, 0);
}

}  // namespace
}  // namespace xls
