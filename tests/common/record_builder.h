#pragma once
// Workbook streams built record by record, and the records read back from a stream or a
// compound file.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace xls {

class TTabrix2;

namespace testcommon {

using Bytes = std::vector<uint8_t>;

struct Rec {
    uint16_t id;
    Bytes data;
};

Bytes Words(std::initializer_list<uint16_t> words);
Bytes Cat(Bytes a, const Bytes& b);
Rec Bof(uint16_t type);
Rec Eof();
Rec Boundsheet(const std::string& name, uint16_t options);
Rec Number(uint16_t row, uint16_t col, double v);
// The 8 bytes of a number.
Bytes Double(double v);
// A BIFF8 FORMULA record; result is its 8-byte result field.
Rec Formula(uint16_t row, uint16_t col, uint16_t xf, const Bytes& result, uint16_t options, const Bytes& tokens);
// The result field of a formula whose result is no number: its type and value byte.
Bytes Special(uint8_t type, uint8_t value);
// WINDOW2 of a BIFF8 sheet with its flags and the zooms of page-break preview and normal view.
Rec Window2(uint16_t flags, uint16_t preview, uint16_t normal);
Rec Scl(uint16_t num, uint16_t den);
// The 16 cell formats every cell record may name.
std::vector<Rec> Formats();
Bytes Stream(const std::vector<Rec>& recs);
Bytes Compound(const Bytes& workbook, const char16_t* name = u"Workbook");
// A one-sheet BIFF8 workbook ("Data") with the given records in its worksheet, and
// globalRecords after its formats.
Bytes OneSheet(const std::vector<Rec>& sheetRecords, const std::vector<Rec>& globalRecords = {});
// The book written into memory, in its version.
Bytes Write(TTabrix2& book);
// The bytes as a file named <name>.xls in a fresh folder of the build; returns its path.
std::string SaveFile(const Bytes& file, const std::string& name);
// Reads the bytes into the book; "" on success, else the failure's message.
std::string ReadBytes(TTabrix2& book, const Bytes& file);
// The records of the workbook stream of a compound file.
std::vector<Rec> Records(const Bytes& file, const char16_t* name = u"Workbook");
// The records of substream n (0 the globals, 1 the first sheet), BOF to EOF; a substream
// inside it (an embedded chart's) goes with it.
std::vector<Rec> Substream(const std::vector<Rec>& recs, int n);
// The globals (first) and then each sheet's substream, BOF to EOF, of a workbook stream's
// records; what stands outside them (padding after the last) is left out.
std::vector<std::vector<Rec>> Substreams(const std::vector<Rec>& recs);
// A workbook stream of the globals and the sheets' substreams, the substreams in streamOrder
// (indexes into sheets): the i-th BOUNDSHEET of the globals gets the offset of sheets[i], or
// offsets[i] where offsets are given (a damaged file).
Bytes Arranged(const std::vector<Rec>& globals, const std::vector<std::vector<Rec>>& sheets,
               const std::vector<size_t>& streamOrder, const std::vector<uint32_t>& offsets = {});
// The records of a plain stream (a BIFF2-4 file), the last one cut at the stream's end.
std::vector<Rec> StreamRecords(const Bytes& stream);

}  // namespace testcommon
}  // namespace xls
