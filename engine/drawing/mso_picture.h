#pragma once
// One picture of the workbook's picture store: a BSE record with its blip. Pictures read
// from a file keep their bytes as stored (a deflated metafile stays deflated, its bounds,
// sizes and ids stay as read), so an unchanged picture is written back byte for byte;
// pictures loaded from disk are built afresh, with an MD4 id of their stored bytes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/drawing/mso_records.h"

namespace xls {

class TEscherGroup;

enum TMSOBlipType : uint8_t {
    msoblipERROR = 0,
    msoblipUNKNOWN = 1,
    msoblipEMF = 2,
    msoblipWMF = 3,
    msoblipPICT = 4,
    msoblipJPEG = 5,
    msoblipPNG = 6,
    msoblipDIB = 7,
};

inline bool IsMetafile(uint8_t type) { return type >= msoblipEMF && type <= msoblipPICT; }
// The blip record instance for a kind (its first uid only).
uint16_t BlipInstance(uint8_t type);
TMSOBlipType BlipTypeFromFileName(const std::u16string& fileName);
// Inflates zlib data, never to more than maxSize bytes (nor a fixed limit); raises "Error"
// when the data are damaged or would inflate beyond that.
std::vector<uint8_t> InflateCapped(const uint8_t* data, size_t size, size_t maxSize);
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size);

class TMSOPicture {
public:
    using TUid = std::array<uint8_t, 16>;

    // A picture of the group's collection (none for one standing alone), whose file names
    // it checks.
    explicit TMSOPicture(int id, const TEscherGroup* group = nullptr)
        : Name(u"Picture " + NumberText(id)), group_(group) {}

    std::u16string Name;
    uint8_t BlipType = msoblipERROR;
    uint32_t RefCount = 0;
    std::u16string Filename;
    // 0-based place of its BSE in the store it was read from; 0 for loaded pictures.
    int32_t OrgIndex = 0;
    // The picture bytes as stored: deflated when Compressed (a metafile).
    std::vector<uint8_t> Data;
    bool Compressed = false;
    // Uncompressed size of the picture.
    uint32_t Size = 0;
    TUid UID{};

    // True when the BSE carries a blip in the store (an empty BSE has none).
    bool HasBlip() const { return hasBlip_; }
    // The picture's bytes, inflated when they are stored deflated.
    std::vector<uint8_t> PictureBytes() const;

    // Reads one BSE (header included) from the reader. An empty BSE is kept too, so the
    // pictures keep the places the shapes' blip ids count.
    void LoadFromBuffer(TByteReader& r);
    // Appends the BSE with its blip.
    void WriteTo(std::vector<uint8_t>& out) const;
    // Loads the picture from a file (the setter of Filename). A name that a picture of the
    // collection already has (this one included, case ignored) is refused before anything
    // changes, as are unknown kinds and too large bitmaps.
    void SetFilename(const std::u16string& fileName) { LoadFromFile(fileName); }
    void LoadFromFile(const std::u16string& fileName);
    void LoadFromBytes(const std::vector<uint8_t>& bytes, const std::u16string& fileName, TMSOBlipType kind);
    void ComputeUID();

private:
    static std::u16string NumberText(int id);
    void CheckNewName(const std::u16string& fileName) const;
    void TakeBytes(const std::vector<uint8_t>& bytes, const std::u16string& fileName, TMSOBlipType kind);
    const TEscherGroup* group_;
    bool hasBlip_ = false;
    // What a picture read from a file keeps as read.
    std::vector<uint8_t> bse_;      // the 36 fixed bytes of the BSE
    std::vector<uint8_t> name_;     // its name bytes
    std::vector<uint8_t> bseTail_;  // bytes of the BSE after its blip
    TMSOHeader bseHeader_{};
    TMSOHeader blipHeader_{};
    std::vector<uint8_t> uids_;     // the blip's uid or two uids
    std::vector<uint8_t> metaHeader_;  // the 34-byte metafile header, or the tag byte
    std::vector<uint8_t> blipTail_;    // bytes of the blip after the picture data
    bool fromFile_ = false;
};

}  // namespace xls
