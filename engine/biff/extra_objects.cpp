#include "engine/biff/extra_objects.h"

#include <algorithm>

#include "platform/exception.h"

namespace xls {

void TExtraObjects::Clear() {
    leftOut_.clear();
    streams_.clear();
    storages_.clear();
}

TExtraData& TExtraObjects::GetItem(int index) {
    CheckListIndex(index, Count());
    return *storages_[static_cast<size_t>(index)];
}

TExtraStream& TExtraObjects::GetStream(int index) {
    CheckListIndex(index, StreamCount());
    return *streams_[static_cast<size_t>(index)];
}

void TExtraObjects::LeaveOutInvalidNames(CompoundStorage& storage, const std::u16string& path) {
    for (const TStorageElement& e : storage.EnumElements()) {
        const std::u16string inner = path + u"/" + e.Name;
        if (!IsValidElementName(e.Name)) {
            storage.DestroyElement(e.Name);
            leftOut_.push_back(inner);
        } else if (e.Type == TStorageElementType::Storage) {
            CompoundStorage child = storage.OpenStorage(e.Name);
            LeaveOutInvalidNames(child, inner);
        }
    }
}

void TExtraObjects::AddStorage(std::u16string name, std::unique_ptr<CompoundFile> memory, CompoundStorage storage) {
    LeaveOutInvalidNames(storage, name);
    auto d = std::make_unique<TExtraData>();
    d->Name = std::move(name);
    d->Memory = std::move(memory);
    d->Storage = std::move(storage);
    storages_.push_back(std::move(d));
}

void TExtraObjects::AddStream(std::u16string name, uint32_t size) {
    auto s = std::make_unique<TExtraStream>();
    s->Name = std::move(name);
    s->Size = size;
    streams_.push_back(std::move(s));
}

void TExtraObjects::ReadStreams(const CompoundStorage& sourceRoot) {
    for (auto& s : streams_) {
        CompoundStream in = sourceRoot.OpenStream(s->Name);
        // The element's size was taken from the same file, so this allocation is bounded by it.
        s->Data.resize(static_cast<size_t>(std::min<uint64_t>(s->Size, in.Size())));
        s->Data.resize(in.Read(s->Data.data(), s->Data.size()));
        s->Size = static_cast<uint32_t>(s->Data.size());
    }
}

void TExtraObjects::WriteStreams(CompoundStorage& targetRoot) {
    for (auto& s : streams_) {
        CompoundStream out = targetRoot.CreateStream(s->Name);
        out.Write(s->Data.data(), s->Data.size());
    }
}

}  // namespace xls
