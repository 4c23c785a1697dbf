#include "formula/oracle_support.h"

#include <cstdio>
#include <stdexcept>

#include "common/record_builder.h"
#include "engine/biff/record_bytes.h"
#include "platform/cfb/compound_file.h"
#include "platform/files.h"
#include "template/blank_workbook.h"

namespace xls::test {

namespace {

using testcommon::Rec;

void Put(std::vector<uint8_t>& out, const Rec& r) {
    // Data beyond the record limit goes on in CONTINUE records, as the record stream
    // writes it.
    size_t at = 0;
    uint16_t id = r.id;
    do {
        const size_t n = std::min<size_t>(8224, r.data.size() - at);
        PutU16(out, id);
        PutU16(out, uint16_t(n));
        PutBytes(out, r.data.data() + at, n);
        at += n;
        id = 0x003C;
    } while (at < r.data.size());
}

}  // namespace

void WriteOracleWorkbook(const std::string& path, const std::vector<std::u16string>& sheets,
                         const TFormulaHandler& handler, const std::vector<TFormulaCellSpec>& cells) {
    const std::vector<Rec> records = testcommon::Records(BlankWorkbookTemplate());

    std::vector<Rec> globals, sheet;
    size_t i = 0;
    for (; i < records.size(); ++i) {
        if (records[i].id == 0x00EB) continue;  // no drawings
        globals.push_back(records[i]);
        if (records[i].id == 0x000A) break;
    }
    for (++i; i < records.size(); ++i) {
        if (records[i].id == 0x00EC) continue;
        sheet.push_back(records[i]);
    }

    std::vector<Rec> names;
    handler.WriteRecords([&](uint16_t id, const std::vector<uint8_t>& data) { names.push_back({id, data}); });

    // Globals: BOUNDSHEETs in place of the template's, then the name records after COUNTRY.
    std::vector<Rec> out;
    std::vector<size_t> boundsheets;
    for (const Rec& r : globals) {
        if (r.id == 0x0085) {
            for (const std::u16string& name : sheets) {
                Rec b{0x0085, {}};
                PutU32(b.data, 0);
                PutU16(b.data, 0);
                PutU8(b.data, uint8_t(name.size()));
                PutU8(b.data, 1);
                for (char16_t c : name) PutU16(b.data, c);
                boundsheets.push_back(out.size());
                out.push_back(b);
            }
            continue;
        }
        if (r.id == 0x000A) out.insert(out.end(), names.begin(), names.end());
        out.push_back(r);
    }
    std::vector<uint8_t> bytes;
    for (const Rec& r : out) Put(bytes, r);
    std::vector<size_t> positions;
    for (size_t s = 0; s < sheets.size(); ++s) {
        positions.push_back(bytes.size());
        for (const Rec& r : sheet) {
            Put(bytes, r);
            if (r.id != 0x0200) continue;  // formulas go after DIMENSIONS
            for (const TFormulaCellSpec& c : cells) {
                if (c.Sheet != int(s)) continue;
                Rec f{0x0006, {}};
                PutU16(f.data, uint16_t(c.Row));
                PutU16(f.data, uint16_t(c.Col));
                PutU16(f.data, 0x0F);
                for (int k = 0; k < 8; ++k) PutU8(f.data, 0);
                PutU16(f.data, 0x0002);
                PutU32(f.data, 0);
                PutU16(f.data, uint16_t(c.Tokens.size()));
                PutBytes(f.data, c.Tokens.data(), c.Tokens.size());
                Put(bytes, f);
            }
        }
    }
    // Each BOUNDSHEET holds the stream position of its sheet's BOF.
    size_t at = 0, k = 0;
    for (size_t r = 0; r < out.size(); ++r) {
        if (k < boundsheets.size() && boundsheets[k] == r) {
            SetU32(&bytes[at + 4], uint32_t(positions[k]));
            ++k;
        }
        at += 4 + out[r].data.size();
    }

    auto file = CompoundFile::CreateFile(path);
    CompoundStream w = file->Root().CreateStream(u"Workbook");
    w.Write(bytes.data(), bytes.size());
    file->Commit();
}

}  // namespace xls::test
