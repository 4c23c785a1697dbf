#include "engine/biff/biff_strings.h"

#include "engine/biff/record_bytes.h"
#include "platform/codepage.h"

namespace xls {

int BIFFStrCharCount(const std::string& raw) {
    if (raw.empty()) return 0;
    if (raw[0] == 0) return int(raw.size() - 1);
    return int((raw.size() - 1) / 2);
}

std::string BIFFStrToRawString(const uint8_t* body, size_t available, int count) {
    if (count < 0) count = 0;
    TRecordReader r(body, available);
    const uint8_t flag = r.U8() == 0 ? 0 : 1;
    const size_t bytes = size_t(count) * (flag ? 2 : 1);
    std::string raw(1, char(flag));
    raw.append(reinterpret_cast<const char*>(r.At(0, bytes)), bytes);
    return raw;
}

std::u16string BIFFStrToWide(const uint8_t* body, size_t available, int count) {
    if (count <= 0) return {};
    TRecordReader r(body, available);
    const bool wide = r.U8() == 1;
    const uint8_t* chars = r.At(0, size_t(count) * (wide ? 2 : 1));
    std::u16string s(size_t(count), u'\0');
    for (int i = 0; i < count; ++i) s[i] = wide ? char16_t(GetU16(chars + 2 * i)) : char16_t(chars[i]);
    return s;
}

std::string WideToBIFFStr(std::u16string_view text) {
    std::string raw(1, '\x01');
    for (char16_t c : text) {
        raw += char(c & 0xFF);
        raw += char(c >> 8);
    }
    return raw;
}

std::u16string RawStringToWide(const std::string& raw) {
    if (raw.empty()) return {};
    // BIFF8 8-bit ("compressed") characters are Latin-1 code points, not ANSI text.
    if (raw[0] == 0) return Latin1ToWide(std::string_view(raw).substr(1));
    if (raw[0] == 1) {
        size_t n = (raw.size() - 1) / 2;
        return BIFFStrToWide(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), int(n));
    }
    return AnsiToWide(raw);
}

std::u16string WideZToWide(const uint8_t* data, int size) {
    if (size <= 0) return {};
    int n = size / 2 - 1;
    std::u16string s;
    for (int i = 0; i < n; ++i) s += char16_t(GetU16(data + 2 * i));
    return s;
}

void PutRecordName(std::vector<uint8_t>& out, std::u16string_view name, bool biff8, int codePage,
                   int countBytes) {
    if (biff8) {
        const std::u16string_view text = name.substr(0, 255);
        if (countBytes == 2)
            PutU16(out, uint16_t(text.size()));
        else
            PutU8(out, uint8_t(text.size()));
        PutU8(out, 1);
        for (char16_t c : text) PutU16(out, uint16_t(c));
    } else {
        const std::string bytes = WideToAnsi(name, codePage).substr(0, 255);
        PutU8(out, uint8_t(bytes.size()));
        PutBytes(out, bytes.data(), bytes.size());
    }
}

}  // namespace xls
