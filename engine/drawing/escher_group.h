#pragma once
// The workbook's drawing group (MSODRAWINGGROUP): the drawing-group header with one
// cluster of 1024 shape ids per entry, the picture store, the default shape properties,
// the colour lists and any other record, kept as read. It is also the workbook's picture
// collection; every sheet drawing takes its drawing id and shape-id clusters from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drawing/mso_picture.h"
#include "engine/drawing/mso_records.h"

namespace xls {

class TXLSStream;
class TEscherDrawing;

// One cluster of 1024 shape ids: the one at list index i holds the ids from (i + 1) * 1024.
struct TDGGData {
    uint32_t DgId = 0;
    uint32_t CspidCur = 0;
    TEscherDrawing* Drawing = nullptr;  // nil for an entry no drawing has claimed
    bool Changed = false;
};

struct TDGG {
    uint32_t SpidMax = 0;
    uint32_t CspSaved = 0;
    uint32_t CdgSaved = 0;
    std::vector<TDGGData> Items;
};

class TEscherGroup {
public:
    TEscherGroup() = default;
    ~TEscherGroup();
    TEscherGroup(const TEscherGroup&) = delete;
    TEscherGroup& operator=(const TEscherGroup&) = delete;

    TDGG DGG;
    TOPT OPT;
    std::vector<uint32_t> SplitMenuColors;
    std::vector<uint32_t> ColorMRU;
    TMSORecords Records;

    // Empties the group before a read.
    void Clear();
    // Written whenever it was read or holds drawings or pictures.
    bool IsUsed() const;
    // Reads the MSODRAWINGGROUP whose header was just read, with the CONTINUE or
    // MSODRAWINGGROUP records that continue it, each piece with its own length.
    void LoadFromStream(TXLSStream& stream, uint16_t length);
    // Reads the DggContainer from the joined data of those records.
    void LoadFromBuffer(const uint8_t* data, size_t size);
    // Writes it as one MSODRAWINGGROUP; the caller's record limit splits it into CONTINUE
    // records.
    void SaveToStream(TXLSStream& stream) const;
    // The DggContainer with its header.
    std::vector<uint8_t> SaveToBuffer() const;

    int PictureCount() const { return static_cast<int>(pictures_.size()); }
    TMSOPicture* GetPicture(int index) const;
    // A new empty picture at the end of the collection.
    TMSOPicture* AddPicture();
    void DeletePicture(int index);
    // Per picture, its place in the store as read.
    void GetPictureOrder(std::vector<int>& order) const;

    // A drawing read from the file claims the clusters of its drawing id.
    void RegisterDrawing(TEscherDrawing* drawing, uint32_t dgId);
    // A drawing that gets its first shape: a new drawing id (after the highest one known)
    // and the first id of its new cluster.
    void AddDrawing(TEscherDrawing* drawing, uint16_t& dgId, uint32_t& firstShapeId);
    // A further cluster for a drawing whose ids ran out; returns its first shape id.
    uint32_t AddCluster(TEscherDrawing* drawing, uint32_t dgId);
    void DrawingChanged(uint32_t dgId);
    void DeleteDrawing(uint32_t dgId);
    // Drawings that refer to this group; each leaves when it is destroyed, so the group
    // must outlive every drawing.
    int DrawingCount() const { return drawings_; }

private:
    friend class TEscherDrawing;
    bool read_ = false;
    bool dirty_ = false;  // the cluster list must be recomputed when written
    bool hasSplitMenuColors_ = false;
    // The picture store's instance as read (writers do not all put the count there) and
    // the number of pictures it held.
    uint16_t storeInstance_ = 0;
    int storeCount_ = -1;
    // The record ids of the pieces the group was read from, to write it the same way.
    std::vector<std::unique_ptr<TMSOPicture>> pictures_;
    int nextPictureId_ = 0;
    int drawings_ = 0;

    void WriteDgg(std::vector<uint8_t>& out) const;
};

using TMSOPictures = TEscherGroup;

}  // namespace xls
