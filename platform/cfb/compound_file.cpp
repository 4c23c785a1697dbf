/*
 * Gives the handles over a tree of shared CfbNode objects: a CompoundStream is a node plus a
 * position, and a CompoundStorage is a node whose children it looks up, adds and removes. Both
 * carry the writable flag of the CompoundFile they came from, and every change goes through it. A
 * storage's children stay sorted by CompareElementNames, so lookups are binary searches.
 * CompoundFile fills its root by parsing a file, bytes or a reader, or starts an empty root. It
 * then serialises that tree on Commit, or in SaveFile after fill has run and the output stream's
 * buffer has been flushed.
 */
#include "platform/cfb/compound_file.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/cfb/compound_file_node.h"
#include "platform/exception.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/le_bytes.h"

namespace xls {

using detail::CfbNode;

// Length decides first: "AB" sorts before "abc" with no character compared. Only equal lengths go
// on to the upper-cased units, so "ab" and "AB" give 0.
int CompareElementNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = WideUpperChar(a[i]), y = WideUpperChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsValidElementName(std::u16string_view name) {
    if (name.empty() || name.size() > 31) return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
    return true;
}

namespace {

std::string NameForMessage(std::u16string_view name) { return WideToUtf8(name); }

void CheckElementName(std::u16string_view name) {
    if (!IsValidElementName(name)) throw Exception(Format("Invalid element name \"%s\"", NameForMessage(name).c_str()));
}

// Index of the child with this name, or of the place where it would go.
size_t LowerBound(const CfbNode& node, std::u16string_view name) {
    // lower_bound needs the children sorted by this same comparison, which PutChild keeps by
    // inserting at this index.
    auto it = std::lower_bound(node.children.begin(), node.children.end(), name,
                               [](const std::shared_ptr<CfbNode>& c, std::u16string_view n) {
                                   return CompareElementNames(c->name, n) < 0;
                               });
    return static_cast<size_t>(it - node.children.begin());
}

std::shared_ptr<CfbNode> FindChild(const CfbNode& node, std::u16string_view name) {
    size_t i = LowerBound(node, name);
    // A result of 0 means the same name, so the lookup ignores case: "workbook" finds "Workbook".
    if (i < node.children.size() && CompareElementNames(node.children[i]->name, name) == 0) return node.children[i];
    return nullptr;
}

// Puts a new child in its place, replacing one of the same name.
void PutChild(CfbNode& node, std::shared_ptr<CfbNode> child) {
    // Replacing in place and inserting at the lower bound both keep the children sorted. A handle
    // still holding a replaced node keeps it alive through its shared_ptr, but that node is no
    // longer in the tree.
    size_t i = LowerBound(node, child->name);
    if (i < node.children.size() && CompareElementNames(node.children[i]->name, child->name) == 0)
        node.children[i] = std::move(child);
    else
        node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(i), std::move(child));
}

[[noreturn]] void RaiseNotFound(std::u16string_view name) {
    throw Exception(Format("Element \"%s\" not found in the compound file", NameForMessage(name).c_str()));
}

// Every node of the copy is new, so later changes to the copy's names, ids or children do not
// reach the source tree.
std::shared_ptr<CfbNode> DeepCopy(const CfbNode& from) {
    auto to = std::make_shared<CfbNode>();
    to->name = from.name;
    to->storage = from.storage;
    to->classId = from.classId;
    to->stateBits = from.stateBits;
    to->created = from.created;
    to->modified = from.modified;
    to->data = from.data;
    for (const auto& c : from.children) to->children.push_back(DeepCopy(*c));
    return to;
}

// Copies the children of from into to; a storage meeting a storage is merged into it.
void CopyChildren(const CfbNode& from, CfbNode& to) {
    for (const auto& c : from.children) {
        auto existing = FindChild(to, c->name);
        // Storages are merged only when both sides are storages. A stream meeting a storage, or a
        // storage meeting a stream, replaces it whole. For example, source storage "A" holding
        // "x", copied into dest storage "A" holding "y", leaves dest "A" holding both.
        if (c->storage && existing && existing->storage) {
            existing->classId = c->classId;
            existing->stateBits = c->stateBits;
            CopyChildren(*c, *existing);
        } else {
            PutChild(to, DeepCopy(*c));
        }
    }
}

}  // namespace

// ---- CompoundStream

uint64_t CompoundStream::Size() const { return node_ ? node_->data.size() : 0; }

size_t CompoundStream::Read(void* buffer, size_t count) {
    // A position at or past the end, which Seek allows, reads nothing and leaves the position as
    // it is.
    if (!node_ || position_ >= node_->data.size()) return 0;
    size_t n = node_->data.Read(size_t(position_), buffer, count);
    position_ += n;
    return n;
}

// count is cleared first so that a caller given nil sees 0.
const uint8_t* CompoundStream::InPlace(size_t& count) const {
    count = 0;
    if (!node_ || position_ >= node_->data.size()) return nullptr;
    return node_->data.InPlace(size_t(position_), count);
}

void CompoundStream::Write(const void* buffer, size_t count) {
    if (!node_) throw Exception("The stream is not open");
    if (!writable_) throw Exception("Access denied: the compound file is open for reading");
    // Returning here keeps a write of 0 bytes at a position past the end from lengthening the
    // stream with zeros.
    if (count == 0) return;
    node_->data.Write(size_t(position_), buffer, count);
    position_ += count;
}

int64_t CompoundStream::Seek(int64_t offset, int origin) {
    // Any origin other than 0 or 1 counts from the end. With a size of 100, Seek(-10, 2) gives 90,
    // and Seek(5, 1) at 90 gives 95.
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position_) : static_cast<int64_t>(Size());
    int64_t target = base + offset;
    if (target < 0) throw Exception("Stream seek error");
    // Only a negative target is refused, so the position may pass the end. Reads there return 0,
    // and a write fills the gap with zeros.
    position_ = static_cast<uint64_t>(target);
    return target;
}

void CompoundStream::SetSize(uint64_t size) {
    if (!node_) throw Exception("The stream is not open");
    if (!writable_) throw Exception("Access denied: the compound file is open for reading");
    // The position is left as it is, even where it now lies past the new end.
    node_->data.Resize(size);
}

// ---- CompoundStorage

std::u16string CompoundStorage::Name() const { return node_ ? node_->name : std::u16string(); }

void CompoundStorage::CheckWritable() const {
    if (!node_) throw Exception("The storage is not open");
    if (!writable_) throw Exception("Access denied: the compound file is open for reading");
}

std::vector<TStorageElement> CompoundStorage::EnumElements() const {
    std::vector<TStorageElement> out;
    if (!node_) return out;
    for (const auto& c : node_->children) {
        TStorageElement e;
        e.Name = c->name;
        e.Type = c->storage ? TStorageElementType::Storage : TStorageElementType::Stream;
        // A storage has no bytes of its own, so it reports a size of 0.
        e.Size = c->storage ? 0 : c->data.size();
        e.ClassId = c->classId;
        e.StateBits = c->stateBits;
        out.push_back(std::move(e));
    }
    return out;
}

bool CompoundStorage::HasElement(std::u16string_view name) const { return node_ && FindChild(*node_, name); }

CompoundStream CompoundStorage::OpenStream(std::u16string_view name) const {
    auto c = node_ ? FindChild(*node_, name) : nullptr;
    if (!c || c->storage) RaiseNotFound(name);
    CompoundStream s;
    s.node_ = c;
    // An opened stream is writable just when the storage it came from is.
    s.writable_ = writable_;
    return s;
}

CompoundStorage CompoundStorage::OpenStorage(std::u16string_view name) const {
    auto c = node_ ? FindChild(*node_, name) : nullptr;
    if (!c || !c->storage) RaiseNotFound(name);
    return detail::CfbAccess::MakeStorage(c, writable_);
}

CompoundStream CompoundStorage::CreateStream(std::u16string_view name) {
    CheckWritable();
    CheckElementName(name);
    auto c = std::make_shared<CfbNode>();
    c->name = std::u16string(name);
    // An element of the same name, stream or storage, is replaced by this empty stream.
    PutChild(*node_, c);
    CompoundStream s;
    s.node_ = c;
    s.writable_ = true;
    return s;
}

CompoundStorage CompoundStorage::CreateStorage(std::u16string_view name) {
    CheckWritable();
    CheckElementName(name);
    auto c = std::make_shared<CfbNode>();
    c->name = std::u16string(name);
    c->storage = true;
    PutChild(*node_, c);
    return detail::CfbAccess::MakeStorage(c, true);
}

void CompoundStorage::DestroyElement(std::u16string_view name) {
    CheckWritable();
    size_t i = LowerBound(*node_, name);
    // Names match without regard to case, as in FindChild.
    if (i >= node_->children.size() || CompareElementNames(node_->children[i]->name, name) != 0) RaiseNotFound(name);
    node_->children.erase(node_->children.begin() + static_cast<std::ptrdiff_t>(i));
}

void CompoundStorage::CopyTo(CompoundStorage& dest) const {
    if (!node_) throw Exception("The storage is not open");
    dest.CheckWritable();
    // Copying a storage into itself leaves it as it is.
    if (dest.node_ == node_) return;
    dest.node_->classId = node_->classId;
    dest.node_->stateBits = node_->stateBits;
    CopyChildren(*node_, *dest.node_);
}

TClassId CompoundStorage::ClassId() const { return node_ ? node_->classId : TClassId{}; }
void CompoundStorage::SetClassId(const TClassId& id) {
    CheckWritable();
    node_->classId = id;
}
uint32_t CompoundStorage::StateBits() const { return node_ ? node_->stateBits : 0; }
void CompoundStorage::SetStateBits(uint32_t bits) {
    CheckWritable();
    node_->stateBits = bits;
}

// ---- CompoundFile

CompoundFile::~CompoundFile() = default;

bool CompoundFile::IsCompoundBytes(const uint8_t* data, size_t size) {
    // 512 bytes is the header alone (one version 3 sector), so shorter data can not hold a
    // compound file.
    return size >= 512 && std::memcmp(data, cfb::kSignature, 8) == 0;
}

bool CompoundFile::IsCompoundFile(const std::string& path) {
    int fd;
    try {
        fd = OpenRegularFile(path);
    } catch (const Exception&) {
        // Any error opening the file counts as not a compound file.
        return false;  // the reader then says why the file can not be read
    }
    uint8_t head[8];
    ssize_t n = ::read(fd, head, sizeof head);
    off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    // The whole 8-byte signature must have been read, and the file must hold at least a header's
    // 512 bytes.
    return n == 8 && size >= 512 && std::memcmp(head, cfb::kSignature, 8) == 0;
}

std::unique_ptr<CompoundFile> CompoundFile::OpenFile(const std::string& path) {
    // The reader is shared with the parsed tree so that large streams can read their bytes from it
    // later. The lambda that captures it by reference runs only while the parse does.
    auto file = std::make_shared<const FileReader>(path);
    std::unique_ptr<CompoundFile> f(new CompoundFile);
    f->root_ = detail::ParseCompoundFile(
        file->Size(), [&](uint64_t offset, void* out, size_t count) { return file->ReadAt(offset, out, count); }, file);
    return f;
}

std::unique_ptr<CompoundFile> CompoundFile::OpenBytes(const uint8_t* data, size_t size) {
    // data and size are captured by reference, which holds because OpenSource calls readAt only
    // during the call. With size 1000, offset 900 and count 512, 100 bytes are copied.
    return OpenSource(size, [&](uint64_t offset, void* out, size_t count) -> size_t {
        if (offset >= size) return 0;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
        std::memcpy(out, data + offset, n);
        return n;
    });
}

std::unique_ptr<CompoundFile> CompoundFile::OpenSource(uint64_t size, const CompoundReadAt& readAt) {
    std::unique_ptr<CompoundFile> f(new CompoundFile);
    f->root_ = detail::ParseCompoundFile(size, readAt);
    return f;
}

std::unique_ptr<CompoundFile> CompoundFile::CreateFile(const std::string& path) {
    if (path.empty()) throw Exception("Filename is missing");
    // The file starts in memory and is writable; only path_ makes Commit write to disk.
    std::unique_ptr<CompoundFile> f = CreateInMemory();
    f->path_ = path;
    return f;
}

std::unique_ptr<CompoundFile> CompoundFile::CreateInMemory() {
    std::unique_ptr<CompoundFile> f(new CompoundFile);
    f->root_ = std::make_shared<CfbNode>();
    f->root_->name = u"Root Entry";
    f->root_->storage = true;
    f->writable_ = true;
    return f;
}

void CompoundFile::SaveFile(const std::string& path, const std::function<void(CompoundFile& file)>& fill) {
    if (path.empty()) throw Exception("Filename is missing");
    SaveFileSafely(path, [&](const std::string& temp) {
        std::unique_ptr<CompoundFile> f = CreateInMemory();
        // output_ must be set before fill runs, since CreateOutputStream refuses a file without
        // it.
        f->output_ = std::make_shared<FileWriter>(temp);
        fill(*f);
        // The buffered tail of the output stream has to reach the file before WriteCompoundFile
        // places the rest of the file after that stream.
        if (f->outputNode_) f->outputNode_->data.Flush();
        detail::WriteCompoundFile(*f->root_, *f->output_);
        f->output_->Close();
    });
}

CompoundStream CompoundFile::CreateOutputStream(std::u16string_view name) {
    // Only a SaveFile build has output_, and a second output stream is refused.
    if (!output_ || outputNode_) throw Exception("The compound file has no output for a stream");
    CompoundStream s = Root().CreateStream(name);
    // outputNode_ is kept so that SaveFile can flush this stream's buffer after fill returns.
    outputNode_ = s.node_;
    // Its bytes start at the first sector, right after the header.
    outputNode_->data = detail::CfbBytes::ToOutput(output_, cfb::kSectorV3);
    return s;
}

CompoundStorage CompoundFile::Root() { return detail::CfbAccess::MakeStorage(root_, writable_); }

std::vector<uint8_t> CompoundFile::Serialize() const { return detail::WriteCompoundFile(*root_); }

void CompoundFile::Commit() {
    // Opened files are not writable, so their changes are never written anywhere.
    if (!writable_) return;
    if (path_.empty()) {
        memory_ = Serialize();
        return;
    }
    // Written straight to the file, never held whole in memory.
    SaveFileSafely(path_, [&](const std::string& temp) {
        // The serialised pieces go through the sink to the temporary file, and SaveFileSafely puts
        // that file in the path's place.
        WriteFileInPieces(temp, [&](const FileSink& sink) { detail::WriteCompoundFile(*root_, sink); });
    });
}

}  // namespace xls
