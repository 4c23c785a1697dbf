#pragma once
// The cell value exports with their records built byte by byte, as a host builds them.
#include <string>

#include "native/host_calls.h"

namespace xls::hostcalls {

struct DateTimeFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const DateTimeFields&) const = default;
};

class Cells {
public:
    explicit Cells(const Library& lib) : lib_(lib) {}

    int32_t WriteString256(int sheet, int col, int row, const std::string& text) const;
    int32_t WriteString32k(int sheet, int col, int row, const std::string& text) const;
    int32_t WriteFormula32k(int sheet, int col, int row, const std::string& text) const;
    int32_t WriteDateTime(int sheet, int col, int row, const DateTimeFields& v) const;
    int32_t WriteDate(int sheet, int col, int row, const DateTimeFields& v) const;
    int32_t WriteTime(int sheet, int col, int row, const DateTimeFields& v) const;
    int32_t WriteInteger(int sheet, int col, int row, int32_t value) const;
    int32_t WriteShortInteger(int sheet, int col, int row, int16_t value) const;
    int32_t WriteDouble(int sheet, int col, int row, double value) const;
    int32_t WriteBoolean(int sheet, int col, int row, uint8_t value) const;

    // Each read gives the export's result and fills the value when it succeeded.
    int32_t ReadString256(int sheet, int col, int row, std::string& text) const;
    int32_t ReadString32k(int sheet, int col, int row, std::string& text) const;
    int32_t ReadFormula32k(int sheet, int col, int row, std::string& text) const;
    int32_t ReadDateTime(int sheet, int col, int row, DateTimeFields& v) const;
    int32_t ReadDate(int sheet, int col, int row, DateTimeFields& v) const;
    int32_t ReadTime(int sheet, int col, int row, DateTimeFields& v) const;
    int32_t ReadInteger(int sheet, int col, int row, int32_t& value) const;
    int32_t ReadShortInteger(int sheet, int col, int row, int16_t& value) const;
    int32_t ReadDouble(int sheet, int col, int row, double& value) const;
    int32_t ReadBoolean(int sheet, int col, int row, uint8_t& value) const;

    // A read whose record must come back untouched: the export's result.
    int32_t ReadUntouched(const char* name, size_t size, int sheet, int col, int row) const;

private:
    int32_t WriteText(const char* name, size_t size, int sheet, int col, int row, const std::string& text) const;
    int32_t ReadText(const char* name, size_t size, int sheet, int col, int row, std::string& text) const;
    const Library& lib_;
};

}  // namespace xls::hostcalls
