#pragma once
// The storages and streams of a compound file that are kept across a read and a write when
// macros are preserved: each kept storage is copied into a compound file of its own in memory,
// each kept stream into a block of bytes. An element whose name no compound file may hold (a
// damaged file's: an empty name, where it begins with NUL) can not be written back as it came
// and is left out, at any depth, its path noted.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/compound_file.h"

namespace xls {

struct TExtraData {
    std::u16string Name;
    std::unique_ptr<CompoundFile> Memory;  // the in-memory compound file holding the copy
    CompoundStorage Storage;               // its root, holding the storage's elements
};

struct TExtraStream {
    std::u16string Name;
    uint32_t Size = 0;
    std::vector<uint8_t> Data;  // empty until ReadStreams
};

class TExtraObjects {
public:
    void Clear();
    int Count() const { return static_cast<int>(storages_.size()); }
    // Raises the list-index error outside 0 .. Count() - 1.
    TExtraData& GetItem(int index);
    int StreamCount() const { return static_cast<int>(streams_.size()); }
    TExtraStream& GetStream(int index);

    // The storage's elements of names no compound file may hold are left out of the copy.
    void AddStorage(std::u16string name, std::unique_ptr<CompoundFile> memory, CompoundStorage storage);
    void AddStream(std::u16string name, uint32_t size);
    // An element of the root left out for its name.
    void LeaveOut(const std::u16string& name) { leftOut_.push_back(name); }
    // The paths ("Storage/Name") of the elements left out, in the order met.
    const std::vector<std::u16string>& LeftOut() const { return leftOut_; }
    // Fills every kept stream with its bytes from the root of the file being read.
    void ReadStreams(const CompoundStorage& sourceRoot);
    // Creates every kept stream in the root of the file being written.
    void WriteStreams(CompoundStorage& targetRoot);

private:
    void LeaveOutInvalidNames(CompoundStorage& storage, const std::u16string& path);

    std::vector<std::u16string> leftOut_;
    std::vector<std::unique_ptr<TExtraData>> storages_;
    std::vector<std::unique_ptr<TExtraStream>> streams_;
};

}  // namespace xls
