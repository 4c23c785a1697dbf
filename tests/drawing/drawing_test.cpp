#include <gtest/gtest.h>

#include "common/test_common.h"
#include "engine/biff/xls_stream.h"
#include "engine/drawing/charts.h"
#include "engine/drawing/escher_drawing.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {
namespace {

using testcommon::MessageOf;
using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, uint16_t id, const Bytes& data) {
    PutU16(out, id);
    PutU16(out, uint16_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}

// An office-drawing record: header and body.
Bytes Mso(uint16_t version, uint16_t instance, uint16_t type, const Bytes& body) {
    Bytes out;
    WriteMSOHeader(out, version, instance, type, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes U32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values) PutU32(out, v);
    return out;
}

// ---- property tables and raw records

TEST(DrawingRecords, PropertyTableReadsEntriesAndComplexData) {
    // Entries: a simple one, a complex one of 4 bytes, a complex one of length 0 (simple).
    Bytes body = Cat({Bytes{0x7F, 0x00}, U32s({0x00080008}), Bytes{0x05, 0xC1}, U32s({4}), Bytes{0x80, 0x80},
                      U32s({0}), Bytes{1, 2, 3, 4}});
    TOPT opt;
    opt.LoadFromBuffer(body.data(), body.size(), 7);
    ASSERT_EQ(opt.Count(), 3);
    EXPECT_EQ(opt.PropCount, 7u);
    EXPECT_EQ(opt.GetComplexData(1), (Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(opt.GetComplexData(2).empty());
    EXPECT_EQ(opt.GetValue(0x0080), 0);
    EXPECT_EQ(opt.GetValue(0x0181), -1);
    EXPECT_EQ(opt.GetTextId(), 0);
    // Written back as read, with the count of the header.
    Bytes written;
    opt.WriteTo(written);
    EXPECT_EQ(written, Mso(3, 7, 0xF00B, body));

    // A complex length beyond the body, or entries that do not fill it, are refused.
    for (Bytes bad : {Cat({Bytes{0x05, 0xC1}, U32s({0xFFFFFFF0u})}), Cat({Bytes{0x7F, 0x00}, U32s({1}), Bytes{9}})}) {
        TOPT t;
        EXPECT_EQ(MessageOf([&] { t.LoadFromBuffer(bad.data(), bad.size(), 1); }),
                  "Error when reading OPT items, Length <> 0");
    }
}

TEST(DrawingRecords, PropertyTableEditsKeepComplexDataConsistent) {
    TOPT opt;
    opt.AddString(0x0105, u"abc");
    EXPECT_EQ(opt.GetValue(0x0105), 8);
    EXPECT_EQ(opt.GetComplexData(0), (Bytes{0x61, 0, 0x62, 0, 0x63, 0, 0, 0}));
    EXPECT_EQ(opt.Item(0).Word, 0x0105 + 0xC000);
    EXPECT_EQ(opt.GetString(0x0105), u"abc");
    // The value of a complex property is its data's length: it is not set apart from it.
    EXPECT_EQ(MessageOf([&] { opt.SetValue(0x0105, 2); }), "OPT value is complex");
    opt.SetString(0x0105, u"xy");
    EXPECT_EQ(opt.GetValue(0x0105), 6);
    EXPECT_EQ(opt.GetSize(), 6u + 6u);
    EXPECT_EQ(MessageOf([&] { opt.SetBlipId(3); }), "Shape has no Blip Id");
    opt.Add(0x0104, 2, true);
    opt.SetBlipId(3);
    EXPECT_EQ(opt.GetBlipId(), 3);
    TOPT copy;
    opt.CopyTo(copy);
    EXPECT_EQ(copy.PropCount, 2u);
    EXPECT_EQ(copy.GetString(0x0105), u"xy");

    TMSORecords records;
    TMSOHeader container{0x000F, 0xF003, 20};
    records.Add(container, nullptr, 0);
    records.Add(TMSOHeader{0, 0xF00D, 2}, Bytes{1, 2}.data(), 2);
    EXPECT_EQ(records.GetSize(), 8u + 10u);
}

// ---- drawing group and pictures

Bytes Bse(uint8_t type, const Bytes& blip, uint32_t cRef = 1) {
    Bytes fixed(36, 0);
    fixed[0] = fixed[1] = type;
    for (int i = 0; i < 16; ++i) fixed[2 + i] = uint8_t(0xA0 + i);
    SetU16(&fixed[18], 0xFF);
    SetU32(&fixed[20], uint32_t(blip.size()));
    SetU32(&fixed[24], cRef);
    return Mso(2, type, 0xF007, Cat({fixed, blip}));
}

Bytes PngBlip(size_t n) { return Mso(0, 0x6E0, 0xF01E, Cat({Bytes(16, 0x11), Bytes{0xFF}, Pattern(n, 3)})); }

Bytes EmfBlip(const Bytes& picture, bool deflate) {
    Bytes stored = deflate ? Deflate(picture.data(), picture.size()) : picture;
    Bytes meta = Cat({U32s({uint32_t(picture.size())}), U32s({1, 2, 300, 400, 5000, 6000}),
                      U32s({uint32_t(stored.size())}), Bytes{uint8_t(deflate ? 0 : 0xFE), 0xFE}});
    return Mso(0, 0x3D4, 0xF01A, Cat({Bytes(16, 0x22), meta, stored}));
}

Bytes Group(const Bytes& bstore, size_t fidcls = 1) {
    Bytes dgg = U32s({2050, uint32_t(fidcls + 1), 4, 1});
    for (size_t i = 0; i < fidcls; ++i) dgg = Cat({dgg, U32s({uint32_t(i + 1), 2})});
    Bytes unknown = Mso(0xF, 0, 0xF005, Mso(0, 0, 0xF014, Bytes{1, 2, 3}));  // a container kept whole
    return Mso(0xF, 0, 0xF000,
               Cat({Mso(0, 0, 0xF006, dgg), bstore, Mso(3, 1, 0xF00B, Cat({Bytes{0xBF, 0x00}, U32s({0x80008})})),
                    unknown, Mso(0, 4, 0xF11E, U32s({0x0800000D, 0x0800000C, 0x08000017, 0x100000F7}))}));
}

TEST(DrawingGroup, ReadsPicturesAndWritesTheGroupBackAsRead) {
    Bytes emf = Pattern(3000, 9);
    Bytes store = Cat({Bse(6, PngBlip(1000)), Mso(2, 0, 0xF007, Bytes(36, 0)), Bse(2, EmfBlip(emf, true))});
    Bytes data = Group(Mso(0xF, 3, 0xF001, store));
    TEscherGroup group;
    group.LoadFromBuffer(data.data(), data.size());
    ASSERT_EQ(group.PictureCount(), 3);
    EXPECT_EQ(group.GetPicture(0)->BlipType, msoblipPNG);
    EXPECT_EQ(group.GetPicture(0)->Data, Pattern(1000, 3));
    // The empty BSE keeps its place, so blip ids keep naming the same pictures.
    EXPECT_FALSE(group.GetPicture(1)->HasBlip());
    EXPECT_TRUE(group.GetPicture(2)->Compressed);
    EXPECT_EQ(group.GetPicture(2)->Size, 3000u);
    EXPECT_EQ(group.GetPicture(2)->PictureBytes(), emf);
    std::vector<int> order;
    group.GetPictureOrder(order);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(group.Records.Count(), 1);
    EXPECT_EQ(group.SaveToBuffer(), data);
}

TEST(DrawingGroup, APictureNamedInItsBseKeepsTheNameUpToItsZero) {
    Bytes fixed(36, 0);
    fixed[0] = fixed[1] = 6;
    for (int i = 0; i < 16; ++i) fixed[2 + i] = uint8_t(0xB0 + i);
    const Bytes blip = PngBlip(10);
    SetU32(&fixed[20], uint32_t(blip.size()));
    SetU32(&fixed[24], 4);
    fixed[33] = 7;  // "ab", the zero character and an odd byte
    const Bytes data = Group(Mso(0xF, 1, 0xF001, Mso(2, 6, 0xF007, Cat({fixed, Bytes{'a', 0, 'b', 0, 0, 0, 'z'}, blip}))));
    TEscherGroup group;
    group.LoadFromBuffer(data.data(), data.size());
    ASSERT_EQ(group.PictureCount(), 1);
    const TMSOPicture& picture = *group.GetPicture(0);
    EXPECT_EQ(picture.Filename, u"ab");
    EXPECT_EQ(picture.RefCount, 4u);
    EXPECT_EQ(picture.UID[0], 0xB0);
    EXPECT_EQ(picture.UID[15], 0xBF);
    EXPECT_EQ(picture.Data, Pattern(10, 3));
    EXPECT_EQ(group.SaveToBuffer(), data);
}

TEST(DrawingGroup, SpansContinueRecordsBothWays) {
    Bytes data = Group(Mso(0xF, 1, 0xF001, Bse(6, PngBlip(9000))));
    Bytes file;
    Put(file, 0x00EB, Bytes(data.begin(), data.begin() + 8224));
    Put(file, 0x003C, Bytes(data.begin() + 8224, data.end()));
    Put(file, 0x00FC, Bytes(8, 0));  // SST: not part of the group
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    TEscherGroup group;
    EXPECT_FALSE(group.IsUsed());
    stream.BeginContinuedRead();
    group.LoadFromStream(stream, header.Length);
    stream.EndContinuedRead();
    EXPECT_TRUE(group.IsUsed());
    EXPECT_EQ(stream.PeekRecordId(), 0x00FC);

    TMemoryStream out;
    TXLSStream writer;
    writer.OpenRecords(out, xvExcel97);
    writer.BeginRecord(8224);
    group.SaveToStream(writer);
    writer.EndRecord();
    EXPECT_EQ(out.Bytes(), Bytes(file.begin(), file.end() - 12));
    group.Clear();
    EXPECT_FALSE(group.IsUsed());
}

TEST(DrawingGroup, LengthsBeyondTheirContainerAreRefused) {
    struct Case {
        Bytes data;
        const char* message;
    };
    Bytes png = PngBlip(10);
    Bytes badSize = Bse(6, png);
    SetU32(&badSize[8 + 20], 5000);  // the BSE's blip size disagrees with the blip
    std::vector<Case> cases = {
        {Mso(0xF, 0, 0xF001, {}), "Expected record missing: DGGContainer"},
        {Mso(0xF, 0, 0xF000, Bytes{1, 2, 3}), "MSOHeader split in MSODRAWINGGROUP"},
        {Mso(0xF, 0, 0xF000, Mso(0, 0, 0xF016, Bytes(16, 0))), "CLSID in MSODRAWINGGROUP"},
        {Group(Mso(0xF, 1, 0xF001, Mso(0, 0, 0xF00B, Bytes(40, 0)))), "Expected record missing: BSE"},
        {Group(Mso(0xF, 1, 0xF001, badSize)), "Blip size in BSE don't match actually blip"},
    };
    // A header whose length runs past the container.
    Bytes over = Mso(0xF, 0, 0xF000, Mso(0, 0, 0xF123, Bytes(4, 0)));
    SetU32(&over[12], 0xFFFFFFF0u);
    cases.push_back({over, "Error while reading MSODRAWINGGROUP. Length < 0"});
    Bytes shortContainer = Mso(0xF, 0, 0xF000, {});
    SetU32(&shortContainer[4], 100);
    cases.push_back({shortContainer, "Error while reading MSODRAWINGGROUP. Length < 0"});
    // A cluster count far beyond what the DGG record holds.
    Bytes dgg = Mso(0xF, 0, 0xF000, Mso(0, 0, 0xF006, U32s({1026, 0x7FFFFFFF, 2, 1, 1, 2})));
    cases.push_back({dgg, ""});
    for (const Case& c : cases) {
        TEscherGroup group;
        std::string message = MessageOf([&] { group.LoadFromBuffer(c.data.data(), c.data.size()); });
        EXPECT_EQ(message, c.message[0] ? c.message : "(no exception)") << testcommon::HexOf(std::string(c.data.begin(), c.data.end()));
    }
}

TEST(DrawingGroup, PicturesFromFilesGetMd4IdsAndDeflatedMetafiles) {
    std::string dir = testcommon::FreshDir("drawing_pictures");
    Bytes png = Pattern(5000, 1);
    TMSOPicture picture(0);
    picture.LoadFromBytes(png, u"x.png", msoblipPNG);
    std::string path = dir + "/x.bin";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    std::string md4 =
        testcommon::RunOracle({"openssl", "dgst", "-md4", "-provider", "legacy", "-provider", "default", "-r", path});
    EXPECT_EQ(md4.substr(0, 32), testcommon::HexOf(std::string(picture.UID.begin(), picture.UID.end())));

    Bytes wmf = Pattern(4000, 2);
    TMSOPicture meta(1);
    meta.LoadFromBytes(wmf, u"y.WMF", BlipTypeFromFileName(u"y.WMF"));
    EXPECT_EQ(meta.BlipType, msoblipWMF);
    EXPECT_TRUE(meta.Compressed);
    std::string zpath = dir + "/y.z";
    f = fopen(zpath.c_str(), "wb");
    fwrite(meta.Data.data(), 1, meta.Data.size(), f);
    fclose(f);
    std::string inflated = testcommon::RunPython(
        {"-c", "import sys,zlib,hashlib; print(hashlib.sha1(zlib.decompress(open(sys.argv[1],'rb').read())).hexdigest())",
         zpath});
    std::string expected = testcommon::RunPython(
        {"-c", "import hashlib,sys; sys.stdout.write(hashlib.sha1(bytes((2 + i * 7) % 256 for i in range(4000))).hexdigest())"});
    EXPECT_EQ(inflated.substr(0, 40), expected);
    // Written and read again, the metafile keeps its picture.
    Bytes bse;
    meta.WriteTo(bse);
    TByteReader r(bse.data(), bse.size(), "short");
    TMSOPicture back(2);
    back.LoadFromBuffer(r);
    EXPECT_EQ(back.PictureBytes(), wmf);

    EXPECT_EQ(MessageOf([] { BlipTypeFromFileName(u"a.gif"); }), "Unknown picture type GIF");
    EXPECT_EQ(BlipTypeFromFileName(u"a.Jpeg"), msoblipJPEG);
    TMSOPicture bmp(3);
    EXPECT_EQ(MessageOf([&] { bmp.LoadFromBytes(Bytes(32768, 0), u"b.bmp", msoblipDIB); }),
              "Bitmap (BMP) pictures can be max 32767 bytes in size");
    bmp.LoadFromBytes(Bytes(32767, 0), u"b.bmp", msoblipDIB);
    EXPECT_EQ(bmp.Data.size(), 32753u);
}

TEST(DrawingGroup, InflatingIsCappedByTheDeclaredSize) {
    Bytes big(100000, 'a');
    Bytes z = Deflate(big.data(), big.size());
    EXPECT_EQ(InflateCapped(z.data(), z.size(), 100000), big);
    EXPECT_EQ(MessageOf([&] { InflateCapped(z.data(), z.size(), 99999); }), "Error");
    EXPECT_EQ(MessageOf([&] { InflateCapped(z.data(), z.size() / 2, 100000); }), "Error");
}

// ---- sheet drawings

struct TRec {
    uint16_t Id;
    Bytes Data;
};

std::vector<TRecordBlock> Blocks(const std::vector<TRec>& recs) {
    std::vector<TRecordBlock> out;
    for (const TRec& r : recs) {
        TRecordBlock b;
        b.Id = r.Id;
        b.Data = r.Data;
        out.push_back(b);
    }
    return out;
}

Bytes Obj(uint16_t type, uint16_t id) {
    Bytes cmo = Cat({Bytes{0x15, 0, 0x12, 0}, Bytes{uint8_t(type), 0, uint8_t(id), 0}, Bytes(14, 0)});
    return Cat({cmo, Bytes{0, 0, 0, 0}});
}

Bytes Anchor(uint16_t col, uint16_t row) {
    Bytes a;
    for (uint16_t v : {uint16_t(2), col, uint16_t(0), row, uint16_t(0), uint16_t(col + 2), uint16_t(0), uint16_t(row + 3), uint16_t(0)})
        PutU16(a, v);
    return Mso(0, 0, 0xF010, a);
}

// One shape's SpContainer; textBox adds the 8 bytes of its ClientTextbox, written apart.
Bytes Shape(uint16_t type, uint32_t id, uint32_t flags, const Bytes& opt, const Bytes& anchor, bool textBox) {
    Bytes body = Cat({Mso(2, type, 0xF00A, U32s({id, flags})), opt, anchor, Mso(0, 0, 0xF011, {})});
    Bytes out;
    WriteMSOHeader(out, 0xF, 0, 0xF004, uint32_t(body.size() + (textBox ? 8 : 0)));
    return Cat({out, body});
}

Bytes Txo(uint16_t cch, uint16_t cbRuns) {
    Bytes t(18, 0);
    SetU16(&t[0], 0x0212);
    SetU16(&t[10], cch);
    SetU16(&t[12], cbRuns);
    return t;
}

Bytes Runs(uint16_t end) { return Cat({Bytes(8, 0), Bytes{uint8_t(end), uint8_t(end >> 8), 0, 0, 0, 0, 0, 0}}); }

Bytes Header(uint16_t dgId, uint32_t csp, uint32_t spidCur, size_t shapes) {
    Bytes root = Mso(0xF, 0, 0xF004, Cat({Mso(1, 0, 0xF009, Bytes(16, 0)), Mso(2, 0, 0xF00A, U32s({dgId * 1024u, 5}))}));
    Bytes spgr;
    WriteMSOHeader(spgr, 0xF, 0, 0xF003, uint32_t(root.size() + shapes));
    Bytes dg = Mso(0, dgId, 0xF008, U32s({csp, spidCur}));
    Bytes out;
    WriteMSOHeader(out, 0xF, 0, 0xF002, uint32_t(dg.size() + spgr.size() + root.size() + shapes));
    return Cat({out, dg, spgr, root});
}

const Bytes kTextOpt = Mso(3, 1, 0xF00B, Cat({Bytes{0x80, 0x00}, U32s({12345})}));
const Bytes kBox = Mso(0, 0, 0xF00D, {});

// A sheet drawing as Excel writes it: a text box, a note, a group of two shapes, an
// embedded chart.
std::vector<TRec> SampleDrawing() {
    Bytes text = Shape(202, 1025, 0xA00, kTextOpt, Anchor(1, 1), true);
    Bytes note = Shape(202, 1026, 0xA00, kTextOpt, Anchor(3, 0), true);
    Bytes child1 = Shape(1, 1028, 0xA02, Mso(3, 0, 0xF00B, {}), Mso(0, 0, 0xF00F, Bytes(16, 1)), false);
    Bytes child2 = Shape(3, 1029, 0xA02, Mso(3, 0, 0xF00B, {}), Mso(0, 0, 0xF00F, Bytes(16, 2)), false);
    Bytes groupBody = Cat({Mso(1, 0, 0xF009, Bytes(16, 3)), Mso(2, 0, 0xF00A, U32s({1027, 0x201})),
                           Mso(3, 0, 0xF00B, {}), Anchor(6, 6), Mso(0, 0, 0xF011, {})});
    Bytes groupSp = Mso(0xF, 0, 0xF004, groupBody);
    Bytes groupHead;
    WriteMSOHeader(groupHead, 0xF, 0, 0xF003, uint32_t(groupSp.size() + child1.size() + child2.size()));
    groupHead = Cat({groupHead, groupSp});
    Bytes chart = Shape(5, 1030, 0xA00, Mso(3, 0, 0xF00B, {}), Anchor(9, 9), false);
    size_t shapes = text.size() + 8 + note.size() + 8 + groupHead.size() + child1.size() + child2.size() + chart.size();
    return {
        {0x00EC, Cat({Header(1, 7, 1031, shapes), text})},
        {0x005D, Obj(6, 1)},
        {0x00EC, kBox},
        {0x01B6, Txo(5, 16)},
        {0x003C, Cat({Bytes{0}, Bytes{'h', 'e', 'l', 'l', 'o'}})},
        {0x003C, Runs(5)},
        {0x00EC, note},
        {0x005D, Obj(25, 2)},
        {0x00EC, kBox},
        {0x01B6, Txo(3, 16)},
        {0x003C, Cat({Bytes{1}, Bytes{0x41, 0x04, 'b', 0, 'c', 0}})},
        {0x003C, Runs(3)},
        {0x00EC, groupHead},
        {0x005D, Obj(0, 3)},
        {0x00EC, child1},
        {0x005D, Obj(2, 4)},
        {0x00EC, child2},
        {0x005D, Obj(3, 5)},
        {0x00EC, chart},
        {0x005D, Obj(5, 6)},
        {0x0809, {0x00, 0x06, 0x20, 0x00}},
        {0x1001, {1, 0}},
        {0x000A, {}},
    };
}

Bytes NoteRecord(uint16_t row, uint16_t col, uint16_t objId, const std::string& author) {
    Bytes d;
    for (uint16_t v : {row, col, uint16_t(0), objId, uint16_t(author.size())}) PutU16(d, v);
    d.push_back(0);
    d.insert(d.end(), author.begin(), author.end());
    if (!author.empty()) d.push_back(0);
    return d;
}

std::vector<TRec> Records(const std::vector<TRecordBlock>& blocks) {
    std::vector<TRec> out;
    for (const TRecordBlock& b : blocks) out.push_back({b.Id, b.Data});
    return out;
}

bool operator==(const TRec& a, const TRec& b) { return a.Id == b.Id && a.Data == b.Data; }

TEST(SheetDrawing, ReadsShapesTextsNotesAndChartsAndWritesThemBack) {
    TEscherGroup group;
    Bytes dgg = Group(Bytes{}, 1);
    group.LoadFromBuffer(dgg.data(), dgg.size());
    TEscherDrawing drawing(&group, nullptr, nullptr);
    std::vector<uint32_t> added;
    drawing.OnShapeAdded = [&](TEscherDrawing*, TShape* s) { added.push_back(s->ShapeId); };
    std::vector<TRec> recs = SampleDrawing();
    drawing.LoadFromRecords(Blocks(recs));
    EXPECT_EQ(drawing.ShapeCount(), 4);
    EXPECT_EQ(added, (std::vector<uint32_t>{1025, 1026, 1027, 1028, 1029, 1030}));
    auto* text = dynamic_cast<TShapeOutsideMsoBaseText*>(drawing.Root().GetShape(0)->Client.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, u"hello");
    auto* note = dynamic_cast<TShapeOutsideMsoNote*>(drawing.Root().GetShape(1)->Client.get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Text, u"\u0441bc");
    EXPECT_TRUE(drawing.Root().GetShape(2)->IsGroup());
    EXPECT_NE(dynamic_cast<TShapeOutsideMsoChart*>(drawing.Root().GetShape(3)->Client.get()), nullptr);
    EXPECT_EQ(drawing.DgId(), 1);

    // NOTE records bind to their note by object id; one that finds none stays as read.
    Bytes bound = NoteRecord(0, 3, 2, "Ann"), loose = NoteRecord(5, 5, 1, "");
    drawing.ReadNote(bound.data(), uint16_t(bound.size()));
    drawing.ReadNote(loose.data(), uint16_t(loose.size()));
    EXPECT_TRUE(note->HasCell);
    EXPECT_EQ(note->Author, u"Ann");
    EXPECT_EQ(note->CellCol, 3);

    std::vector<TRec> expected = recs;
    // Texts are written as 8-bit characters where every one fits.
    expected.push_back({0x001C, bound});
    expected.push_back({0x001C, loose});
    EXPECT_EQ(Records(drawing.SaveToRecords()), expected);

    // A note whose fields changed is written from them; an unnamed author as a blank.
    note->Author = u"";
    note->CellRow = 7;
    std::vector<TRec> again = Records(drawing.SaveToRecords());
    EXPECT_EQ(again[again.size() - 2].Data, (Bytes{7, 0, 3, 0, 0, 0, 2, 0, 1, 0, 0, ' ', 0}));
    drawing.Clear();
    EXPECT_FALSE(drawing.HasRecords());
    EXPECT_EQ(drawing.DgId(), 0);
}

// A drawing of note shapes with the given object ids (shape ids 1025 on), each with the
// one-character text of its place ('a' for the first).
std::vector<TRecordBlock> NoteShapes(const std::vector<uint16_t>& objIds) {
    std::vector<Bytes> shapes;
    size_t size = 0;
    for (size_t i = 0; i < objIds.size(); ++i) {
        shapes.push_back(Shape(202, uint32_t(1025 + i), 0xA00, kTextOpt, Anchor(1, uint16_t(i)), true));
        size += shapes.back().size() + 8;
    }
    std::vector<TRec> recs;
    for (size_t i = 0; i < objIds.size(); ++i) {
        const Bytes head = i == 0 ? Header(1, uint32_t(objIds.size() + 1), uint32_t(1025 + objIds.size()), size) : Bytes{};
        recs.push_back({0x00EC, Cat({head, shapes[i]})});
        recs.push_back({0x005D, Obj(25, objIds[i])});
        recs.push_back({0x00EC, kBox});
        recs.push_back({0x01B6, Txo(1, 16)});
        recs.push_back({0x003C, Bytes{0, uint8_t('a' + i)}});
        recs.push_back({0x003C, Runs(1)});
    }
    return Blocks(recs);
}

// NOTE records may come in any order (Gnumeric writes them so): each finds the note of its
// object id, of several notes of one id the next one, and the order read is the order written.
TEST(SheetDrawing, NoteRecordsInAnyOrderFindTheirShapes) {
    TEscherDrawing drawing(nullptr, nullptr, nullptr);
    drawing.LoadFromRecords(NoteShapes({2, 3, 4, 5, 6, 9, 9}));
    ASSERT_EQ(drawing.ShapeCount(), 7);
    // Rows name the object id, columns the place among the NOTE records.
    const std::vector<uint16_t> order = {5, 2, 9, 6, 9, 3, 4};
    std::vector<Bytes> notes;
    for (size_t k = 0; k < order.size(); ++k) {
        notes.push_back(NoteRecord(order[k], uint16_t(k), order[k], "N"));
        drawing.ReadNote(notes.back().data(), uint16_t(notes.back().size()));
    }
    std::vector<std::pair<int, int>> cells;  // (row, column) of each shape in order
    for (int i = 0; i < drawing.ShapeCount(); ++i) {
        auto* note = dynamic_cast<TShapeOutsideMsoNote*>(drawing.Root().GetShape(i)->Client.get());
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->HasCell) << i;
        cells.emplace_back(note->CellRow, note->CellCol);
    }
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 1}, {3, 5}, {4, 6}, {5, 0}, {6, 3}, {9, 2}, {9, 4}}));
    std::vector<Bytes> written;
    for (const TRecordBlock& b : drawing.SaveToRecords())
        if (b.Id == 0x001C) written.push_back(b.Data);
    EXPECT_EQ(written, notes);

    // Shapes removed since: the notes left still find their shapes, a removed one none.
    drawing.DeleteShapeById(1025);
    drawing.DeleteShapeById(1026);
    Bytes again = NoteRecord(40, 40, 6, ""), gone = NoteRecord(41, 41, 2, "");
    drawing.ReadNote(again.data(), uint16_t(again.size()));
    drawing.ReadNote(gone.data(), uint16_t(gone.size()));
    auto* six = static_cast<TShapeOutsideMsoNote*>(drawing.Root().GetShape(2)->Client.get());
    EXPECT_EQ(six->Text, u"e");
    EXPECT_EQ(six->CellRow, 40);
    written.clear();
    for (const TRecordBlock& b : drawing.SaveToRecords())
        if (b.Id == 0x001C) written.push_back(b.Data);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), gone);  // kept as read
}

// The drawing reads its records from the stream and leaves it at the first other record.
TEST(SheetDrawing, ReadsFromTheStreamUpToItsLastRecord) {
    Bytes file;
    for (const TRec& r : SampleDrawing()) Put(file, r.Id, r.Data);
    Put(file, 0x001C, NoteRecord(0, 3, 2, "A"));
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    TEscherDrawing drawing(nullptr, nullptr, nullptr);
    drawing.LoadFromStream(stream, header.Length);
    EXPECT_EQ(drawing.ShapeCount(), 4);
    EXPECT_EQ(stream.PeekRecordId(), 0x001C);
}

TEST(SheetDrawing, TextPiecesMayMixCharacterWidthsAndMustHoldTheirCharacters) {
    Bytes shape = Shape(202, 1025, 0xA00, kTextOpt, Anchor(1, 1), true);
    auto drawingWith = [&](std::vector<TRec> text) {
        std::vector<TRec> recs = {{0x00EC, Cat({Header(1, 2, 1026, shape.size() + 8), shape})}, {0x005D, Obj(6, 1)},
                                  {0x00EC, kBox}};
        recs.insert(recs.end(), text.begin(), text.end());
        return Blocks(recs);
    };
    // UTF-16 then 8-bit, and 8-bit then UTF-16: both widened.
    for (auto pieces : {std::vector<TRec>{{0x01B6, Txo(4, 0)}, {0x003C, {1, 'a', 0, 'b', 0}}, {0x003C, {0, 0xE9, 'd'}}},
                        std::vector<TRec>{{0x01B6, Txo(4, 0)}, {0x003C, {0, 'a', 'b'}}, {0x003C, {1, 0xE9, 0, 'd', 0}}}}) {
        TEscherDrawing drawing(nullptr, nullptr, nullptr);
        drawing.LoadFromRecords(drawingWith(pieces));
        auto* text = dynamic_cast<TShapeOutsideMsoBaseText*>(drawing.Root().GetShape(0)->Client.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text, u"ab\u00e9d");
    }
    // An empty piece, or the records ending before the characters, end the read.
    for (auto pieces : {std::vector<TRec>{{0x01B6, Txo(4, 0)}, {0x003C, {1}}},
                        std::vector<TRec>{{0x01B6, Txo(4, 0)}, {0x003C, {0, 'a'}}},
                        std::vector<TRec>{{0x01B6, Txo(4, 0)}}}) {
        TEscherDrawing drawing(nullptr, nullptr, nullptr);
        EXPECT_EQ(MessageOf([&] { drawing.LoadFromRecords(drawingWith(pieces)); }),
                  "Error on reading shape #1\r\nTXO text ends before its characters");
    }
}

TEST(SheetDrawing, LongTextsAndShapesAreSplitWithinTheRecordLimit) {
    TShapeOutsideMsoBaseText text(0);
    text.InitDefaults();
    for (char16_t wide : {u'x', u'\u0416'}) {
        text.Text = std::u16string(12000, wide);
        TDrawingRecordWriter writer;
        text.Write(writer);
        std::vector<TRecordBlock>& recs = writer.Finish();
        size_t chars = 0;
        for (size_t i = 2; i + 1 < recs.size(); ++i) {
            EXPECT_LE(recs[i].Data.size(), 8224u);
            chars += (recs[i].Data.size() - 1) / (recs[i].Data[0] ? 2 : 1);
        }
        EXPECT_EQ(chars, 12000u);
        EXPECT_EQ(GetU16(&recs.back().Data[8]), 12000);  // the last run marks the end
        TDrawingRecordReader reader(recs);
        TShapeOutsideMsoBaseText back(0);
        EXPECT_EQ(reader.EscherHeader().RecType, 0xF00D);
        back.ReadFrom(reader);
        EXPECT_EQ(back.Text, text.Text);
    }
    // A shape larger than a record goes on in CONTINUE records.
    TEscherDrawing drawing(nullptr, nullptr, nullptr);
    Bytes opt = Cat({Bytes{0x05, 0xC1}, U32s({20000}), Pattern(20000, 1)});
    Bytes shape = Shape(1, 1025, 0xA00, Mso(3, 1, 0xF00B, opt), Anchor(0, 0), false);
    std::vector<TRec> recs = {{0x00EC, Cat({Header(1, 2, 1026, shape.size()), shape})}, {0x005D, Obj(2, 1)}};
    Bytes all = recs[0].Data;
    drawing.LoadFromRecords(Blocks(recs));
    std::vector<TRecordBlock> out = drawing.SaveToRecords();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].Id, 0x00EC);
    EXPECT_EQ(out[1].Id, 0x003C);
    EXPECT_EQ(Cat({out[0].Data, out[1].Data, out[2].Data}), all);
}

TEST(SheetDrawing, BrokenDrawingsFailWithTheShapeNumber) {
    Bytes shape = Shape(1, 1025, 0xA00, Mso(3, 0, 0xF00B, {}), Anchor(0, 0), false);
    Bytes head = Header(1, 2, 1026, shape.size());
    struct Case {
        std::vector<TRec> recs;
        const char* message;
    };
    Bytes longer = shape;
    SetU32(&longer[4], 0x7FFFFFF0);
    // An SP without the shape's flags, and a group rectangle of two corners out of four.
    const Bytes shortSp = Mso(0xF, 0, 0xF004, Cat({Mso(2, 1, 0xF00A, U32s({1025})), Anchor(0, 0), Mso(0, 0, 0xF011, {})}));
    const Bytes shortSpgr = Mso(0xF, 0, 0xF004, Cat({Mso(1, 0, 0xF009, Bytes(8, 0)), Mso(2, 1, 0xF00A, U32s({1025, 0xA00}))}));
    std::vector<Case> cases = {
        {{{0x00EC, Mso(0, 0, 0xF008, Bytes(8, 0))}}, "Expected record missing: DGCONTAINER"},
        {{{0x00EC, Cat({head, shape})}, {0x01B6, Txo(0, 0)}}, "Error on reading shape #1\r\nExpected record missing: OBJ"},
        {{{0x00EC, Cat({head, shape})}}, "Error on reading shape #1\r\nExpected record missing: OBJ"},
        {{{0x00EC, Cat({head, longer})}, {0x005D, Obj(2, 1)}}, "Error on reading shape #1\r\nError while reading Shape. Group Length <> 0"},
        {{{0x00EC, Cat({head, shape})}, {0x005D, Obj(2, 1)}, {0x01B6, Txo(0, 0)}, {0x00EC, shape}}, ""},
        {{{0x00EC, Cat({Header(1, 2, 1026, shortSp.size()), shortSp})}}, "Error on reading shape #1\r\nExpected record missing: SP"},
        {{{0x00EC, Cat({Header(1, 2, 1026, shortSpgr.size()), shortSpgr})}}, "Error on reading shape #1\r\nExpected record missing: SPGR"},
    };
    for (const Case& c : cases) {
        TEscherDrawing drawing(nullptr, nullptr, nullptr);
        std::string m = MessageOf([&] { drawing.LoadFromRecords(Blocks(c.recs)); });
        EXPECT_EQ(m, c.message[0] ? c.message : "(no exception)");
    }
    // A shape with a text id but no text does not take the next shape's records.
    Bytes plain = Shape(1, 1025, 0xA00, kTextOpt, Anchor(0, 0), false);
    Bytes next = Shape(1, 1026, 0xA00, Mso(3, 0, 0xF00B, {}), Anchor(0, 0), false);
    std::vector<TRec> recs = {{0x00EC, Cat({Header(1, 3, 1027, plain.size() + next.size()), plain})},
                              {0x005D, Obj(2, 1)}, {0x00EC, next}, {0x005D, Obj(2, 2)}};
    TEscherDrawing drawing(nullptr, nullptr, nullptr);
    drawing.LoadFromRecords(Blocks(recs));
    EXPECT_EQ(drawing.ShapeCount(), 2);
    EXPECT_EQ(Records(drawing.SaveToRecords()), recs);
}

TEST(SheetDrawing, PictureIdsAreCheckedAndNewIdsFollowTheHighestRead) {
    TEscherGroup group;
    Bytes data = Group(Mso(0xF, 2, 0xF001, Cat({Bse(6, PngBlip(10), 0), Bse(6, PngBlip(20), 0)})));
    group.LoadFromBuffer(data.data(), data.size());
    TEscherDrawing drawing(&group, nullptr, nullptr);
    Bytes opt = Mso(3, 1, 0xF00B, Cat({Bytes{0x04, 0x41}, U32s({2})}));
    Bytes frame = Shape(75, 1500, 0xA00, opt, Anchor(0, 0), false);
    Bytes zero = Shape(75, 1025, 0xA00, Mso(3, 1, 0xF00B, Cat({Bytes{0x04, 0x41}, U32s({0})})), Anchor(0, 0), false);
    std::vector<TRec> recs = {{0x00EC, Cat({Header(1, 3, 1026, frame.size() + zero.size()), frame})},
                              {0x005D, Obj(8, 9)}, {0x00EC, zero}, {0x005D, Obj(8, 3)}};
    drawing.LoadFromRecords(Blocks(recs));
    std::vector<int> order;
    group.GetPictureOrder(order);
    drawing.RemapBlipIds(order);
    drawing.CheckPictures();
    EXPECT_EQ(group.GetPicture(1)->RefCount, 1u);
    EXPECT_EQ(group.GetPicture(0)->RefCount, 0u);
    EXPECT_EQ(drawing.NextObjId(), 10);
    EXPECT_EQ(drawing.NextShapeId(), 1501u);
    EXPECT_EQ(MessageOf([&] { drawing.RemapBlipIds({0}); }), "Can not find Blip Id #2");

    // A drawing whose cluster is used up takes a further one after the others.
    TEscherDrawing full(&group, nullptr, nullptr);
    full.PrepareNewShape();
    EXPECT_EQ(full.DgId(), 2);
    uint32_t id = 0;
    for (int i = 0; i < 1100; ++i) id = full.NextShapeId();
    EXPECT_EQ(id, 3072u + 1100 - 1024 - 1 + 1);
    EXPECT_EQ(group.DGG.Items.size(), 3u);
    EXPECT_EQ(group.DGG.Items[2].DgId, 2u);
}

TEST(SheetDrawing, ShapeIdsAreUniqueAcrossDrawingsOfANewGroup) {
    TEscherGroup group;
    EXPECT_FALSE(group.IsUsed());
    TEscherDrawing a(&group, nullptr, nullptr), b(&group, nullptr, nullptr);
    a.PrepareNewShape();
    b.PrepareNewShape();
    EXPECT_EQ(a.DgId(), 1);
    EXPECT_EQ(b.DgId(), 2);
    EXPECT_EQ(a.NextShapeId(), 1025u);
    EXPECT_EQ(b.NextShapeId(), 2049u);
    EXPECT_TRUE(group.IsUsed());
    Bytes written = group.SaveToBuffer();
    TEscherGroup back;
    back.LoadFromBuffer(written.data(), written.size());
    EXPECT_EQ(back.DGG.Items.size(), 2u);
    EXPECT_EQ(back.OPT.Count(), 3);
    EXPECT_EQ(back.SplitMenuColors.size(), 4u);
}

TEST(Drawing, ChartSheetIsKeptAsARawSubstream) {
    Bytes bof = {0x00, 0x06, 0x20, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0, 0, 0, 0, 6, 1, 0, 0};
    Bytes file;
    Put(file, 0x0809, bof);
    Put(file, 0x1002, Pattern(16, 3));
    Put(file, 0x1033, {});
    Put(file, 0x1034, {});
    Put(file, 0x000A, {});
    Put(file, 0x0809, bof);  // the next substream
    TMemoryStream in(file);
    TXLSStream stream;
    stream.OpenRecords(in, xvExcel97);
    TRecordHeader header;
    stream.ReadHeader(header);
    Bytes data(header.Length);
    stream.ReadSkipCipher(data.data(), data.size());

    TEscherGroup group;
    TSheetCharts charts(&group);
    charts.LoadChartSheet(stream, u"Chart1", 1, nullptr, data.data(), header.Length);
    ASSERT_EQ(charts.Count(), 1);
    EXPECT_EQ(charts.GetItem(0)->Name, u"Chart1");
    EXPECT_EQ(charts.GetItem(0)->Drawing(), nullptr);
    EXPECT_EQ(stream.PeekRecordId(), 0x0809);

    TMemoryStream out;
    TXLSStream writer;
    writer.OpenRecords(out, xvExcel97);
    charts.SaveChartSheet(0, writer);
    EXPECT_EQ(out.Bytes(), Bytes(file.begin(), file.end() - 20));
    EXPECT_THROW(charts.GetItem(1), Exception);
}

}  // namespace
}  // namespace xls
