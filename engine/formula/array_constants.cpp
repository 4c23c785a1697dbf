#include "engine/formula/array_constants.h"

#include <algorithm>
#include <cstring>

#include "engine/biff/xls_utils.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

void ReadArrayConstant(bool biff8, const uint8_t* p, size_t size, size_t& pos, TArrayConstant& out) {
    auto need = [&](size_t n) {
        if (pos > size || n > size - pos) throw Exception("Formula tokens are damaged");
    };
    out = TArrayConstant();
    need(3);
    // BIFF8 stores columns - 1 and rows - 1; older versions the counts themselves, with
    // 0 columns meaning 256.
    out.Cols = p[pos] + (biff8 ? 1 : 0);
    out.Rows = GetU16(p + pos + 1) + (biff8 ? 1 : 0);
    if (out.Cols == 0) out.Cols = 256;
    pos += 3;
    // Each element takes two bytes at least: the memory reserved is bounded by the data.
    const size_t count = size_t(out.Rows) * size_t(out.Cols);
    out.Values.reserve(std::min(count, (size - pos) / 2));
    for (size_t i = 0; i < count; ++i) {
        need(1);
        const uint8_t kind = p[pos++];
        TFormulaValue v;
        switch (kind) {
            case 0: need(8); pos += 8; break;
            case 1: {
                need(8);
                double d;
                std::memcpy(&d, p + pos, 8);
                pos += 8;
                FVSetFloat(v, d);
                break;
            }
            case 4: need(8); FVSetBoolean(v, p[pos] ? 1 : 0); pos += 8; break;
            case 16: need(8); FVSetError(v, ErrorCodeToIndex(p[pos])); pos += 8; break;
            case 2: {
                std::u16string s;
                if (biff8) {
                    need(3);
                    const size_t n = GetU16(p + pos);
                    const bool wide = (p[pos + 2] & 1) != 0;
                    pos += 3;
                    need(n * (wide ? 2 : 1));
                    for (size_t k = 0; k < n; ++k) s += wide ? char16_t(GetU16(p + pos + 2 * k)) : char16_t(p[pos + k]);
                    pos += n * (wide ? 2 : 1);
                } else {
                    need(1);
                    const size_t n = p[pos++];
                    need(n);
                    s = AnsiToWide(std::string_view(reinterpret_cast<const char*>(p + pos), n));
                    pos += n;
                }
                FVSetString(v, s);
                break;
            }
            default:
                out.BadKind = kind;
                return;
        }
        out.Values.push_back(std::move(v));
    }
}

}  // namespace xls
