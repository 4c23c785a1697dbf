#pragma once
// The BIFF5 and BIFF8 workbook writer: the globals substream, then one substream per
// sheet with the chart sheets at their places, each record storage in its stored order
// with its place-holders expanded into the records the model generates.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/biff/xls_stream.h"

namespace xls {

class TTabrix2;
class TSheet;
class TStream;
class TBaseRecordStorage;
class TRecordStorageSheet;

// One BOUNDSHEET entry in writing order.
struct TBoundsheetData {
    uint8_t Type = 0;  // the sheet type: 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
    int32_t Index = 0;
    int64_t PatchPosition = -1;  // stream position of the record's first data byte
    std::u16string Name;
    uint8_t Hidden = 0;

    // Writes the current stream position into the entry's record and returns to the end.
    void FixUpPosition(TXLSStream& stream) const;
};

class TBoundsheetList {
public:
    void Clear();
    int Count() const { return int(items_.size()); }
    TBoundsheetData& GetItem(int index);
    void AddSheet(int index, const std::u16string& name, uint8_t type, uint8_t hidden);
    void AddChart(int index, const std::u16string& name);
    TBoundsheetData* FindSheet(int index);
    TBoundsheetData* FindChart(int index);

private:
    std::vector<std::unique_ptr<TBoundsheetData>> items_;
    // The entry of each sheet and of each chart sheet by its index (nullptr: none), so
    // that the writer finds an entry without a search per sheet.
    std::vector<TBoundsheetData*> sheets_, charts_;
};

// The BOUNDSHEET record data of an entry (stream position 0 until fixed up); BIFF5 names
// are 8-bit text of the code page (0: the system's).
std::vector<uint8_t> BoundsheetRecord(const TBoundsheetData& entry, bool biff8, int codePage);
// The WRITEACCESS record data before BIFF8 from the BIFF8 form the workbook keeps: an 8-bit
// count and the user name's bytes, padded with spaces to 31 bytes (32 in all). 8-bit
// characters go as they are (the bytes a file or the host gave); UTF-16 ones take the
// bytes of the code page (0: the system's).
std::vector<uint8_t> WriteAccessBeforeBiff8(const std::vector<uint8_t>& biff8Form, int codePage);
// The FEATHEADR record data that carries a sheet's protection options (23 bytes).
std::vector<uint8_t> FeatHeadrRecord(uint16_t protection);

class TTabrixWrite {
public:
    explicit TTabrixWrite(TTabrix2& owner);
    ~TTabrixWrite();
    TTabrixWrite(const TTabrixWrite&) = delete;
    TTabrixWrite& operator=(const TTabrixWrite&) = delete;

    // Writes the workbook to the component's Filename, or into the given stream.
    void WriteBiff58(TStream* target = nullptr);
    // Writes the one worksheet of the workbook as a plain Excel 4.0 file; a workbook of
    // more sheets is refused before anything is written.
    void WriteBiff4(TStream* target = nullptr);

private:
    TTabrix2& owner_;
    std::vector<uint8_t> buffer_;
    int sheetIndex_ = 0;
    TXLSStream stream_;
    TBoundsheetList boundsheets_;

    bool Biff8() const;
    void BuildBoundsheetList();
    void WriteGlobals();
    void WriteGlobalRecord(int index);
    void WriteSheet(int index);
    void WriteSheetObjects(TSheet& sheet);
    static int WindowScl(const TRecordStorageSheet& storage);
    void WriteScl(const TRecordStorageSheet& storage);
    void WriteChartSheetsBefore(int& chart, int position);
    void WriteStored(const TBaseRecordStorage& storage, int index);
    void WriteRecordData(uint16_t id, const void* data, size_t size);
    void WriteRecords(const std::vector<std::vector<uint8_t>>& bodies, uint16_t id);
};

}  // namespace xls
