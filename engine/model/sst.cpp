#include "engine/model/sst.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/biff/biff_records.h"
#include "engine/model/fonts.h"
#include "engine/biff/record_bytes.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

// ---- CRC-32 ----

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr int kChainLimit = 8;
// The root doubles up to 2^20 slots (16 MiB), enough for millions of strings.
constexpr int kMaxRootBits = 20;

const char* kContinueMissing = "CONTINUE record is missing in SST";

uint32_t Crc(uint32_t crc, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The lookup key: the characters, then each run's position (4 bytes) and font, then the
// phonetic data. Only formatted and phonetic entries need it spelled out.
std::string KeyOf(const TSSTEntry& e) {
    std::string key = e.Chars;
    for (const TSSTRun& run : e.Runs()) {
        uint32_t pos = run.Position;
        key.append(reinterpret_cast<const char*>(&pos), sizeof pos);
        key.append(reinterpret_cast<const char*>(&run.Font), sizeof run.Font);
    }
    return key + e.Phonetic();
}

bool IsPlain(const TSSTEntry& e) { return e.Runs().empty() && e.Phonetic().empty(); }

bool SameEntry(const TSSTEntry& a, const TSSTEntry& b) {
    // The width takes part: the 8-bit "AB" and the UTF-16 U+4241 share their bytes.
    if (a.Hash != b.Hash || a.Kind != b.Kind) return false;
    if (IsPlain(a) && IsPlain(b)) return a.Chars == b.Chars;
    return KeyOf(a) == KeyOf(b);
}

void HashEntry(TSSTEntry& e) {
    uint32_t crc = Crc(0xFFFFFFFFu, e.Chars.data(), e.Chars.size());
    for (const TSSTRun& run : e.Runs()) {
        uint32_t pos = run.Position;
        crc = Crc(crc, &pos, sizeof pos);
        crc = Crc(crc, &run.Font, sizeof run.Font);
    }
    e.Hash = Crc(crc, e.Phonetic().data(), e.Phonetic().size());
}

}  // namespace

uint32_t SSTKeyHash(const uint8_t* data, size_t size) { return Crc(0xFFFFFFFFu, data, size); }

// ---- entries ----

const std::vector<TSSTRun>& TSSTEntry::Runs() const {
    static const std::vector<TSSTRun> kNone;
    return Extra ? Extra->Runs : kNone;
}

const std::string& TSSTEntry::Phonetic() const {
    static const std::string kNone;
    return Extra ? Extra->Phonetic : kNone;
}

TSSTEntryExtra& TSSTEntry::MutableExtra() {
    if (!Extra) Extra = std::make_unique<TSSTEntryExtra>();
    return *Extra;
}

// ---- the trie ----

struct TSSTHashTrie::Level {
    Level(int number, int shift, int bits) : Number(number), Shift(shift), Bits(bits), Slots(size_t(1) << bits) {}
    int Number;
    int Shift;  // the hash bits this level looks at: Bits of them from Shift up
    int Bits;
    int Filled = 0;
    struct Slot {
        TSSTEntry* Chain = nullptr;  // newest first, linked through ChainNext
        std::unique_ptr<Level> Sub;
    };
    std::vector<Slot> Slots;

    Slot& SlotOf(uint32_t hash) { return Slots[(hash >> Shift) & (Slots.size() - 1)]; }
    const Slot& SlotOf(uint32_t hash) const { return Slots[(hash >> Shift) & (Slots.size() - 1)]; }
    // The bits a sub-level gets: a byte, or what is left of the hash.
    int SubBits() const { return std::min(8, 32 - (Shift + Bits)); }
};

TSSTHashTrie::TSSTHashTrie() = default;
TSSTHashTrie::~TSSTHashTrie() = default;

TSSTEntry* TSSTHashTrie::Find(const TSSTEntry& key) const {
    const Level* level = root_.get();
    while (level) {
        const auto& slot = level->SlotOf(key.Hash);
        if (slot.Sub) {
            level = slot.Sub.get();
            continue;
        }
        for (TSSTEntry* e = slot.Chain; e; e = e->ChainNext)
            if (SameEntry(*e, key)) return e;
        return nullptr;
    }
    return nullptr;
}

void TSSTHashTrie::Place(Level* level, TSSTEntry* entry) {
    auto& slot = level->SlotOf(entry->Hash);
    if (!slot.Chain) ++level->Filled;
    entry->ChainNext = slot.Chain;
    slot.Chain = entry;
}

TSSTEntry* TSSTHashTrie::Insert(TSSTEntry* entry) { return Store(entry, false); }

TSSTEntry* TSSTHashTrie::Store(TSSTEntry* entry, bool distinct) {
    if (!root_) root_ = std::make_unique<Level>(0, 0, 8);
    Level* level = root_.get();
    for (;;) {
        auto& slot = level->SlotOf(entry->Hash);
        if (slot.Sub) {
            level = slot.Sub.get();
            continue;
        }
        int length = 0;
        for (TSSTEntry* e = slot.Chain; e; e = e->ChainNext, ++length)
            if (!distinct && SameEntry(*e, *entry)) return e;
        if (length < kChainLimit || level->SubBits() <= 0) {
            Place(level, entry);
            ++count_;
            if (count_ > 2 * int(root_->Slots.size()) && root_->Bits < kMaxRootBits) GrowRoot();
            return entry;
        }
        // The chain is full: it becomes a level one byte further into the hash, its
        // entries placed oldest first so that the newest still lead their chains.
        auto sub = std::make_unique<Level>(level->Number + 1, level->Shift + level->Bits, level->SubBits());
        std::array<TSSTEntry*, kChainLimit> chain;
        TSSTEntry* e = slot.Chain;
        for (int i = 0; i < length; ++i, e = e->ChainNext) chain[size_t(i)] = e;
        for (int i = length - 1; i >= 0; --i) Place(sub.get(), chain[size_t(i)]);
        slot.Chain = nullptr;
        slot.Sub = std::move(sub);
        level = slot.Sub.get();
    }
}

void TSSTHashTrie::GrowRoot() {
    std::vector<TSSTEntry*> entries;
    entries.reserve(size_t(count_));
    std::vector<const Level*> todo{root_.get()};
    while (!todo.empty()) {
        const Level* l = todo.back();
        todo.pop_back();
        for (const auto& s : l->Slots) {
            if (s.Sub) todo.push_back(s.Sub.get());
            // Oldest first, as they were placed.
            size_t from = entries.size();
            for (TSSTEntry* e = s.Chain; e; e = e->ChainNext) entries.push_back(e);
            std::reverse(entries.begin() + std::ptrdiff_t(from), entries.end());
        }
    }
    int bits = root_->Bits + 1;
    root_ = std::make_unique<Level>(0, 0, bits);
    count_ = 0;
    // The entries are distinct, so each is simply placed again; the root keeps its size
    // while they are (the count never passes twice the new slots).
    for (TSSTEntry* e : entries) Store(e, true);
}

bool TSSTHashTrie::Remove(TSSTEntry* entry) {
    // The path from the root, to free levels that become empty: the root and a level
    // for each further byte of the hash.
    std::array<std::pair<Level*, Level::Slot*>, 6> path;
    size_t depth = 0;
    Level* level = root_.get();
    while (level && depth < path.size()) {
        auto& slot = level->SlotOf(entry->Hash);
        path[depth++] = {level, &slot};
        if (slot.Sub) {
            level = slot.Sub.get();
            continue;
        }
        TSSTEntry** link = &slot.Chain;
        while (*link && *link != entry) link = &(*link)->ChainNext;
        if (!*link) return false;
        *link = entry->ChainNext;
        entry->ChainNext = nullptr;
        --count_;
        if (slot.Chain) return true;
        --level->Filled;
        for (size_t i = depth - 1; i > 0 && path[i].first->Filled == 0; --i) {
            path[i - 1].second->Sub.reset();
            --path[i - 1].first->Filled;
        }
        return true;
    }
    return false;
}

void TSSTHashTrie::Clear() {
    root_.reset();
    count_ = 0;
}

int TSSTHashTrie::Depth() const {
    int depth = 0;
    std::vector<const Level*> todo;
    if (root_) todo.push_back(root_.get());
    while (!todo.empty()) {
        const Level* l = todo.back();
        todo.pop_back();
        depth = std::max(depth, l->Number + 1);
        for (const auto& s : l->Slots)
            if (s.Sub) todo.push_back(s.Sub.get());
    }
    return depth;
}

// ---- TSST2 ----

TSST2::TSST2(TXFonts* fonts) : fonts_(fonts) {}

TSST2::~TSST2() { Clear(); }

TSSTEntry* TSST2::AddOrReference(std::unique_ptr<TSSTEntry> entry) {
    HashEntry(*entry);
    TSSTEntry* stored = trie_.Insert(entry.get());
    if (stored != entry.get()) {
        ++stored->RefCount;
        return stored;
    }
    // Entries are written in the order they arrived: a file's strings keep their order.
    entry->Prev = last_;
    if (last_) last_->Next = entry.get();
    else first_ = entry.get();
    last_ = entry.get();
    return entry.release();
}

void TSST2::Unlink(TSSTEntry* entry) {
    if (entry->Prev) entry->Prev->Next = entry->Next;
    else first_ = entry->Next;
    if (entry->Next) entry->Next->Prev = entry->Prev;
    else last_ = entry->Prev;
    entry->Prev = entry->Next = nullptr;
}

void TSST2::FreeEntry(TSSTEntry* entry) {
    trie_.Remove(entry);
    Unlink(entry);
    delete entry;
}

TSSTEntry* TSST2::AddString(const std::u16string& text) { return AddFormattedString(text, {}); }

TSSTEntry* TSST2::AddFormattedString(const std::u16string& text, const std::vector<TSSTRun>& runs) {
    if (text.size() > kMaxTextLength)
        throw Exception(Format("Text more than %d characters", int(kMaxTextLength)));
    auto entry = std::make_unique<TSSTEntry>();
    bool wide = false;
    for (char16_t c : text) wide |= c > 0xFF;
    entry->CharCount = uint16_t(text.size());
    entry->Kind = uint8_t((wide ? 1 : 0) | (runs.empty() ? 0 : 8));
    for (char16_t c : text) {
        entry->Chars += char(c & 0xFF);
        if (wide) entry->Chars += char(c >> 8);
    }
    if (!runs.empty()) entry->MutableExtra().Runs = runs;
    entry->SSTIndex = 0xFFFF;
    entry->RefCount = 1;
    ++totalCount_;
    TSSTEntry* added = entry.get();
    TSSTEntry* stored = AddOrReference(std::move(entry));
    // A new entry holds its fonts; an equal stored one holds them already.
    if (stored == added)
        for (const TSSTRun& run : stored->Runs())
            if (run.Font) run.Font->AddRef();
    return stored;
}

bool TSST2::Release(TSSTEntry* entry) {
    if (--entry->RefCount >= 1) return false;
    if (fonts_) {
        for (const TSSTRun& run : entry->Runs()) {
            TXFont* font = run.Font;
            if (!font || font->Index < fonts_->DefaultCount() || font->ChartOwned) continue;
            if (--font->UsageCount < 1) fonts_->Delete(font->Index);
        }
    }
    // A read entry stays listed by its position until the read list is emptied.
    std::replace(readList_.begin(), readList_.end(), entry, static_cast<TSSTEntry*>(nullptr));
    FreeEntry(entry);
    --totalCount_;
    return true;
}

std::u16string TSST2::GetText(const TSSTEntry* entry) {
    std::u16string s(entry->CharCount, u'\0');
    for (size_t i = 0; i < entry->CharCount; ++i) {
        if (entry->IsWide())
            s[i] = char16_t(uint8_t(entry->Chars[2 * i]) | uint8_t(entry->Chars[2 * i + 1]) << 8);
        else
            s[i] = char16_t(uint8_t(entry->Chars[i]));
    }
    return s;
}

TSSTEntry* TSST2::GetReadEntry(int index) const {
    CheckListIndex(index, ReadCount());
    TSSTEntry* e = readList_[size_t(index)];
    if (!e) RaiseListIndexError(index);
    return e;
}

void TSST2::Clear() {
    totalCount_ = 0;
    readList_.clear();
    trie_.Clear();
    while (first_) {
        TSSTEntry* next = first_->Next;
        delete first_;
        first_ = next;
    }
    last_ = nullptr;
}

const TSSTRun& TSST2::GetRun(const TSSTEntry* entry, int i) const {
    if (!entry->HasRuns()) throw Exception("String is not formatted");
    if (i < 0 || i >= int(entry->Runs().size())) throw Exception("FormatIndedx out of range");
    return entry->Runs()[size_t(i)];
}

int TSST2::RunCount(const TSSTEntry* entry) {
    return entry->HasRuns() ? int(entry->Runs().size()) : 0;
}

// ---- reading ----

namespace {

// Reads the SST's data across its CONTINUE records, never past the record being read.
class SSTSource {
public:
    SSTSource(TRecordChannel& s, int left) : s_(s), left_(left) {}

    int Left() const { return left_; }

    void NextRecord() {
        uint16_t id = 0, length = 0;
        if (s_.ReadHeader(id, length) < 4 || id != BIFFRECID_CONTINUE)
            throw Exception(kContinueMissing);
        left_ = length;
    }

    // Bytes that may run on into CONTINUE records that carry no option byte.
    void Plain(void* buffer, size_t count) {
        auto* p = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            if (left_ == 0) NextRecord();
            size_t take = std::min(count, size_t(left_));
            Exact(p, take);
            p += take;
            count -= take;
        }
    }
    void Append(std::string& out, size_t count) {
        while (count > 0) {
            if (left_ == 0) NextRecord();
            size_t take = std::min(count, size_t(left_));
            size_t at = out.size();
            out.resize(at + take);
            Exact(&out[at], take);
            count -= take;
        }
    }
    uint8_t Byte() {
        uint8_t b;
        Plain(&b, 1);
        return b;
    }
    uint16_t Word() {
        uint8_t b[2];
        Plain(b, 2);
        return GetU16(b);
    }
    uint32_t DWord() {
        uint8_t b[4];
        Plain(b, 4);
        return GetU32(b);
    }

    // Characters: a piece in the given width, then pieces in CONTINUE records that each
    // start with an option byte giving their width.
    std::u16string Chars(size_t count, bool wide, bool& anyWide) {
        std::u16string text;
        text.reserve(count);
        bool first = true;
        while (text.size() < count) {
            if (!first) {
                NextRecord();
                if (left_ < 1) continue;
                uint8_t option;
                Exact(&option, 1);
                wide = option & 1;
            }
            first = false;
            int width = wide ? 2 : 1;
            size_t take = std::min(count - text.size(), size_t(left_ / width));
            if (take > 0) {
                std::string bytes(take * size_t(width), '\0');
                Exact(bytes.data(), bytes.size());
                for (size_t i = 0; i < take; ++i)
                    text += wide ? char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8)
                                 : char16_t(uint8_t(bytes[i]));
                anyWide |= wide;
            } else if (left_ > 0) {
                // Half a UTF-16 character at the end of a record: no writer does that.
                throw Exception(kRecordTooShort);
            }
        }
        return text;
    }

private:
    void Exact(void* p, size_t n) {
        if (n == 0) return;
        if (s_.Read(p, int(n)) != int(n)) throw Exception(kRecordTooShort);
        left_ -= int(n);
    }

    TRecordChannel& s_;
    int left_;
};

}  // namespace

void TSST2::Read(TRecordChannel& stream, uint16_t recordLength) {
    SSTSource in(stream, recordLength);
    if (recordLength < 8) throw Exception(kRecordTooShort);
    totalCount_ = in.DWord();
    uint32_t strings = in.DWord();
    for (uint32_t n = 0; n < strings; ++n) {
        auto entry = std::make_unique<TSSTEntry>();
        uint16_t count = in.Word();
        uint8_t option = in.Byte();
        if (option & ~0x0Du)
            throw Exception(Format("STT: Unhandled string type in Read (%.2X)", option));
        uint16_t runs = (option & 8) ? in.Word() : 0;
        uint32_t phonetic = (option & 4) ? in.DWord() : 0;
        bool anyWide = false;
        std::u16string text = in.Chars(count, option & 1, anyWide);
        entry->CharCount = count;
        entry->Kind = uint8_t((option & 0x0C) | (anyWide ? 1 : 0));
        for (char16_t c : text) {
            entry->Chars += char(c & 0xFF);
            if (anyWide) entry->Chars += char(c >> 8);
        }
        for (uint16_t r = 0; r < runs; ++r) {
            TSSTRun run;
            run.Position = in.Word();
            uint16_t fontIndex = in.Word();
            if (!fonts_) throw Exception("Can not read formatted strings without fonts");
            run.Font = fonts_->GetItem(fontIndex);
            run.Font->AddRef();
            entry->MutableExtra().Runs.push_back(run);
        }
        // Phonetic data is taken as it comes; its size is bounded by the records read.
        if (phonetic > 0) in.Append(entry->MutableExtra().Phonetic, phonetic);
        entry->SSTIndex = uint32_t(readList_.size());
        entry->RefCount = 0;
        readList_.push_back(AddOrReference(std::move(entry)));
    }
}

// ---- writing ----

namespace {

class SSTSink {
public:
    SSTSink(TRecordChannel& s, int max) : s_(s), max_(max) {}

    void Begin(uint16_t id) {
        recordStart_ = s_.GetPosition();
        s_.WriteHeader(id, 0);
        lengthPos_ = recordStart_ + 2;
        left_ = max_;
    }
    void Continue() {
        Finish();
        Begin(BIFFRECID_CONTINUE);
    }
    void Finish() {
        int64_t end = s_.GetPosition();
        s_.Seek(lengthPos_, 0);
        s_.WriteWord(uint16_t(max_ - left_));
        s_.Seek(end, 0);
    }
    void Put(const void* p, size_t n) {
        s_.WriteRaw(p, int(n));
        left_ -= int(n);
    }
    void Word(uint16_t v) { uint8_t b[2]; SetU16(b, v); Put(b, 2); }
    void DWord(uint32_t v) { uint8_t b[4]; SetU32(b, v); Put(b, 4); }
    void Byte(uint8_t v) { Put(&v, 1); }
    int Left() const { return left_; }
    int64_t RecordStart() const { return recordStart_; }
    TRecordChannel& Stream() { return s_; }

private:
    TRecordChannel& s_;
    int max_;
    int left_ = 0;
    int64_t lengthPos_ = 0;
    int64_t recordStart_ = 0;
};

}  // namespace

void TSST2::Write(TRecordChannel& stream) {
    if (!fonts_) throw Exception("Can not write SST when FFonts = Nil");
    const int max = MaxRecordDataSize;
    int unique = trie_.Count();
    int bucketSize = std::max(8, unique / 1027 + 1);
    std::vector<std::pair<uint32_t, uint16_t>> buckets;

    SSTSink out(stream, max);
    out.Begin(BIFFRECID_SST);
    int64_t dataStart = stream.GetPosition();
    uint32_t total = uint32_t(std::clamp<int64_t>(totalCount_, 0, UINT32_MAX));
    out.DWord(total);
    out.DWord(total);
    uint32_t written = 0;
    for (TSSTEntry* e = first_; e; e = e->Next) {
        if (e->Kind & ~0x0Du)
            throw Exception(Format("STT: Unhandled string type in Write (%.2X) # %d", e->Kind,
                                   int(written)));
        if (out.Left() <= 15) out.Continue();
        if (written % uint32_t(bucketSize) == 0) {
            int64_t pos = stream.GetPosition();
            buckets.emplace_back(uint32_t(pos), uint16_t(pos - out.RecordStart()));
        }
        e->SSTIndex = written;
        out.Word(e->CharCount);
        out.Byte(e->Kind);
        if (e->HasRuns()) out.Word(uint16_t(e->Runs().size()));
        if (e->HasPhonetic()) out.DWord(uint32_t(e->Phonetic().size()));
        // Characters, never splitting a UTF-16 character; each continuation starts with
        // the option byte of its width.
        const char* chars = e->Chars.data();
        size_t left = e->Chars.size();
        for (;;) {
            size_t fit = std::min(left, size_t(out.Left()));
            if (e->IsWide() && fit < left) fit &= ~size_t(1);
            out.Put(chars, fit);
            chars += fit;
            left -= fit;
            if (left == 0) break;
            out.Continue();
            out.Byte(e->IsWide() ? 1 : 0);
        }
        for (const TSSTRun& run : e->Runs()) {
            if (out.Left() < 4) out.Continue();
            out.Word(uint16_t(run.Position));
            out.Word(uint16_t(run.Font ? run.Font->Index : 0));
        }
        const char* ph = e->Phonetic().data();
        size_t phLeft = e->Phonetic().size();
        while (phLeft > 0) {
            if (out.Left() == 0) out.Continue();
            size_t fit = std::min(phLeft, size_t(out.Left()));
            out.Put(ph, fit);
            ph += fit;
            phLeft -= fit;
        }
        ++written;
    }
    out.Finish();
    int64_t end = stream.GetPosition();
    stream.Seek(dataStart + 4, 0);
    stream.WriteDWord(written);
    stream.Seek(end, 0);

    stream.WriteHeader(BIFFRECID_EXTSST, uint16_t(2 + 8 * buckets.size()));
    stream.WriteWord(uint16_t(bucketSize));
    for (auto [pos, offset] : buckets) {
        stream.WriteDWord(pos);
        stream.WriteWord(offset);
        stream.WriteWord(0);
    }
}

}  // namespace xls
