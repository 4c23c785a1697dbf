#pragma once
// Drawing objects of sheets and of the workbook, in the form that keeps them whole: a
// sheet's drawing holds the records it is handed (MSODRAWING, OBJ, TXO, NOTE and the
// embedded chart substreams that follow them) as raw records and writes them back
// unchanged; the drawing group keeps MSODRAWINGGROUP raw; chart sheets are kept as raw
// substreams. No shapes are modelled yet, so no shape is reported, moved or copied.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/record_storage.h"

namespace xls {

class TXLSStream;
class TXFonts;
class TInternalNames;
class TShape;
class TEscherDrawing;

// The workbook's drawing group and picture collection.
class TEscherGroup {
public:
    TEscherGroup() = default;
    ~TEscherGroup();
    TEscherGroup(const TEscherGroup&) = delete;
    TEscherGroup& operator=(const TEscherGroup&) = delete;

    void Clear() { records_.Clear(); }
    // True when a drawing group was read.
    bool IsUsed() const { return records_.Count() > 0; }
    // Reads the MSODRAWINGGROUP whose header was just read (its data of that length)
    // and the CONTINUE or MSODRAWINGGROUP records that continue it.
    void LoadFromStream(TXLSStream& stream, uint16_t length);
    // Writes the kept drawing group as one MSODRAWINGGROUP; the stream's record limit
    // (set by the caller) splits it into CONTINUE records.
    void SaveToStream(TXLSStream& stream) const;
    // Appends, per picture, its position in the file as read: none are modelled.
    void GetPictureOrder(std::vector<int>&) const {}

    const TBaseRecordStorage& Records() const { return records_; }
    // Drawings that refer to this group; each leaves when it is destroyed, so the group
    // must outlive every drawing.
    int DrawingCount() const { return drawings_; }

private:
    friend class TEscherDrawing;
    TBaseRecordStorage records_;
    int drawings_ = 0;
};

using TMSOPictures = TEscherGroup;

class TEscherDrawing {
public:
    using TShapeAddedEvent = std::function<void(TEscherDrawing* drawing, TShape* shape)>;

    TEscherDrawing(TMSOPictures* group, TInternalNames* names, TXFonts* fonts);
    ~TEscherDrawing();
    TEscherDrawing(const TEscherDrawing&) = delete;
    TEscherDrawing& operator=(const TEscherDrawing&) = delete;

    void Clear() { records_.Clear(); }
    int ShapeCount() const { return 0; }
    // True when the drawing holds records to write back.
    bool HasRecords() const { return records_.Count() > 0; }

    // Reads the MSODRAWING whose header was just read and every record that belongs to
    // it: further MSODRAWING, OBJ, TXO and CONTINUE records and embedded chart
    // substreams (BOF to EOF). The stream then stands after the last of them.
    void LoadFromStream(TXLSStream& stream, uint16_t length);
    // Keeps a record that belongs to the drawing (a NOTE) to write it back in order.
    void KeepRecord(uint16_t id, const uint8_t* data, uint16_t length) { records_.AddRecord(id, data, length); }
    // Notes are kept as their raw NOTE records (KeepRecord): nothing to do here.
    void SetNoteData(int, int, const std::u16string&, uint16_t, uint16_t) {}
    void SaveToStream(TXLSStream& stream) const { records_.WriteAll(stream); }

    void RemapBlipIds(const std::vector<int>&) {}
    void CheckPictures() {}
    void DeleteShapesInArea(int, int, int, int) {}
    void MoveShapesInArea(int, int, int, int, int, int) {}
    void CopyShapesInArea(int, int, int, int, int, int) {}
    void CollectShapesInArea(std::vector<TShape*>&, int, int, int, int) {}
    void AddShapeCopies(const std::vector<TShape*>&) {}

    const TBaseRecordStorage& Records() const { return records_; }
    TShapeAddedEvent OnShapeAdded;

private:
    TMSOPictures* group_;
    TInternalNames* names_;
    TXFonts* fonts_;
    TBaseRecordStorage records_;
};

// One chart sheet: its name, its position in the file's sheet list and its records.
struct TSheetChart {
    std::u16string Name;
    int32_t Position = 0;
    TBaseRecordStorage Records;
    // Chart sheets keep their drawing records raw with the rest: no drawing of their own.
    TEscherDrawing* Drawing() const { return nullptr; }
};

class TSheetCharts {
public:
    explicit TSheetCharts(TMSOPictures* group) : group_(group) {}

    int Count() const { return static_cast<int>(items_.size()); }
    TSheetChart* GetItem(int index) const;
    void Clear() { items_.clear(); }
    // Appends a chart sheet whose BOF was just read (its data given) and reads its
    // substream up to and including its EOF.
    void LoadChartSheet(TXLSStream& stream, const std::u16string& name, int32_t position, TXFonts* fonts,
                        const uint8_t* bof, uint16_t bofLength);
    // Writes a chart sheet's substream, BOF to EOF.
    void SaveChartSheet(int index, TXLSStream& stream) const;

private:
    TMSOPictures* group_;
    std::vector<std::unique_ptr<TSheetChart>> items_;
};

// The sheet's collections of drawing objects, form controls and embedded charts. No
// shapes are modelled yet, so they stay empty.
class TDrawingObjects {
public:
    void Clear() {}
    int Count() const { return 0; }
};

class TControlObjects {
public:
    void Clear() {}
    int Count() const { return 0; }
};

class TDrwCharts {
public:
    void Clear() {}
    int Count() const { return 0; }
};

}  // namespace xls
