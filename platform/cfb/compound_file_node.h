#pragma once
// The in-memory tree behind a compound file; shared by the reader, the writer and the handles.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/compound_bytes.h"
#include "platform/cfb/compound_file.h"
#include "platform/cfb/compound_file_format.h"

namespace xls::detail {

struct CfbNode {
    std::u16string name;
    bool storage = false;
    TClassId classId{};
    uint32_t stateBits = 0;
    uint64_t created = 0, modified = 0;  // FILETIME values, kept as read
    CfbBytes data;                       // a stream's bytes
    std::vector<std::shared_ptr<CfbNode>> children;  // a storage's, in name order
};

struct CfbAccess {
    static CompoundStorage MakeStorage(std::shared_ptr<CfbNode> node, bool writable) {
        CompoundStorage s;
        s.node_ = std::move(node);
        s.writable_ = writable;
        return s;
    }
};

// Parses a whole compound file of size bytes into a tree (root node returned); raises on
// damage. Given the file readAt reads, large streams stay in it until they are read.
std::shared_ptr<CfbNode> ParseCompoundFile(uint64_t size, const CompoundReadAt& readAt,
                                           std::shared_ptr<const FileReader> file = nullptr);
// Receives a serialised file piece by piece, in order.
using CompoundSink = std::function<void(const uint8_t* data, size_t size)>;
// Serialises a tree as a version 3 compound file, into the sink or into memory.
void WriteCompoundFile(const CfbNode& root, const CompoundSink& out);
// Serialises it into a file whose stream on output (if any) is already there, right after
// the header: the rest is placed after it and the header written last.
void WriteCompoundFile(const CfbNode& root, FileWriter& file);
std::vector<uint8_t> WriteCompoundFile(const CfbNode& root);

}  // namespace xls::detail
