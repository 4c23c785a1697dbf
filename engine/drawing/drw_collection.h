#pragma once
// A list of the items of one kind that stand for shapes of a sheet's drawing. Items refer
// to their shapes without owning them; each is named by the kind's prefix and an id that
// counts every item the list ever took (ids are not reused, also not after Clear).
#include <memory>
#include <string>
#include <vector>

#include "engine/drawing/escher_drawing.h"
#include "platform/exception.h"

namespace xls {

// Removes the shape from the drawing's top level, found by identity: files from other
// programs can repeat shape ids. Nothing when the drawing does not hold it.
void DeleteTopLevelShape(TEscherDrawing& drawing, const TShape* shape);

template <class TItem>
class TDrwCollection {
public:
    TDrwCollection(TEscherDrawing* drawing, std::string prefix) : Drawing(drawing), prefix_(std::move(prefix)) {}
    virtual ~TDrwCollection() = default;
    TDrwCollection(const TDrwCollection&) = delete;
    TDrwCollection& operator=(const TDrwCollection&) = delete;

    TEscherDrawing* Drawing;

    int Count() const { return static_cast<int>(items_.size()); }
    TItem* GetItem(int index) const {
        CheckListIndex(index, Count());
        return items_[static_cast<size_t>(index)].get();
    }
    // Removes the item only: its shape stays in the drawing and is saved with the sheet.
    void Delete(int index) {
        CheckListIndex(index, Count());
        items_.erase(items_.begin() + index);
    }
    // Deletes the items' shapes from the drawing, then the items.
    void Clear() {
        for (auto& item : items_)
            if (Drawing && item->Shape) DeleteTopLevelShape(*Drawing, item->Shape);
        items_.clear();
    }
    // Drops the items of a shape the drawing removes.
    void RemoveShape(const TShape* shape) {
        for (size_t i = items_.size(); i-- > 0;)
            if (items_[i]->Shape == shape) items_.erase(items_.begin() + static_cast<long>(i));
    }
    // Takes a shape the drawing already holds: a new item bound to it.
    TItem* AddFromShape(TShape* shape) {
        auto item = std::make_unique<TItem>();
        TItem* added = item.get();
        InitItem(*added, prefix_ + std::to_string(nextId_++));
        added->SetShape(shape);
        items_.push_back(std::move(item));
        return added;
    }
    // A new item bound to a new default shape of the kind, made by the drawing: the one way
    // the object model creates shapes.
    TItem* Add() {
        if (!Drawing) throw Exception("Property has no data.");
        return AddFromShape(NewShape(*Drawing));
    }

protected:
    // Names the new item (the anchor's name unless the kind has its own) and gives it what
    // its kind needs.
    virtual void InitItem(TItem& item, const std::string& name) { item.Name = name; }
    // The kind's default shape, appended to the drawing by its factory.
    virtual TShape* NewShape(TEscherDrawing& drawing) = 0;

private:
    std::string prefix_;
    std::vector<std::unique_ptr<TItem>> items_;
    int nextId_ = 0;
};

}  // namespace xls
