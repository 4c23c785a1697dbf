#pragma once
// Compound files (structured storage): a tree of storages and streams in one file.
//
// An opened compound file holds its small streams in memory. Its streams of 4096 bytes or
// more stay in the file until they are read, a window of 64 KiB at a time, when it was
// opened from a file (which then stays open as long as one of them does), and are otherwise
// read once, sector runs straight into the streams' blocks. Opened files are transacted: changes stay in
// memory and are never written back. Created files (on disk or in memory) are serialised by
// Commit as version 3 files (512-byte sectors, streams under 4096 bytes in the mini stream).
// Reading trusts nothing in the file: every index, chain and size is checked, and a damaged
// file raises an Exception.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class FileWriter;

enum class TStorageElementType : uint8_t { Storage = 1, Stream = 2, Root = 5 };

using TClassId = std::array<uint8_t, 16>;

// One element of a storage as enumerated.
struct TStorageElement {
    std::u16string Name;
    TStorageElementType Type = TStorageElementType::Stream;
    uint64_t Size = 0;  // bytes of a stream; 0 for a storage
    TClassId ClassId{};
    uint32_t StateBits = 0;
};

// The compound-file order of element names: shorter names first, then by upper-cased
// UTF-16 code units. Names that compare equal are the same name.
int CompareElementNames(std::u16string_view a, std::u16string_view b);
// A name the format lets an element have, and so one an element can be created with: 1 to
// 31 UTF-16 code units, none of them "/", "\\", ":" or "!". A damaged file's element may
// bear another (an empty one where its name begins with NUL).
bool IsValidElementName(std::u16string_view name);

namespace detail {
struct CfbNode;
struct CfbAccess;
}  // namespace detail

// An open stream: a position over the bytes of a stream element.
class CompoundStream {
public:
    CompoundStream() = default;
    bool IsOpen() const { return node_ != nullptr; }
    uint64_t Size() const;
    // Reads up to count bytes at the position; fewer at the end.
    size_t Read(void* buffer, size_t count);
    // The bytes from the position that lie in one piece in memory, and how many: valid
    // until the next read or change; nil where none do. Skip moves the position past them.
    const uint8_t* InPlace(size_t& count) const;
    void Skip(size_t count) { position_ += count; }
    uint64_t Position() const { return position_; }
    // Writes at the position, overwriting and extending the stream.
    void Write(const void* buffer, size_t count);
    // origin 0: from the start, 1: from the position, 2: from the end. Returns the position.
    int64_t Seek(int64_t offset, int origin);
    void SetSize(uint64_t size);

private:
    friend class CompoundStorage;
    friend class CompoundFile;
    std::shared_ptr<detail::CfbNode> node_;
    uint64_t position_ = 0;
    bool writable_ = false;
};

// An open storage: the root of a compound file or one of its sub-storages.
class CompoundStorage {
public:
    CompoundStorage() = default;
    bool IsOpen() const { return node_ != nullptr; }
    std::u16string Name() const;

    // The children in compound-file name order.
    std::vector<TStorageElement> EnumElements() const;
    // Names match without regard to case.
    bool HasElement(std::u16string_view name) const;
    CompoundStream OpenStream(std::u16string_view name) const;
    CompoundStorage OpenStorage(std::u16string_view name) const;
    // Create replaces an element of the same name.
    CompoundStream CreateStream(std::u16string_view name);
    CompoundStorage CreateStorage(std::u16string_view name);
    void DestroyElement(std::u16string_view name);

    // Copies every element of this storage, deeply, with class ids and state bits, into dest.
    // Streams of dest with the same name are replaced; storages are merged.
    void CopyTo(CompoundStorage& dest) const;

    TClassId ClassId() const;
    void SetClassId(const TClassId& id);
    uint32_t StateBits() const;
    void SetStateBits(uint32_t bits);

private:
    friend struct detail::CfbAccess;
    std::shared_ptr<detail::CfbNode> node_;
    bool writable_ = false;
    void CheckWritable() const;
};

// Reads up to count bytes at offset into out; fewer only where the bytes end.
using CompoundReadAt = std::function<size_t(uint64_t offset, void* out, size_t count)>;

class CompoundFile {
public:
    ~CompoundFile();
    // True when the file starts with the compound-file signature.
    static bool IsCompoundFile(const std::string& path);
    static bool IsCompoundBytes(const uint8_t* data, size_t size);

    // Opens for reading (transacted: never written back). A change the file undergoes while
    // it is open shows in the bytes of its large streams read later.
    static std::unique_ptr<CompoundFile> OpenFile(const std::string& path);
    static std::unique_ptr<CompoundFile> OpenBytes(const uint8_t* data, size_t size);
    // Opens size bytes that readAt gives; it is called only while this call runs.
    static std::unique_ptr<CompoundFile> OpenSource(uint64_t size, const CompoundReadAt& readAt);
    // Creates an empty compound file that Commit writes to path (through a temporary file).
    static std::unique_ptr<CompoundFile> CreateFile(const std::string& path);
    // Creates an empty compound file held in memory; Commit refreshes MemoryBytes.
    static std::unique_ptr<CompoundFile> CreateInMemory();
    // Saves a new compound file to path through a temporary file that takes the place of
    // the old one only when it is complete (SaveFileSafely): fill builds the file, and the
    // bytes of the stream it creates with CreateOutputStream go to the file as they are
    // written, so that the file is never held whole in memory. fill lets go of its streams
    // and storages before it returns.
    static void SaveFile(const std::string& path, const std::function<void(CompoundFile& file)>& fill);
    // In a file that SaveFile builds: a stream of the root whose bytes go to the file as
    // they are written; one such stream at most.
    CompoundStream CreateOutputStream(std::u16string_view name);

    CompoundStorage Root();
    // A created file: serialises it (to its path, or to MemoryBytes). An opened file: nothing.
    void Commit();
    const std::vector<uint8_t>& MemoryBytes() const { return memory_; }
    // The file as a version 3 compound file.
    std::vector<uint8_t> Serialize() const;

private:
    CompoundFile() = default;
    std::shared_ptr<detail::CfbNode> root_;
    bool writable_ = false;
    std::string path_;
    std::vector<uint8_t> memory_;
    std::shared_ptr<FileWriter> output_;  // the file SaveFile writes
    std::shared_ptr<detail::CfbNode> outputNode_;
};

}  // namespace xls
