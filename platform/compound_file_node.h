#pragma once
// The in-memory tree behind a compound file; shared by the reader, the writer and the handles.
#include <memory>
#include <string>
#include <vector>

#include "platform/compound_file.h"
#include "platform/compound_file_format.h"

namespace xls::detail {

struct CfbNode {
    std::u16string name;
    bool storage = false;
    TClassId classId{};
    uint32_t stateBits = 0;
    uint64_t created = 0, modified = 0;  // FILETIME values, kept as read
    std::vector<uint8_t> data;           // a stream's bytes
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

// Parses a whole compound file into a tree (root node returned); raises on damage.
std::shared_ptr<CfbNode> ParseCompoundFile(const uint8_t* data, size_t size);
// Serialises a tree as a version 3 compound file.
std::vector<uint8_t> WriteCompoundFile(const CfbNode& root);

}  // namespace xls::detail
