// Copies of shapes: a shape copies itself into a new, empty shape of its class.
#include <chrono>
#include <random>

#include "engine/drawing/escher_drawing.h"
#include "engine/drawing/shapes.h"
#include "platform/exception.h"

namespace xls {

uint32_t NewTextId() {
    std::random_device random;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(random() % 65535u) + static_cast<uint32_t>(ms.count());
}

void TShape::CopyTo(TShape& dest) const {
    dest.ShapeId = 0;
    dest.ShapeType = ShapeType;
    dest.Flags = Flags;
    OPT.CopyTo(dest.OPT);
    dest.HasOPT = HasOPT;
    if (Records) {
        dest.Records = std::make_unique<TMSORecords>();
        Records->CopyTo(*dest.Records);
    }
    dest.ObjData = ObjData;
    dest.HasObj = HasObj;
    dest.AnchorKind = AnchorKind;
    dest.Anchor = Anchor;
    dest.ChildAnchor = ChildAnchor;
    dest.HasClientData = HasClientData;
    if (!Client) return;
    std::unique_ptr<TShapeOutsideMso> client = Client->Copy();
    if (!client) throw Exception("Can not assign this interface");
    dest.Client = std::move(client);
    if (dest.OPT.IndexOf(0x80) >= 0) dest.OPT.SetValue(0x80, int32_t(NewTextId()));
}

void TShapeGroup::CopyTo(TShape& dest) const {
    TShape::CopyTo(dest);
    auto& group = static_cast<TShapeGroup&>(dest);
    group.GroupRect = GroupRect;
    for (const auto& child : shapes_) {
        std::unique_ptr<TShape> copy;
        if (dynamic_cast<const TShapeGroupChildAnchor*>(child.get()))
            copy = std::make_unique<TShapeGroupChildAnchor>(Drawing);
        else if (dynamic_cast<const TShapeGroupClientAnchor*>(child.get()))
            copy = std::make_unique<TShapeGroupClientAnchor>(Drawing);
        else if (dynamic_cast<const TShapeChildAnchor*>(child.get()))
            copy = std::make_unique<TShapeChildAnchor>();
        else if (dynamic_cast<const TShapeClientAnchor*>(child.get()))
            throw Exception("ClientAnchor in ShapeGroup");
        else
            throw Exception("Dont know how to Copy this shape");
        child->CopyTo(*copy);
        if (Drawing) copy->ShapeId = Drawing->NextShapeId();
        group.AddShape(std::move(copy));
    }
}

}  // namespace xls
