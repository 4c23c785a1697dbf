// Writing the in-memory tree as a version 3 compound file: 512-byte sectors, streams under
// 4096 bytes in the mini stream, DIFAT sectors once the FAT outgrows the header's 109 slots,
// and each storage's children as a balanced red-black tree in compound-file name order.
#include <algorithm>
#include <cstring>

#include "platform/cfb/compound_file_node.h"
#include "platform/exception.h"
#include "platform/file_writer.h"
#include "platform/le_bytes.h"

namespace xls::detail {

namespace {

using cfb::kDifatSector;
using cfb::kEndOfChain;
using cfb::kFatSector;
using cfb::kFree;
using cfb::kNoStream;
constexpr size_t kSector = cfb::kSectorV3;
constexpr size_t kMini = cfb::kMiniSector;
constexpr uint64_t kMiniCutoff = cfb::kMiniStreamCutoff;
constexpr size_t kPerSector = kSector / 4;


struct Entry {
    const CfbNode* node;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    bool red = false;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

uint64_t Sectors(uint64_t bytes, uint64_t unit) { return (bytes + unit - 1) / unit; }

class Writer {
public:
    void Write(const CfbNode& root, const CompoundSink& out) {
        Plan(root);
        std::vector<uint8_t> header(kSector, 0);
        MakeHeader(header.data());
        out(header.data(), kSector);
        if (lead_) {
            lead_->node->data.ForEachPiece(out);
            const size_t tail = size_t(lead_->size % kSector);
            if (tail) {
                const std::vector<uint8_t> zeros(kSector - tail, 0);
                out(zeros.data(), zeros.size());
            }
        }
        EmitBody(out);
    }

    // The stream on output, when it is large, keeps the sectors after the header that its
    // bytes were written to; the rest follows it and the header comes last.
    void Write(const CfbNode& root, FileWriter& file) {
        Plan(root);
        uint64_t at = kSector;
        if (lead_) {
            at += lead_->size;
            const size_t tail = size_t(lead_->size % kSector);
            if (tail) {
                const std::vector<uint8_t> zeros(kSector - tail, 0);
                file.WriteAt(at, zeros.data(), zeros.size());
                at += zeros.size();
            }
        }
        // Small pieces are gathered into writes of up to a megabyte.
        std::vector<uint8_t> gathered;
        gathered.reserve(size_t(1) << 20);
        auto flush = [&] {
            file.WriteAt(at, gathered.data(), gathered.size());
            at += gathered.size();
            gathered.clear();
        };
        EmitBody([&](const uint8_t* data, size_t size) {
            if (gathered.size() + size > gathered.capacity()) flush();
            if (size >= gathered.capacity()) {
                file.WriteAt(at, data, size);
                at += size;
            } else {
                gathered.insert(gathered.end(), data, data + size);
            }
        });
        flush();
        std::vector<uint8_t> header(kSector, 0);
        MakeHeader(header.data());
        file.WriteAt(0, header.data(), kSector);
        file.Truncate(at);
    }

private:
    void Plan(const CfbNode& root) {
        entries_.push_back(Entry{&root});
        // Breadth over storages without recursion; entry ids are positions in entries_.
        for (size_t i = 0; i < entries_.size(); ++i) {
            const CfbNode* n = entries_[i].node;
            if (!n->storage || n->children.empty()) continue;
            uint32_t base = static_cast<uint32_t>(entries_.size());
            for (const auto& c : n->children) entries_.push_back(Entry{c.get()});
            entries_[i].child = Balance(base, 0, static_cast<uint32_t>(n->children.size()), 0, TreeHeight(n->children.size()));
        }
        Layout();
    }

    std::vector<Entry> entries_;
    Entry* lead_ = nullptr;  // the large stream on output, or none
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint8_t> miniStream_;
    uint32_t fatCount_ = 0, difatCount_ = 0, firstDifat_ = kEndOfChain, firstDir_ = 0, dirCount_ = 0;
    uint32_t firstMiniFat_ = kEndOfChain, miniFatCount_ = 0;
    std::vector<uint32_t> fatSectors_;

    static int TreeHeight(size_t n) {
        int h = 0;
        while (n) {
            ++h;
            n >>= 1;
        }
        return h;
    }

    // Children [lo, hi) are sorted; the middle one becomes the subtree's root. Such a tree
    // has all its leaves on the last two levels: the nodes of the deepest level are red,
    // every other node black, which keeps the black height equal on every path.
    uint32_t Balance(uint32_t base, uint32_t lo, uint32_t hi, int depth, int height) {
        if (lo >= hi) return kNoStream;
        uint32_t mid = lo + (hi - lo) / 2;
        Entry& e = entries_[base + mid];
        e.red = depth > 0 && depth == height - 1;
        uint32_t l = Balance(base, lo, mid, depth + 1, height);
        uint32_t r = Balance(base, mid + 1, hi, depth + 1, height);
        entries_[base + mid].left = l;
        entries_[base + mid].right = r;
        return base + mid;
    }

    uint32_t Allocate(uint64_t count, uint32_t mark = 0) {
        uint32_t first = static_cast<uint32_t>(fat_.size());
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t s = static_cast<uint32_t>(fat_.size());
            fat_.push_back(mark ? mark : (i + 1 < count ? s + 1 : kEndOfChain));
        }
        return count ? first : kEndOfChain;
    }

    void Layout() {
        // Sizes of the mini stream, the mini FAT and the large streams.
        uint64_t bigSectors = 0;
        uint64_t miniSectors = 0;
        for (auto& e : entries_) {
            if (e.node->storage) continue;
            e.size = e.node->data.size();
            if (e.size == 0) continue;
            if (e.size < kMiniCutoff) miniSectors += Sectors(e.size, kMini);
            else bigSectors += Sectors(e.size, kSector);
            if (e.node->data.OnOutput() && e.size >= kMiniCutoff) lead_ = &e;
        }
        uint64_t miniStreamSectors = Sectors(miniSectors * kMini, kSector);
        uint64_t miniFatSectors = Sectors(miniSectors * 4, kSector);
        uint64_t dirSectors = Sectors(entries_.size(), kSector / 128);
        uint64_t data = bigSectors + miniStreamSectors + miniFatSectors + dirSectors;
        // The FAT must also cover its own sectors and those of the DIFAT.
        uint64_t fat = 0, difat = 0;
        for (;;) {
            uint64_t needFat = Sectors(data + fat + difat, kPerSector);
            uint64_t needDifat = needFat > 109 ? Sectors(needFat - 109, kPerSector - 1) : 0;
            if (needFat == fat && needDifat == difat) break;
            fat = needFat;
            difat = needDifat;
        }
        if (data + fat + difat >= 0xFFFFFFFA) throw Exception("The compound file is too large");
        fatCount_ = static_cast<uint32_t>(fat);
        difatCount_ = static_cast<uint32_t>(difat);

        // The stream on output lies where it was written: the first sectors.
        if (lead_) lead_->start = Allocate(Sectors(lead_->size, kSector));
        uint32_t firstFat = Allocate(fat, kFatSector);
        for (uint32_t i = 0; i < fat; ++i) fatSectors_.push_back(firstFat + i);
        if (difat) firstDifat_ = Allocate(difat, kDifatSector);
        dirCount_ = static_cast<uint32_t>(dirSectors);
        firstDir_ = Allocate(dirSectors);
        miniFatCount_ = static_cast<uint32_t>(miniFatSectors);
        firstMiniFat_ = Allocate(miniFatSectors);
        entries_[0].start = Allocate(miniStreamSectors);
        entries_[0].size = miniSectors * kMini;
        // Streams: mini chains first, then regular chains.
        for (auto& e : entries_) {
            if (e.node->storage || e.size == 0) continue;
            if (e.size < kMiniCutoff) {
                uint64_t n = Sectors(e.size, kMini);
                e.start = static_cast<uint32_t>(miniFat_.size());
                for (uint64_t i = 0; i < n; ++i) {
                    uint32_t s = static_cast<uint32_t>(miniFat_.size());
                    miniFat_.push_back(i + 1 < n ? s + 1 : kEndOfChain);
                }
                e.node->data.ForEachPiece([&](const uint8_t* p, size_t size) { miniStream_.insert(miniStream_.end(), p, p + size); });
                miniStream_.resize(miniFat_.size() * kMini, 0);
            } else if (&e != lead_) {
                e.start = Allocate(Sectors(e.size, kSector));
            }
        }
        // Storages point at nothing.
        for (size_t i = 1; i < entries_.size(); ++i)
            if (entries_[i].node->storage) entries_[i].start = 0;
        fat_.resize(size_t(fat) * kPerSector, kFree);
        miniFat_.resize(size_t(miniFatSectors) * kPerSector, kFree);
    }

    // The header, which names where the FAT, the directory and the mini FAT lie.
    void MakeHeader(uint8_t* h) const {
        std::memcpy(h, cfb::kSignature, 8);
        SetU16(h + 0x18, 0x003E);
        SetU16(h + 0x1A, 3);
        SetU16(h + 0x1C, 0xFFFE);
        SetU16(h + 0x1E, 9);
        SetU16(h + 0x20, 6);
        SetU32(h + 0x2C, fatCount_);
        SetU32(h + 0x30, firstDir_);
        SetU32(h + 0x38, static_cast<uint32_t>(kMiniCutoff));
        SetU32(h + 0x3C, miniFatCount_ ? firstMiniFat_ : kEndOfChain);
        SetU32(h + 0x40, miniFatCount_);
        SetU32(h + 0x44, difatCount_ ? firstDifat_ : kEndOfChain);
        SetU32(h + 0x48, difatCount_);
        for (uint32_t i = 0; i < 109; ++i) SetU32(h + 0x4C + 4 * i, i < fatCount_ ? fatSectors_[i] : kFree);
    }

    // The file after the header: every sector in use but those of the stream on output, in
    // the order Layout allocated them. Only the tail of each sector is padded.
    void EmitBody(const CompoundSink& out) {
        std::vector<uint8_t> sector(kSector);
        auto put = [&](const uint8_t* data, size_t size) {
            if (size) out(data, size);
        };
        auto pad = [&](uint64_t size) {
            size_t tail = size_t(size % kSector);
            if (tail) {
                std::fill(sector.begin(), sector.end(), 0);
                put(sector.data(), kSector - tail);
            }
        };


        // The FAT and the mini FAT, 128 entries a sector.
        auto putTable = [&](const std::vector<uint32_t>& table, size_t sectors) {
            for (size_t f = 0; f < sectors; ++f) {
                for (size_t i = 0; i < kPerSector; ++i) SetU32(sector.data() + 4 * i, table[f * kPerSector + i]);
                put(sector.data(), kSector);
            }
        };
        putTable(fat_, fatCount_);
        // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
        for (uint32_t d = 0; d < difatCount_; ++d) {
            uint8_t* p = sector.data();
            for (uint32_t i = 0; i < kPerSector - 1; ++i) {
                size_t k = 109 + size_t(d) * (kPerSector - 1) + i;
                SetU32(p + 4 * i, k < fatCount_ ? fatSectors_[k] : kFree);
            }
            SetU32(p + 4 * (kPerSector - 1), d + 1 < difatCount_ ? firstDifat_ + d + 1 : kEndOfChain);
            put(p, kSector);
        }
        // Directory; unused entries of the last sector stay empty with no links.
        std::vector<uint8_t> dir(size_t(dirCount_) * kSector, 0);
        for (size_t i = 0; i < size_t(dirCount_) * 4; ++i) {
            uint8_t* p = dir.data() + 128 * i;
            if (i >= entries_.size()) {
                SetU32(p + 0x44, kNoStream);
                SetU32(p + 0x48, kNoStream);
                SetU32(p + 0x4C, kNoStream);
                continue;
            }
            const Entry& e = entries_[i];
            const CfbNode& n = *e.node;
            const std::u16string& name = i == 0 ? std::u16string(u"Root Entry") : n.name;
            for (size_t k = 0; k < name.size() && k < 31; ++k) SetU16(p + 2 * k, name[k]);
            SetU16(p + 0x40, static_cast<uint16_t>(2 * (std::min<size_t>(name.size(), 31) + 1)));
            p[0x42] = i == 0 ? 5 : n.storage ? 1 : 2;
            p[0x43] = e.red ? 0 : 1;
            SetU32(p + 0x44, e.left);
            SetU32(p + 0x48, e.right);
            SetU32(p + 0x4C, e.child);
            std::memcpy(p + 0x50, n.classId.data(), 16);
            SetU32(p + 0x60, n.stateBits);
            // Streams carry no times; storages keep theirs.
            SetU64(p + 0x64, n.storage && i != 0 ? n.created : 0);
            SetU64(p + 0x6C, n.storage ? n.modified : 0);
            SetU32(p + 0x74, e.start);
            SetU64(p + 0x78, e.size);
        }
        put(dir.data(), dir.size());
        putTable(miniFat_, miniFatCount_);
        put(miniStream_.data(), miniStream_.size());
        pad(miniStream_.size());
        for (const auto& e : entries_) {
            if (e.node->storage || e.size < kMiniCutoff || &e == lead_) continue;
            e.node->data.ForEachPiece(put);
            pad(e.size);
        }
    }
};

}  // namespace

void WriteCompoundFile(const CfbNode& root, const CompoundSink& out) { Writer().Write(root, out); }

void WriteCompoundFile(const CfbNode& root, FileWriter& file) { Writer().Write(root, file); }

std::vector<uint8_t> WriteCompoundFile(const CfbNode& root) {
    std::vector<uint8_t> bytes;
    WriteCompoundFile(root, [&](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
    return bytes;
}

}  // namespace xls::detail
