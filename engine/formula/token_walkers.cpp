#include "engine/formula/token_walkers.h"

#include <algorithm>

#include "engine/formula/ptg.h"
#include "engine/model/cell_areas.h"
#include "engine/biff/record_bytes.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

constexpr const char* kDamaged = "Formula tokens are damaged";

[[noreturn]] void Unknown(uint8_t id, const char* where) {
    throw Exception(Format("Unknown ptg[%.2X] in %s", id, where));
}

bool Biff8(TExcelVersion version) { return version == xvExcel97; }

// Steps through the tokens; calls visit(position, id, base) for each known token and
// raises with where for an unknown one.
template <typename Visit>
void Walk(TExcelVersion version, uint8_t* tokens, int length, const char* where, Visit visit) {
    int pos = 0;
    while (pos < length) {
        const uint8_t id = tokens[pos];
        const int size = FormulaTokenSize(version, tokens + pos, length - pos);
        if (size < 0) Unknown(id, where);
        visit(tokens + pos, id, IsOperandPtg(id) ? PtgBase(id) : uint8_t(0xFF));
        pos += size;
    }
}

// One row or column to be moved, with its range; false when it leaves it.
bool Move(int& value, int by, int max) {
    value += by;
    return value >= 0 && value <= max;
}

void SetErrorForm(uint8_t* p, uint8_t errorBase) { p[0] = uint8_t((p[0] & 0xF0) | (errorBase & 0x0F)); }

// A cell reference inside a token, read and written as plain fields: BIFF8, or the
// layout of BIFF2-5.
struct Corner {
    uint8_t* rowAt;
    uint8_t* colAt;
    bool biff8;
    int Row() const { return biff8 ? GetU16(rowAt) : (GetU16(rowAt) & 0x3FFF); }
    int Col() const { return biff8 ? (GetU16(colAt) & 0x3FFF) : *colAt; }
    bool RelRow() const { return ((biff8 ? GetU16(colAt) : GetU16(rowAt)) & 0x8000) != 0; }
    bool RelCol() const { return ((biff8 ? GetU16(colAt) : GetU16(rowAt)) & 0x4000) != 0; }
    void SetRow(int row) const {
        if (biff8) SetU16(rowAt, uint16_t(row));
        else SetU16(rowAt, uint16_t((GetU16(rowAt) & 0xC000) | (row & 0x3FFF)));
    }
    void SetCol(int col) const {
        if (biff8) SetU16(colAt, uint16_t((GetU16(colAt) & 0xC000) | (col & 0x3FFF)));
        else *colAt = uint8_t(col);
    }
};

// The corners of a reference token (one or two) and its error base; 0 corners for
// tokens without cell references.
int Corners(bool biff8, uint8_t* p, uint8_t base, Corner out[2], uint8_t& errorBase) {
    switch (base) {
        case ptgRef:
        case ptgRefN:
            errorBase = ptgRefErr;
            out[0] = biff8 ? Corner{p + 1, p + 3, true} : Corner{p + 1, p + 3, false};
            return 1;
        case ptgArea:
        case ptgAreaN:
            errorBase = ptgAreaErr;
            out[0] = biff8 ? Corner{p + 1, p + 5, true} : Corner{p + 1, p + 5, false};
            out[1] = biff8 ? Corner{p + 3, p + 7, true} : Corner{p + 3, p + 6, false};
            return 2;
        case ptgRef3d:
            errorBase = ptgRefErr3d;
            out[0] = biff8 ? Corner{p + 3, p + 5, true} : Corner{p + 15, p + 17, false};
            return 1;
        case ptgArea3d:
            errorBase = ptgAreaErr3d;
            out[0] = biff8 ? Corner{p + 3, p + 7, true} : Corner{p + 15, p + 19, false};
            out[1] = biff8 ? Corner{p + 5, p + 9, true} : Corner{p + 17, p + 20, false};
            return 2;
        default:
            return 0;
    }
}

}  // namespace

TChooseTable ChooseTable(TExcelVersion version, const uint8_t* p, int left) {
    if (left < 4) throw Exception(kDamaged);
    if (version == xvExcel21 && p[3] != 0) return {3, 1, p[2] + 1};
    return {4, 2, GetU16(p + 2) + 1};
}

void SkipTokenRest(TExcelVersion version, TByteReader& t) {
    t.Skip(size_t(FormulaTokenSize(version, t.Current() - 1, int(t.Left()) + 1) - 1));
}

int MemoryLengthSize(TExcelVersion version, const uint8_t* p, int left) {
    return version == xvExcel21 && (left < 3 || p[2] != 0) ? 1 : 2;
}

int FormulaTokenSize(TExcelVersion version, const uint8_t* p, int left) {
    if (left < 1) throw Exception(kDamaged);
    auto need = [&](int n) {
        if (n > left) throw Exception(kDamaged);
        return n;
    };
    const bool biff8 = Biff8(version);
    // The plain files: BIFF2 gives a few tokens shorter fields (one byte of attribute
    // data, a one-byte column in ptgExp), BIFF2 and BIFF3 one-byte function ids.
    const bool plain = version == xvExcel21 || version == xvExcel30 || version == xvExcel40;
    const bool biff2 = version == xvExcel21;
    const bool byteFunctions = biff2 || version == xvExcel30;
    const uint8_t id = p[0];
    if (!IsOperandPtg(id)) {
        switch (id) {
            case ptgExp:  // row and column of the formula it belongs to
            case ptgTbl: return need(biff2 ? 4 : 5);
            case ptgStr:
                if (biff8) {
                    need(3);
                    return need(3 + p[1] * (p[2] != 0 ? 2 : 1));
                }
                need(2);
                return need(2 + p[1]);
            case ptgAttr: {
                need(biff2 ? 3 : 4);
                if (!(p[1] & 0x04)) return biff2 ? 3 : 4;
                const TChooseTable table = ChooseTable(version, p, left);
                return need(table.At + table.Width * table.Entries);
            }
            // A reference to another file's sheet in the plain files: ptgSheet opens it,
            // ptgEndSheet closes it, the references between are walked as any other.
            case ptgSheet: return plain ? need(biff2 ? 8 : 11) : -1;
            case ptgEndSheet: return plain ? need(biff2 ? 4 : 5) : -1;
            case ptgErr:
            case ptgBool: return need(2);
            case ptgInt: return need(3);
            case ptgNum: return need(9);
            default:
                return id >= ptgAdd && id <= ptgMissArg ? 1 : -1;
        }
    }
    switch (PtgBase(id)) {
        case ptgArray: return need(biff2 ? 7 : 8);
        case ptgFunc: return need(byteFunctions ? 2 : 3);
        case ptgFuncVar: return need(byteFunctions ? 3 : 4);
        case ptgName: return need(biff8 ? 5 : biff2 ? 8 : plain ? 11 : 15);
        case ptgRef: case ptgRefN: case ptgRefErr: return need(biff8 ? 5 : 4);
        case ptgArea: case ptgAreaN: case ptgAreaErr: return need(biff8 ? 9 : 7);
        // The memory tokens head a sub-expression whose tokens follow them and are
        // walked like any other.
        case ptgMemArea: case ptgMemErr: case ptgMemNoMem: return need(biff2 ? 5 : 7);
        case ptgMemFunc: case ptgMemAreaN: case ptgMemNoMemN: return need(1 + MemoryLengthSize(version, p, left));
        case ptgFuncCE: return id == 0x38 ? -1 : need(3);
        // References to other sheets came with BIFF5.
        case ptgNameX: return plain ? -1 : need(biff8 ? 7 : 25);
        case ptgRef3d: case ptgRefErr3d: return plain ? -1 : need(biff8 ? 7 : 18);
        case ptgArea3d: case ptgAreaErr3d: return plain ? -1 : need(biff8 ? 11 : 21);
        default: return -1;
    }
}

void AdjustCell(TExcelVersion version, uint8_t* tokens, int length, int colOffset, int rowOffset, bool keepRows,
                bool moveAbsolute) {
    const bool biff8 = Biff8(version);
    const int maxRow = LastRowOf(version);
    Walk(version, tokens, length, "AdjustCell", [&](uint8_t* p, uint8_t, uint8_t base) {
        Corner corners[2];
        uint8_t errorBase = 0;
        const int n = Corners(biff8, p, base, corners, errorBase);
        // Shared-formula tokens hold offsets in their relative parts; copying does not
        // change an offset.
        const bool offsets = base == ptgRefN || base == ptgAreaN;
        int rows[2], cols[2];
        bool inRange = true;
        for (int i = 0; i < n; ++i) {
            const Corner& c = corners[i];
            rows[i] = c.Row();
            cols[i] = c.Col();
            if (!keepRows && (moveAbsolute || c.RelRow()) && !(offsets && c.RelRow()))
                inRange = Move(rows[i], rowOffset, maxRow) && inRange;
            if ((moveAbsolute || c.RelCol()) && !(offsets && c.RelCol()))
                inRange = Move(cols[i], colOffset, 255) && inRange;
        }
        if (n == 0) return;
        if (!inRange) {
            SetErrorForm(p, errorBase);
            return;
        }
        for (int i = 0; i < n; ++i) {
            corners[i].SetRow(rows[i]);
            corners[i].SetCol(cols[i]);
        }
    });
}

void AdjustRowCol(TExcelVersion version, uint8_t* tokens, int length, int colThreshold, int rowThreshold,
                  int colOffset, int rowOffset) {
    const bool biff8 = Biff8(version);
    const int maxRow = LastRowOf(version);
    bool external = false;  // between ptgSheet and ptgEndSheet: another file's sheet
    Walk(version, tokens, length, "AdjustRowCol", [&](uint8_t* p, uint8_t id, uint8_t base) {
        if (id == ptgSheet || id == ptgEndSheet) external = id == ptgSheet;
        if (external || (base != ptgRef && base != ptgRefN && base != ptgArea && base != ptgAreaN)) return;
        Corner corners[2];
        uint8_t errorBase = 0;
        const int n = Corners(biff8, p, base, corners, errorBase);
        const bool offsets = base == ptgRefN || base == ptgAreaN;
        int rows[2], cols[2];
        bool rowFixed[2] = {false, false};
        for (int i = 0; i < n; ++i) {
            rows[i] = corners[i].Row();
            cols[i] = corners[i].Col();
            rowFixed[i] = offsets && corners[i].RelRow();
        }
        bool inRange = true;
        for (int i = 0; i < n; ++i) {
            if (offsets && corners[i].RelCol()) continue;
            if (colOffset != 0 && cols[i] >= colThreshold) inRange = Move(cols[i], colOffset, 255) && inRange;
        }
        const int t = rowThreshold;
        if (n == 2 && !rowFixed[0] && !rowFixed[1] && rowOffset != 0) {
            // An area follows as everything bound to rows does: one pushed past the last
            // row of the grid is cut at it, one that reaches the last row keeps reaching
            // it, a whole column stays whole.
            const int lo = rows[0] <= rows[1] ? 0 : 1, hi = 1 - lo;
            inRange = MoveRowSpan(rows[lo], rows[hi], t, rowOffset, maxRow) && inRange;
        } else if (rowOffset > 0) {
            for (int i = 0; i < n; ++i)
                if (!rowFixed[i] && rows[i] >= t) inRange = Move(rows[i], rowOffset, maxRow) && inRange;
        } else if (rowOffset < 0 && n == 1 && !rowFixed[0]) {
            const int last = t - rowOffset - 1;  // last deleted row
            if (rows[0] >= t && rows[0] <= last) inRange = false;
            else if (rows[0] > last) rows[0] += rowOffset;
        }
        if (!inRange) {
            SetErrorForm(p, errorBase);
            return;
        }
        for (int i = 0; i < n; ++i) {
            corners[i].SetRow(rows[i]);
            corners[i].SetCol(cols[i]);
        }
    });
}

void ConvertSharedFormula(TExcelVersion version, uint8_t* tokens, int length, int row, int col) {
    const bool biff8 = Biff8(version);
    Walk(version, tokens, length, "Shared Formula", [&](uint8_t* p, uint8_t id, uint8_t base) {
        if (base != ptgRefN && base != ptgAreaN) return;
        Corner corners[2];
        uint8_t errorBase = 0;
        const int n = Corners(biff8, p, base, corners, errorBase);
        for (int i = 0; i < n; ++i) {
            const Corner& c = corners[i];
            if (biff8) {
                const uint16_t colWord = GetU16(c.colAt);
                const uint16_t rowWord = GetU16(c.rowAt);
                const int newCol = c.RelCol() ? (col + int8_t(colWord & 0xFF)) & 0xFF : (colWord & 0xFF);
                const int newRow = c.RelRow() ? (row + int16_t(rowWord)) & 0xFFFF : rowWord;
                SetU16(c.colAt, uint16_t((colWord & 0xC000) | newCol));
                SetU16(c.rowAt, uint16_t(newRow));
            } else {
                const uint16_t rowWord = GetU16(c.rowAt);
                int offset = rowWord & 0x3FFF;
                if (offset & 0x2000) offset -= 0x4000;  // signed 14 bits
                const int newRow = c.RelRow() ? (row + offset) & 0x3FFF : (rowWord & 0x3FFF);
                const int newCol = c.RelCol() ? (col + int8_t(*c.colAt)) & 0xFF : *c.colAt;
                SetU16(c.rowAt, uint16_t((rowWord & 0xC000) | newRow));
                *c.colAt = uint8_t(newCol);
            }
        }
        p[0] = uint8_t(id - (ptgRefN - ptgRef));  // ptgRefN -> ptgRef, ptgAreaN -> ptgArea
    });
}

void Biff5SheetDeleted(uint8_t* tokens, int length, int sheet, const std::function<int(int)>& renameName) {
    constexpr uint16_t kDeletedSheet = 0xFFFF;
    int pos = 0;
    while (pos < length) {
        uint8_t* p = tokens + pos;
        int size = -1;
        try {
            size = FormulaTokenSize(xvExcel50, p, length - pos);
        } catch (const Exception&) {
        }
        if (size < 0) return;
        pos += size;
        const uint8_t base = PtgBase(p[0]), cls = uint8_t(p[0] & 0x60);
        if (base == ptgName && IsOperandPtg(p[0])) {
            const int index = renameName(GetU16(p + 1));
            if (index > 0) {
                SetU16(p + 1, uint16_t(index));
                continue;
            }
            // 15 bytes: two attribute tokens of no spaces, then an area error of the
            // name token's class, so that the formula keeps its length.
            const uint8_t error[15] = {ptgAttr, 0x40, 0, 0, ptgAttr, 0x40, 0, 0,
                                       uint8_t(cls | ptgAreaErr), 0, 0, 0, 0, 0, 0};
            std::copy(error, error + 15, p);
            continue;
        }
        const bool ref = base == ptgRef3d || base == ptgRefErr3d;
        if (!IsOperandPtg(p[0]) || !(ref || base == ptgArea3d || base == ptgAreaErr3d)) continue;
        if (int16_t(GetU16(p + 1)) >= 0) continue;  // another book
        int first = GetU16(p + 11), last = GetU16(p + 13);
        if (first == kDeletedSheet || last == kDeletedSheet || first > last) continue;
        if (first == sheet && last == sheet) {
            p[0] = uint8_t(cls | (ref ? ptgRefErr3d : ptgAreaErr3d));
            first = last = kDeletedSheet;
        } else {
            // A range keeps the sheets left: its first place is now the next sheet's.
            if (first > sheet) --first;
            if (last >= sheet) --last;
        }
        SetU16(p + 11, uint16_t(first));
        SetU16(p + 13, uint16_t(last));
    }
}

int FormulaExtraSize(const uint8_t* tokens, int length, int available) {
    if (available < length) throw Exception(kDamaged);
    const uint8_t* data = tokens + length;
    const int dataSize = available - length;
    int at = 0;  // bytes of data taken so far
    auto need = [&](int n) {
        if (n > dataSize - at) throw Exception(kDamaged);
    };
    Walk(xvExcel97, const_cast<uint8_t*>(tokens), length, "Shared Formula", [&](uint8_t*, uint8_t, uint8_t base) {
        if (base == ptgMemArea) {
            need(2);
            const int rects = GetU16(data + at);
            need(2 + 8 * rects);
            at += 2 + 8 * rects;
            return;
        }
        if (base != ptgArray) return;
        need(3);
        const int values = (data[at] + 1) * (GetU16(data + at + 1) + 1);
        at += 3;
        for (int i = 0; i < values; ++i) {
            need(1);
            if (data[at] == 2) {
                need(4);
                const int chars = GetU16(data + at + 1);
                const int bytes = chars * ((data[at + 3] & 1) ? 2 : 1);
                need(4 + bytes);
                at += 4 + bytes;
            } else {
                need(9);
                at += 9;
            }
        }
    });
    return at;
}

}  // namespace xls
