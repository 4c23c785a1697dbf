#pragma once
// The workbook's shared string table: one reference-counted entry per distinct text,
// found through an open-addressing hash table keyed by CRC-32, read from and written to
// the SST and EXTSST records with their CONTINUE records.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/biff/record_channel.h"
#include "engine/model/block_arena.h"
#include "engine/model/large_array.h"
#include "engine/biff/xls_types.h"

namespace xls {

class TXFont;
class TXFonts;
class THashMarks;

constexpr size_t kMaxTextLength = 65535;

struct TSSTRun {
    uint32_t Position = 0;
    TXFont* Font = nullptr;
};

// One distinct string. Kind holds the BIFF8 option bits: bit 0 UTF-16, bit 2 phonetic
// block, bit 3 formatting runs. The table places an entry in its arena with its bytes
// right after it: the characters (CharCount bytes, or 2 * CharCount as UTF-16LE), then,
// for an entry with runs or phonetic data, the count of each, the runs and the phonetic
// bytes. An entry stays where it is until its last reference goes.
struct TSSTEntry {
    uint32_t SSTIndex = 0xFFFF;
    int32_t RefCount = 0;
    // CRC-32 of the lookup key: the characters, then the runs and the phonetic data (for
    // the strings read into an empty table, a quick hash of the key until the table is
    // first looked up).
    uint32_t Hash = 0;
    // Its place in the table's write order.
    uint32_t Order = 0;
    uint16_t CharCount = 0;
    uint8_t Kind = 0;
    // Whether the entry lost its last reference while a file was read (see HoldReleases).
    uint8_t Held = 0;

    bool IsWide() const { return Kind & 1; }
    bool HasRuns() const { return Kind & 8; }
    bool HasPhonetic() const { return Kind & 4; }
    const uint8_t* Chars() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    size_t CharBytes() const { return size_t(CharCount) << (Kind & 1); }
    std::span<const TSSTRun> Runs() const;
    std::string_view Phonetic() const;
};

// CRC-32 (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF) without the final
// inversion; 0xFFFFFFFF for no bytes.
uint32_t SSTKeyHash(const uint8_t* data, size_t size);

// Where entries live: blocks of growing size that entries are cut from in turn; a freed
// entry's room goes to a free list of its size for the next entry of that size. Large
// entries get a block each, given back when they are freed. Everything goes at once with
// the blocks.
class TSSTArena {
public:
    TSSTArena() = default;
    TSSTArena(const TSSTArena&) = delete;
    TSSTArena& operator=(const TSSTArena&) = delete;

    // size is a multiple of 8; the room is 8-byte aligned.
    void* Allocate(size_t size) {
        if (size > kLargeSize) return AllocateLarge(size);
        void*& head = free_[size / 8];
        if (!head) return blocks_.Cut(size);
        void* p = head;
        std::memcpy(&head, p, sizeof head);
        return p;
    }
    // Room for about size bytes of entries in one block, so that a table read at once
    // does not take block after block.
    void Reserve(size_t size) { blocks_.Reserve(size); }
    void Free(void* p, size_t size);
    void Clear();

private:
    void* AllocateLarge(size_t size);
    static constexpr size_t kLargeSize = 2048;
    TBlockArena blocks_{4096};
    std::unordered_map<const void*, std::unique_ptr<uint64_t[]>> large_;
    std::array<void*, kLargeSize / 8 + 1> free_{};
};

class TSST2 {
public:
    explicit TSST2(TXFonts* fonts);
    ~TSST2();
    TSST2(const TSST2&) = delete;
    TSST2& operator=(const TSST2&) = delete;

    // 8224 for BIFF8, 2080 below.
    int MaxRecordDataSize = kMaxRecordDataBIFF8;
    int64_t TotalCount() const { return totalCount_; }
    int UniqueCount() const { return count_; }

    // A new reference to the entry of the text (refused above 65535 characters).
    TSSTEntry* AddString(const std::u16string& text);
    // The same for a text with formatting runs (font changes at character positions).
    TSSTEntry* AddFormattedString(const std::u16string& text, const std::vector<TSSTRun>& runs);
    // The same for a text of 8-bit characters, each byte its own code point (Latin-1).
    TSSTEntry* AddLatin1String(std::string_view text);
    // One reference less; true when the entry was removed.
    bool Release(TSSTEntry* entry);
    // While a file is read, an entry whose last reference goes stays where it is, so that
    // its read index still reads it for a later record (a cell replaced by another record,
    // say); HoldReleases(false) removes those that are still unreferenced then.
    void HoldReleases(bool hold);
    static std::u16string GetText(const TSSTEntry* entry);
    TSSTEntry* GetReadEntry(int index) const {
        // While the strings read are the order's own, read index i is order_[readFrom_ + i].
        if (!readListed_ && index >= 0 && size_t(index) < readCount_)
            if (TSSTEntry* e = order_[readFrom_ + size_t(index)]) return e;
        return CheckedReadEntry(index);
    }
    int ReadCount() const { return int(readListed_ ? readList_.size() : readCount_); }
    // The entry of a read index, or nil for an index out of range or of a string removed.
    TSSTEntry* FindReadEntry(int index) const {
        if (index < 0 || index >= ReadCount()) return nullptr;
        return readListed_ ? readList_[size_t(index)] : order_[readFrom_ + size_t(index)];
    }
    void ClearReadList();
    void Clear();

    const TSSTRun& GetRun(const TSSTEntry* entry, int i) const;
    static int RunCount(const TSSTEntry* entry);

    // Reads an SST record of that length (its header already read) and the CONTINUE
    // records it needs.
    void Read(TRecordChannel& stream, uint16_t recordLength);
    // Writes SST, its CONTINUE records and EXTSST.
    void Write(TRecordChannel& stream);

    // The entries in write order (for tests).
    std::vector<TSSTEntry*> Entries() const;
    // The longest run of hash-table slots a look-up walks (for tests).
    int LongestProbe();

private:
    struct Slot {
        uint32_t Hash = 0;
        uint32_t Ref = 0;  // the entry's place in order_ plus one; 0 for an empty slot
    };
    // The entry of the key (the bytes that follow an entry: body, bodySize long) with that
    // kind and character count: the stored equal one, or a new one with no references.
    // added tells which.
    TSSTEntry* Intern(uint8_t kind, uint16_t charCount, const uint8_t* body, size_t bodySize, bool& added);
    // A new reference to the entry of the key.
    TSSTEntry* Reference(uint8_t kind, uint16_t charCount, const uint8_t* body, size_t bodySize);
    // A new entry of the key with no references, not looked up first.
    TSSTEntry* NewEntry(uint8_t kind, uint16_t charCount, uint32_t hash, const uint8_t* body, size_t bodySize);
    // Room in the order and the table for count more entries, so that neither regrows.
    void Reserve(size_t count);
    // The strings of order_ from first on (each with its quick hash) that repeat an earlier
    // one of them: each reads as the earlier entry and its own goes. Only strings of the
    // suspect hashes can be repeats; marks is the bitmap the read marked them in.
    void ShareRepeats(size_t first, THashMarks& marks, std::vector<uint32_t> suspects);
    size_t Home(uint32_t hash) const { return size_t((hash * 0x9E3779B1u) >> (32 - bits_)); }
    void Place(uint32_t hash, uint32_t ref);
    void Rebuild(int bits);
    // A new entry waits in pending_ for its slot, which is fetched meanwhile: its look-up
    // slot lies anywhere in a large table, and placing a few at once waits on none of
    // them. Every look-up and removal places the waiting ones first.
    void Defer(const TSSTEntry* e) {
        Mark(e->Hash);
        __builtin_prefetch(&slots_[Home(e->Hash)], 1);
        pending_[pendingCount_++] = {e->Hash, e->Order + 1};
        if (pendingCount_ == kPending) PlacePending();
    }
    void PlacePending();
    // filter_ marks a bit for the hash of every entry in the table (a removed entry's stays
    // marked): a text whose bit is clear is new without a look at the slots.
    size_t FilterBit(uint32_t hash) const { return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> (62 - bits_)); }
    bool Marked(uint32_t hash) const {
        const size_t b = FilterBit(hash);
        return (filter_[b >> 6] >> (b & 63)) & 1;
    }
    void Mark(uint32_t hash) {
        const size_t b = FilterBit(hash);
        filter_[b >> 6] |= uint64_t(1) << (b & 63);
    }
    void FreeEntry(TSSTEntry* entry);
    // Takes an entry with no reference left out of the table.
    void Remove(TSSTEntry* entry);
    bool holding_ = false;
    std::vector<TSSTEntry*> held_;

    TXFonts* fonts_;
    TSSTArena arena_;
    // Empty while no look-up has needed it: the entries of a file read are placed when the
    // first string is added (a host that only reads never pays for it).
    TLargeArray<Slot> slots_;
    // Four bits a slot.
    TLargeArray<uint64_t> filter_;
    static constexpr size_t kPending = 16;
    std::array<Slot, kPending> pending_{};
    size_t pendingCount_ = 0;
    int bits_ = 0;
    int count_ = 0;
    // The entries in the order they are written: the file's order, then entries added;
    // freed ones leave a hole until the holes are half of it.
    TLargeArray<TSSTEntry*> order_;
    size_t holes_ = 0;
    // The entries of a table read while it held nothing have only a quick hash yet: the
    // first look-up (Rebuild) makes their CRC, so that a host that only reads never pays for it.
    bool unhashed_ = false;
    // Lists the strings read so far in readList_.
    void ListReads();
    // The entry of a read index, refusing an index out of range or of a string removed.
    TSSTEntry* CheckedReadEntry(int index) const;

    // The strings read, by their index in the file. While each is a new entry, read index
    // i is order_[readFrom_ + i] and readCount_ counts them; once one is not (a string
    // repeated or already there, an entry added between two reads) they are listed.
    size_t readFrom_ = 0;
    size_t readCount_ = 0;
    bool readListed_ = false;
    std::vector<TSSTEntry*> readList_;
    // Whether some listed index shares its entry with another.
    bool readShared_ = false;
    // The file's count of string cells, kept wide so no count a file gives can overflow.
    int64_t totalCount_ = 0;
    // The bytes of the entry being added or read.
    std::vector<uint8_t> key_;
};

}  // namespace xls
