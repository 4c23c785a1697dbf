#include "platform/cfb/compound_bytes.h"

#include <algorithm>
#include <cstring>

#include "platform/file_writer.h"
#include "platform/files.h"

namespace xls::detail {

struct CfbBytes::FileBytes {
    std::shared_ptr<const FileReader> file;
    std::vector<Extent> extents;
    std::vector<size_t> starts;  // the stream position of each run
    // The window of the bytes read last: sequential small reads cost one file read a block.
    std::unique_ptr<uint8_t[]> window;
    size_t windowAt = 0, windowSize = 0;
};

struct CfbBytes::Output {
    std::shared_ptr<FileWriter> file;
    uint64_t offset = 0;
    // The newest bytes, [bufferAt, size_) of the stream; all before them are in the file.
    std::unique_ptr<uint8_t[]> buffer;
    size_t bufferAt = 0;
};

namespace {

// A piece appended that is at least this large goes to the file without a copy.
constexpr size_t kOutputDirect = size_t(32) << 10;

// Copies count bytes, or zeros for no data.
void CopyOrZero(uint8_t* to, const uint8_t* data, size_t count) {
    if (data) std::memcpy(to, data, count);
    else std::memset(to, 0, count);
}

}  // namespace

CfbBytes CfbBytes::ToOutput(std::shared_ptr<FileWriter> file, uint64_t offset) {
    CfbBytes bytes;
    auto o = std::make_shared<Output>();
    o->file = std::move(file);
    o->offset = offset;
    o->buffer = std::make_unique_for_overwrite<uint8_t[]>(kOutputBuffer);
    bytes.output_ = std::move(o);
    return bytes;
}

void CfbBytes::Flush() {
    if (!output_) return;
    Output& o = *output_;
    if (size_ > o.bufferAt) o.file->WriteAt(o.offset + o.bufferAt, o.buffer.get(), size_ - o.bufferAt);
    o.bufferAt = size_;
}

void CfbBytes::WriteOutput(size_t at, const uint8_t* data, size_t count) {
    Output& o = *output_;
    if (at < o.bufferAt) {
        // Before the buffer (a record header filled in afterwards): in the file itself.
        const size_t n = std::min(count, o.bufferAt - at);
        o.file->WriteAt(o.offset + at, data, n);
        at += n;
        data += n;
        count -= n;
    }
    if (count > 0 && at < size_) {
        const size_t n = std::min(count, size_ - at);
        CopyOrZero(o.buffer.get() + (at - o.bufferAt), data, n);
        at += n;
        if (data) data += n;
        count -= n;
    }
    while (count > 0) {
        if (data && count >= kOutputDirect) {
            Flush();
            o.file->WriteAt(o.offset + size_, data, count);
            size_ += count;
            o.bufferAt = size_;
            return;
        }
        if (size_ - o.bufferAt == kOutputBuffer) Flush();
        const size_t n = std::min(count, kOutputBuffer - (size_ - o.bufferAt));
        CopyOrZero(o.buffer.get() + (size_ - o.bufferAt), data, n);
        size_ += n;
        if (data) data += n;
        count -= n;
    }
}

void CfbBytes::ReadOutput(size_t at, uint8_t* out, size_t count) const {
    const Output& o = *output_;
    if (at < o.bufferAt) {
        const size_t n = std::min(count, o.bufferAt - at);
        const size_t got = o.file->ReadAt(o.offset + at, out, n);
        if (got < n) std::memset(out + got, 0, n - got);
        at += n;
        out += n;
        count -= n;
    }
    if (count > 0) std::memcpy(out, o.buffer.get() + (at - o.bufferAt), count);
}

void CfbBytes::ResizeOutput(size_t size) {
    Output& o = *output_;
    if (size > size_) {
        WriteOutput(size_, nullptr, size - size_);
    } else {
        // Bytes cut off in the file stay there until written over; they are no longer read.
        size_ = size;
        o.bufferAt = std::min(o.bufferAt, size);
    }
}

CfbBytes CfbBytes::OnFile(std::shared_ptr<const FileReader> file, std::vector<Extent> extents) {
    CfbBytes bytes;
    auto f = std::make_shared<FileBytes>();
    f->file = std::move(file);
    f->starts.reserve(extents.size());
    f->extents.reserve(extents.size());
    for (const Extent& e : extents) {
        if (e.size == 0) continue;
        f->starts.push_back(bytes.size_);
        f->extents.push_back(e);
        bytes.size_ += e.size;
    }
    bytes.onFile_ = std::move(f);
    return bytes;
}

void CfbBytes::ReadOnFile(size_t at, uint8_t* out, size_t count) const {
    const FileBytes& f = *onFile_;
    size_t i = size_t(std::upper_bound(f.starts.begin(), f.starts.end(), at) - f.starts.begin()) - 1;
    for (; count > 0; ++i) {
        const Extent& e = f.extents[i];
        const size_t skip = at - f.starts[i];
        const size_t n = std::min(count, e.size - skip);
        const size_t got = f.file->ReadAt(e.offset + skip, out, n);
        if (got < n) std::memset(out + got, 0, n - got);
        out += n;
        at += n;
        count -= n;
    }
}

void CfbBytes::Materialize() {
    CfbBytes bytes;
    bytes.Reserve(size_);
    ForEachPiece([&](const uint8_t* p, size_t n) { bytes.Append(p, n); });
    *this = std::move(bytes);
}

CfbBytes::CfbBytes(const CfbBytes& other) {
    Reserve(other.size_);
    other.ForEachPiece([&](const uint8_t* p, size_t n) { Append(p, n); });
}

CfbBytes& CfbBytes::operator=(const CfbBytes& other) {
    if (this != &other) *this = CfbBytes(other);
    return *this;
}

void CfbBytes::Reserve(size_t end) {
    for (;;) {
        const size_t full = blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock;
        if (!blocks_.empty() && full + blocks_.back().capacity >= end) return;
        if (!blocks_.empty() && blocks_.back().capacity < kBlock) {
            // The last block grows: what it holds moves once per doubling, at most 64 KiB.
            Block& last = blocks_.back();
            const size_t capacity = std::min(kBlock, std::max(2 * last.capacity, end - full));
            auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            const size_t used = size_ > full ? size_ - full : 0;
            if (used) std::memcpy(data.get(), last.data.get(), used);
            last.data = std::move(data);
            last.capacity = capacity;
            continue;
        }
        const size_t at = blocks_.size() * kBlock;
        const size_t capacity = blocks_.empty() ? std::min(kBlock, std::max<size_t>(end - at, 512)) : kBlock;
        blocks_.push_back({std::make_unique_for_overwrite<uint8_t[]>(capacity), capacity});
    }
}

void CfbBytes::Fill(size_t at, const void* data, size_t count) {
    auto* from = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const size_t offset = at % kBlock;
        const size_t n = std::min(count, kBlock - offset);
        uint8_t* to = blocks_[at / kBlock].data.get() + offset;
        if (from) {
            std::memcpy(to, from, n);
            from += n;
        } else {
            std::memset(to, 0, n);
        }
        at += n;
        count -= n;
    }
}

size_t CfbBytes::Read(size_t at, void* out, size_t count) const {
    // A read that lies in the window, as each record's header and data do, is one copy.
    if (onFile_ && !output_) {
        const FileBytes& f = *onFile_;
        if (at - f.windowAt < f.windowSize && count <= f.windowSize - (at - f.windowAt)) {
            std::memcpy(out, f.window.get() + (at - f.windowAt), count);
            return count;
        }
    }
    if (at >= size_) return 0;
    count = std::min(count, size_ - at);
    auto* to = static_cast<uint8_t*>(out);
    if (output_) {
        ReadOutput(at, to, count);
        return count;
    }
    if (onFile_) {
        FileBytes& f = *onFile_;
        for (size_t left = count; left > 0;) {
            if (at >= f.windowAt && at < f.windowAt + f.windowSize) {
                const size_t n = std::min(left, f.windowAt + f.windowSize - at);
                std::memcpy(to, f.window.get() + (at - f.windowAt), n);
                to += n;
                at += n;
                left -= n;
            } else if (left >= kBlock) {
                ReadOnFile(at, to, left);  // a large read goes straight to the caller
                break;
            } else {
                if (!f.window) f.window = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
                f.windowAt = at;
                f.windowSize = std::min(kBlock, size_ - at);
                ReadOnFile(at, f.window.get(), f.windowSize);
            }
        }
        return count;
    }
    for (size_t left = count; left > 0;) {
        const size_t offset = at % kBlock;
        const size_t n = std::min(left, kBlock - offset);
        std::memcpy(to, blocks_[at / kBlock].data.get() + offset, n);
        to += n;
        at += n;
        left -= n;
    }
    return count;
}

const uint8_t* CfbBytes::InPlace(size_t at, size_t& count) const {
    count = 0;
    if (output_) return nullptr;
    if (onFile_) {
        const FileBytes& f = *onFile_;
        if (at - f.windowAt >= f.windowSize) return nullptr;
        count = f.windowSize - (at - f.windowAt);
        return f.window.get() + (at - f.windowAt);
    }
    if (at >= size_) return nullptr;
    count = std::min(size_ - at, kBlock - at % kBlock);
    return blocks_[at / kBlock].data.get() + at % kBlock;
}

void CfbBytes::Write(size_t at, const void* data, size_t count) {
    if (count == 0) return;
    if (output_) {
        if (at > size_) WriteOutput(size_, nullptr, at - size_);
        WriteOutput(at, static_cast<const uint8_t*>(data), count);
        return;
    }
    if (onFile_) Materialize();
    const size_t end = at + count;
    Reserve(end);
    if (at > size_) Fill(size_, nullptr, at - size_);
    Fill(at, data, count);
    size_ = std::max(size_, end);
}

void CfbBytes::Resize(size_t size) {
    if (output_) return ResizeOutput(size);
    if (onFile_) Materialize();
    if (size <= size_) {
        blocks_.resize((size + kBlock - 1) / kBlock);
        size_ = size;
        return;
    }
    Reserve(size);
    Fill(size_, nullptr, size - size_);
    size_ = size;
}

}  // namespace xls::detail
