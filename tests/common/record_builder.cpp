#include "common/record_builder.h"

#include <fstream>

#include "common/test_common.h"

#include "engine/biff/stream.h"
#include "engine/biff/record_bytes.h"
#include "engine/workbook/tabrix.h"
#include "platform/cfb/compound_file.h"
#include "platform/exception.h"

namespace xls {
namespace testcommon {

Bytes Words(std::initializer_list<uint16_t> words) {
    Bytes b;
    for (uint16_t w : words) PutU16(b, w);
    return b;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Rec Bof(uint16_t type) { return {0x0809, Cat(Words({0x0600, type, 0x18AF, 0x07CD}), Bytes(8, 0))}; }
Rec Eof() { return {0x000A, {}}; }

Rec Boundsheet(const std::string& name, uint16_t options) {
    Bytes d(4, 0);
    PutU16(d, options);
    d.push_back(uint8_t(name.size()));
    d.push_back(0);
    d.insert(d.end(), name.begin(), name.end());
    return {0x0085, d};
}

Rec Number(uint16_t row, uint16_t col, double v) {
    Bytes d = Words({row, col, 15});
    PutBytes(d, &v, 8);
    return {0x0203, d};
}

Bytes Double(double v) {
    Bytes b;
    PutBytes(b, &v, 8);
    return b;
}

Rec Formula(uint16_t row, uint16_t col, uint16_t xf, const Bytes& result, uint16_t options, const Bytes& tokens) {
    Bytes d = Cat(Words({row, col, xf}), result);
    d = Cat(d, Words({options, 0, 0, uint16_t(tokens.size())}));
    return {0x0006, Cat(d, tokens)};
}

Bytes Special(uint8_t type, uint8_t value) { return {type, 0, value, 0, 0, 0, 0xFF, 0xFF}; }

std::vector<Rec> Formats() { return std::vector<Rec>(16, Rec{0x00E0, Bytes(20, 0)}); }

Rec Window2(uint16_t flags, uint16_t preview, uint16_t normal) {
    return {0x023E, Words({flags, 0, 0, 64, 0, preview, normal, 0, 0})};
}

Rec Scl(uint16_t num, uint16_t den) { return {0x00A0, Words({num, den})}; }

Bytes Stream(const std::vector<Rec>& recs) {
    Bytes out;
    for (const Rec& r : recs) {
        PutU16(out, r.id);
        PutU16(out, uint16_t(r.data.size()));
        PutBytes(out, r.data.data(), r.data.size());
    }
    return out;
}

Bytes Compound(const Bytes& workbook, const char16_t* name) {
    auto file = CompoundFile::CreateInMemory();
    CompoundStorage root = file->Root();
    root.CreateStream(name).Write(workbook.data(), workbook.size());
    file->Commit();
    return file->MemoryBytes();
}

Bytes OneSheet(const std::vector<Rec>& sheetRecords, const std::vector<Rec>& globalRecords) {
    std::vector<Rec> recs = Formats();
    recs.insert(recs.begin(), Bof(5));
    recs.push_back(Boundsheet("Data", 0));
    recs.insert(recs.end(), globalRecords.begin(), globalRecords.end());
    for (const Rec& r : {Eof(), Bof(0x10)}) recs.push_back(r);
    recs.insert(recs.end(), sheetRecords.begin(), sheetRecords.end());
    recs.push_back(Eof());
    return Compound(Stream(recs));
}

Bytes Write(TTabrix2& book) {
    TMemoryStream target;
    book.WriteToStream(&target);
    return target.Bytes();
}

std::string SaveFile(const Bytes& file, const std::string& name) {
    const std::string path = testcommon::FreshDir("kept_" + name) + "/" + name + ".xls";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

std::string ReadBytes(TTabrix2& book, const Bytes& file) {
    TMemoryStream source(file);
    try {
        book.ReadFromStream(&source);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

std::vector<Rec> Records(const Bytes& file, const char16_t* name) {
    auto cf = CompoundFile::OpenBytes(file.data(), file.size());
    CompoundStream s = cf->Root().OpenStream(name);
    Bytes b(s.Size());
    s.Read(b.data(), b.size());
    return StreamRecords(b);
}

std::vector<Rec> Substream(const std::vector<Rec>& recs, int n) {
    std::vector<Rec> out;
    int bofs = 0, depth = 0;
    for (const Rec& r : recs) {
        if (r.id == 0x0809 && depth++ == 0) ++bofs;
        if (bofs == n + 1 && depth > 0) out.push_back(r);
        if (r.id == 0x000A) --depth;
    }
    return out;
}

std::vector<std::vector<Rec>> Substreams(const std::vector<Rec>& recs) {
    std::vector<std::vector<Rec>> out;
    int depth = 0;
    for (const Rec& r : recs) {
        const bool bof = (r.id & 0xFF) == 0x09 && r.id <= 0x0809;
        if (bof && depth++ == 0) out.emplace_back();
        if (depth > 0) out.back().push_back(r);
        if (r.id == 0x000A && depth > 0) --depth;
    }
    return out;
}

Bytes Arranged(const std::vector<Rec>& globals, const std::vector<std::vector<Rec>>& sheets,
               const std::vector<size_t>& streamOrder, const std::vector<uint32_t>& offsets) {
    std::vector<uint32_t> at(sheets.size(), 0);
    uint32_t position = uint32_t(Stream(globals).size());
    for (size_t i : streamOrder) {
        at[i] = position;
        position += uint32_t(Stream(sheets[i]).size());
    }
    if (!offsets.empty()) at = offsets;
    std::vector<Rec> recs = globals;
    size_t entry = 0;
    for (Rec& r : recs)
        if (r.id == 0x0085 && entry < at.size()) SetU32(r.data.data(), at[entry++]);
    for (size_t i : streamOrder) recs.insert(recs.end(), sheets[i].begin(), sheets[i].end());
    return Stream(recs);
}

std::vector<Rec> StreamRecords(const Bytes& b) {
    std::vector<Rec> out;
    for (size_t p = 0; p + 4 <= b.size();) {
        uint16_t id = GetU16(&b[p]), n = GetU16(&b[p + 2]);
        out.push_back({id, Bytes(b.begin() + long(p) + 4, b.begin() + long(std::min(b.size(), p + 4 + n)))});
        p += 4 + n;
    }
    return out;
}

}  // namespace testcommon
}  // namespace xls
