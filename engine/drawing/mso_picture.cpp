#include "engine/drawing/mso_picture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <zlib.h>

#include "engine/biff/digests.h"
#include "engine/drawing/escher_group.h"
#include "platform/byte_reader.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

// No picture of a workbook inflates beyond this, whatever its header says.
constexpr size_t kInflateLimit = 256u << 20;
constexpr const char* kBseShort = "Expected record missing: BLIP";

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) out.push_back(char(c));
        else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

uint16_t BlipInstance(uint8_t type) {
    switch (type) {
        case msoblipEMF: return 0x3D4;
        case msoblipWMF: return 0x216;
        case msoblipPICT: return 0x542;
        case msoblipJPEG: return 0x46A;
        case msoblipPNG: return 0x6E0;
        case msoblipDIB: return 0x7A8;
        default: return 0;
    }
}

TMSOBlipType BlipTypeFromFileName(const std::u16string& fileName) {
    size_t dot = fileName.find_last_of(u'.');
    std::u16string ext = WideUpper(dot == std::u16string::npos ? std::u16string() : fileName.substr(dot + 1));
    if (ext == u"WMF") return msoblipWMF;
    if (ext == u"EMF") return msoblipEMF;
    if (ext == u"PICT") return msoblipPICT;
    if (ext == u"JPG" || ext == u"JPEG") return msoblipJPEG;
    if (ext == u"PNG") return msoblipPNG;
    if (ext == u"BMP") return msoblipDIB;
    throw Exception("Unknown picture type " + Narrow(ext));
}

std::vector<uint8_t> InflateCapped(const uint8_t* data, size_t size, size_t maxSize) {
    maxSize = std::min(maxSize, kInflateLimit);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Exception("Error");
    std::vector<uint8_t> out(std::min<size_t>(maxSize, 1u << 16) + 1);
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    size_t have = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        // One byte more than allowed shows data that would inflate beyond the cap.
        if (have == out.size()) {
            if (out.size() > maxSize) break;
            out.resize(std::min(out.size() * 2, maxSize + 1));
        }
        z.next_out = out.data() + have;
        z.avail_out = static_cast<uInt>(out.size() - have);
        rc = inflate(&z, Z_NO_FLUSH);
        have = out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || have > maxSize) throw Exception("Error");
    out.resize(have);
    return out;
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, data, static_cast<uLong>(size), 9) != Z_OK) throw Exception("Error");
    out.resize(length);
    return out;
}

std::u16string TMSOPicture::NumberText(int id) {
    std::string s = std::to_string(id);
    return std::u16string(s.begin(), s.end());
}

std::vector<uint8_t> TMSOPicture::PictureBytes() const {
    if (!Compressed) return Data;
    return InflateCapped(Data.data(), Data.size(), Size);
}

void TMSOPicture::LoadFromBuffer(TByteReader& r) {
    bseHeader_ = ReadMSOHeader(r);
    if (bseHeader_.RecType != kMsoBse) throw Exception("Expected record missing: BSE");
    if (bseHeader_.Length > r.Left() || bseHeader_.Length < 36) throw Exception("Expected record missing: BSE");
    TByteReader bse = r.Part(bseHeader_.Length, kBseShort);
    fromFile_ = true;
    bse_ = bse.Bytes(36);
    const TByteReader fields(bse_.data(), bse_.size(), kBseShort);
    BlipType = fields.U8At(0);
    RefCount = fields.U32At(24);
    std::copy_n(fields.At(2, 16), 16, UID.begin());
    const uint8_t cbName = fields.U8At(33);
    name_ = bse.Bytes(std::min<size_t>(cbName, bse.Left()));
    Filename.clear();
    // UTF-16 up to a zero character; an odd last byte is no character.
    for (TByteReader name(name_.data(), name_.size() & ~size_t(1), kBseShort); !name.AtEnd();) {
        const char16_t c = char16_t(name.U16());
        if (c == 0) break;
        Filename.push_back(c);
    }
    // A BSE without a blip of its own (an empty one, or one whose blip lives elsewhere) is
    // kept as read.
    if (bse.Left() == 0) {
        hasBlip_ = false;
        return;
    }
    hasBlip_ = true;
    blipHeader_ = ReadMSOHeader(bse);
    if (blipHeader_.RecType < kMsoBlipFirst || blipHeader_.RecType > kMsoBlipLast)
        throw Exception("Expected record missing: BLIP");
    if (fields.U32At(20) - 8 != blipHeader_.Length || blipHeader_.Length > bse.Left())
        throw Exception("Blip size in BSE don't match actually blip");
    TByteReader blip = bse.Part(blipHeader_.Length, kBseShort);
    bseTail_ = bse.Bytes(bse.Left());
    // The instance of the kind plus 1 announces a second uid.
    bool twoUids = (blipHeader_.Instance() & 1) != 0;
    uids_ = blip.Bytes(twoUids ? 32 : 16);
    if (IsMetafile(BlipType)) {
        metaHeader_ = blip.Bytes(34);
        const TByteReader meta(metaHeader_.data(), metaHeader_.size(), kBseShort);
        const uint32_t cbSave = meta.U32At(28);
        if (cbSave > blip.Left()) throw Exception("Blip size in BSE don't match actually blip");
        Data = blip.Bytes(cbSave);
        Compressed = meta.U8At(32) == 0;
        Size = Compressed ? meta.U32At(0) : cbSave;
    } else {
        metaHeader_ = blip.Bytes(1);
        Data = blip.Bytes(blip.Left());
        Compressed = false;
        Size = static_cast<uint32_t>(Data.size());
    }
    blipTail_ = blip.Bytes(blip.Left());
}

void TMSOPicture::WriteTo(std::vector<uint8_t>& out) const {
    if (fromFile_) {
        std::vector<uint8_t> blip;
        if (hasBlip_) {
            blip.insert(blip.end(), uids_.begin(), uids_.end());
            blip.insert(blip.end(), metaHeader_.begin(), metaHeader_.end());
            blip.insert(blip.end(), Data.begin(), Data.end());
            blip.insert(blip.end(), blipTail_.begin(), blipTail_.end());
        }
        TMSOHeader bse = bseHeader_;
        bse.Length = static_cast<uint32_t>(36 + name_.size() + (hasBlip_ ? 8 + blip.size() : 0) + bseTail_.size());
        WriteMSOHeader(out, bse);
        std::vector<uint8_t> fixed = bse_;
        std::copy(UID.begin(), UID.end(), fixed.begin() + 2);
        if (hasBlip_) SetU32(&fixed[20], static_cast<uint32_t>(8 + blip.size()));
        SetU32(&fixed[24], RefCount);
        out.insert(out.end(), fixed.begin(), fixed.end());
        out.insert(out.end(), name_.begin(), name_.end());
        if (hasBlip_) {
            TMSOHeader h = blipHeader_;
            h.Length = static_cast<uint32_t>(blip.size());
            WriteMSOHeader(out, h);
            out.insert(out.end(), blip.begin(), blip.end());
        }
        out.insert(out.end(), bseTail_.begin(), bseTail_.end());
        return;
    }
    const bool meta = IsMetafile(BlipType);
    const uint32_t stored = static_cast<uint32_t>(Data.size());
    const uint32_t c = stored + 16 + (meta ? 34 : 1);
    WriteMSOHeader(out, 2, BlipType, kMsoBse, c + 44);
    PutU8(out, BlipType);
    PutU8(out, BlipType);
    out.insert(out.end(), UID.begin(), UID.end());
    PutU16(out, 0x00FF);
    PutU32(out, c + 8);
    PutU32(out, RefCount);
    PutU32(out, 0);  // foDelay
    PutU8(out, 0);   // usage
    PutU8(out, 0);   // cbName
    PutU8(out, 0x88);
    PutU8(out, 0x02);
    WriteMSOHeader(out, 0, BlipInstance(BlipType), uint16_t(kMsoBlipFirst + BlipType), c);
    out.insert(out.end(), UID.begin(), UID.end());
    if (meta) {
        PutU32(out, Size);
        for (int32_t v : {0, 0, 100, 100, 0, 0}) PutU32(out, static_cast<uint32_t>(v));
        PutU32(out, stored);
        PutU8(out, Compressed ? 0 : 0xFE);
        PutU8(out, 0xFE);
    } else {
        PutU8(out, 0xFF);
    }
    out.insert(out.end(), Data.begin(), Data.end());
}

void TMSOPicture::ComputeUID() {
    TMD4Hash hash;
    hash.Init();
    if (!Data.empty()) hash.Update(Data.data(), Data.size());
    hash.Final(UID.data());
}

void TMSOPicture::CheckNewName(const std::u16string& fileName) const {
    // Names are told apart as the application tells them: every letter folded, not only
    // ASCII ones.
    bool taken = WideSameText(Filename, fileName);
    for (int i = 0; group_ && !taken && i < group_->PictureCount(); ++i)
        taken = WideSameText(group_->GetPicture(i)->Filename, fileName);
    if (taken) throw Exception("A picture with this name already exists.");
}

void TMSOPicture::LoadFromFile(const std::u16string& fileName) {
    TMSOBlipType kind = BlipTypeFromFileName(fileName);
    CheckNewName(fileName);
    std::ifstream file(Narrow(fileName), std::ios::binary);
    if (!file) throw Exception("Cannot open file \"" + Narrow(fileName) + "\".");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TakeBytes(bytes, fileName, kind);
}

void TMSOPicture::LoadFromBytes(const std::vector<uint8_t>& bytes, const std::u16string& fileName, TMSOBlipType kind) {
    CheckNewName(fileName);
    TakeBytes(bytes, fileName, kind);
}

void TMSOPicture::TakeBytes(const std::vector<uint8_t>& bytes, const std::u16string& fileName, TMSOBlipType kind) {
    size_t dot = fileName.find_last_of(u'.');
    if (dot != std::u16string::npos && WideUpper(fileName.substr(dot)) == u".BMP" && bytes.size() > 32767)
        throw Exception("Bitmap (BMP) pictures can be max 32767 bytes in size");
    std::vector<uint8_t> data = bytes;
    // A bitmap is stored without its 14-byte file header.
    if (kind == msoblipDIB) data.erase(data.begin(), data.begin() + std::min<size_t>(14, data.size()));
    Filename = fileName;
    BlipType = kind;
    RefCount = 0;
    OrgIndex = 0;
    Size = static_cast<uint32_t>(data.size());
    fromFile_ = false;
    hasBlip_ = true;
    if (IsMetafile(kind)) {
        Data = Deflate(data.data(), data.size());
        Compressed = true;
    } else {
        Data = std::move(data);
        Compressed = false;
    }
    ComputeUID();
}

}  // namespace xls
