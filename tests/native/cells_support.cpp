#include "native/cells.h"

namespace xls::hostcalls {
namespace {

void PutDate(Record& r, const DateTimeFields& v) {
    r[14] = uint8_t(v.Day);
    r[15] = uint8_t(v.Month);
    r[16] = uint8_t(v.Year);
    r[17] = uint8_t(v.Year >> 8);
}
void PutTime(Record& r, size_t second, const DateTimeFields& v) {
    r[second] = uint8_t(v.Second);
    r[second + 1] = uint8_t(v.Minute);
    r[second + 2] = uint8_t(v.Hour);
}
void GetDate(const Record& r, DateTimeFields& v) {
    v.Day = r[14];
    v.Month = r[15];
    v.Year = r[16] | r[17] << 8;
}
void GetTime(const Record& r, size_t second, DateTimeFields& v) {
    v.Second = r[second];
    v.Minute = r[second + 1];
    v.Hour = r[second + 2];
}

}  // namespace

int32_t Cells::WriteText(const char* name, size_t size, int sheet, int col, int row, const std::string& text) const {
    Record r = Library::CellRecord(size, sheet, col, row);
    Library::PutText(r, 14, 18, text.substr(0, size - 18), int32_t(text.size()));
    return lib_.Call(name, r);
}

int32_t Cells::WriteString256(int sheet, int col, int row, const std::string& text) const {
    return WriteText("CellWriteString256", 274, sheet, col, row, text);
}
int32_t Cells::WriteString32k(int sheet, int col, int row, const std::string& text) const {
    return WriteText("CellWriteString32k", 32785, sheet, col, row, text);
}
int32_t Cells::WriteFormula32k(int sheet, int col, int row, const std::string& text) const {
    return WriteText("CellWriteFormula32k", 32785, sheet, col, row, text);
}
int32_t Cells::WriteDateTime(int sheet, int col, int row, const DateTimeFields& v) const {
    Record r = Library::CellRecord(22, sheet, col, row);
    PutDate(r, v);
    PutTime(r, 19, v);
    return lib_.Call("CellWriteDateTime", r);
}
int32_t Cells::WriteDate(int sheet, int col, int row, const DateTimeFields& v) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    PutDate(r, v);
    return lib_.Call("CellWriteDate", r);
}
int32_t Cells::WriteTime(int sheet, int col, int row, const DateTimeFields& v) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    PutTime(r, 15, v);
    return lib_.Call("CellWriteTime", r);
}
int32_t Cells::WriteInteger(int sheet, int col, int row, int32_t value) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    Library::PutInt32(r, 14, value);
    return lib_.Call("CellWriteInteger", r);
}
int32_t Cells::WriteShortInteger(int sheet, int col, int row, int16_t value) const {
    Record r = Library::CellRecord(16, sheet, col, row);
    r[14] = uint8_t(value);
    r[15] = uint8_t(uint16_t(value) >> 8);
    return lib_.Call("CellWriteInteger", r);
}
int32_t Cells::WriteDouble(int sheet, int col, int row, double value) const {
    Record r = Library::CellRecord(22, sheet, col, row);
    Library::PutDouble(r, 14, value);
    return lib_.Call("CellWriteDouble", r);
}
int32_t Cells::WriteBoolean(int sheet, int col, int row, uint8_t value) const {
    Record r = Library::CellRecord(15, sheet, col, row);
    r[14] = value;
    return lib_.Call("CellWriteBoolean", r);
}

int32_t Cells::ReadText(const char* name, size_t size, int sheet, int col, int row, std::string& text) const {
    Record r = Library::CellRecord(size, sheet, col, row);
    int32_t result = lib_.Call(name, r);
    if (result == 0) text = Library::GetText(r, 14, 18);
    return result;
}
int32_t Cells::ReadString256(int sheet, int col, int row, std::string& text) const {
    return ReadText("CellReadString256", 274, sheet, col, row, text);
}
int32_t Cells::ReadString32k(int sheet, int col, int row, std::string& text) const {
    return ReadText("CellReadString32k", 32785, sheet, col, row, text);
}
int32_t Cells::ReadFormula32k(int sheet, int col, int row, std::string& text) const {
    return ReadText("CellReadFormula32k", 32785, sheet, col, row, text);
}
int32_t Cells::ReadDateTime(int sheet, int col, int row, DateTimeFields& v) const {
    Record r = Library::CellRecord(22, sheet, col, row);
    int32_t result = lib_.Call("CellReadDateTime", r);
    GetDate(r, v);
    GetTime(r, 19, v);
    return result;
}
int32_t Cells::ReadDate(int sheet, int col, int row, DateTimeFields& v) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    int32_t result = lib_.Call("CellReadDate", r);
    GetDate(r, v);
    return result;
}
int32_t Cells::ReadTime(int sheet, int col, int row, DateTimeFields& v) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    int32_t result = lib_.Call("CellReadTime", r);
    GetTime(r, 15, v);
    return result;
}
int32_t Cells::ReadInteger(int sheet, int col, int row, int32_t& value) const {
    Record r = Library::CellRecord(18, sheet, col, row);
    int32_t result = lib_.Call("CellReadInteger", r);
    value = Library::GetInt32(r, 14);
    return result;
}
int32_t Cells::ReadShortInteger(int sheet, int col, int row, int16_t& value) const {
    Record r = Library::CellRecord(16, sheet, col, row);
    int32_t result = lib_.Call("CellReadInteger", r);
    value = int16_t(r[14] | r[15] << 8);
    return result;
}
int32_t Cells::ReadDouble(int sheet, int col, int row, double& value) const {
    Record r = Library::CellRecord(22, sheet, col, row);
    int32_t result = lib_.Call("CellReadDouble", r);
    value = Library::GetDouble(r, 14);
    return result;
}
int32_t Cells::ReadBoolean(int sheet, int col, int row, uint8_t& value) const {
    Record r = Library::CellRecord(15, sheet, col, row);
    int32_t result = lib_.Call("CellReadBoolean", r);
    value = r[14];
    return result;
}

int32_t Cells::ReadUntouched(const char* name, size_t size, int sheet, int col, int row) const {
    Record r = Library::CellRecord(size, sheet, col, row);
    for (size_t i = 14; i < size; ++i) r[i] = uint8_t(0xC0 + i % 7);
    r[0] = 0x11;
    r[1] = 0x22;
    Record before = r;
    int32_t result = lib_.Call(name, r);
    EXPECT_EQ(r, before) << name << " changed the host's record";
    return result;
}

}  // namespace xls::hostcalls
