#include "engine/formula/plain_tokens.h"

#include <algorithm>

#include "engine/biff/record_bytes.h"
#include "engine/formula/ptg.h"
#include "engine/formula/token_walkers.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace xls {

namespace {

struct TPlainToken {
    int at;       // in the tokens read
    int size;     // there
    int newSize;  // in BIFF4
};

bool SmallMemoryToken(uint8_t base) { return base == ptgMemFunc || base == ptgMemAreaN || base == ptgMemNoMemN; }
bool MemoryToken(uint8_t base) {
    return SmallMemoryToken(base) || base == ptgMemArea || base == ptgMemErr || base == ptgMemNoMem;
}

// The size in BIFF4 of a token of size bytes read in from (BIFF2 or BIFF3), left bytes
// from p on.
int Biff4Size(TExcelVersion from, const uint8_t* p, int size, int left) {
    const bool biff2 = from == xvExcel21;
    const uint8_t id = p[0];
    if (IsOperandPtg(id)) {
        const uint8_t base = PtgBase(id);
        if (base == ptgFunc || base == ptgFuncVar) return size + 1;  // the id's second byte
        if (!biff2) return size;
        switch (base) {
            case ptgArray: return size + 1;
            case ptgName: return size + 3;
            case ptgMemFunc: case ptgMemAreaN: case ptgMemNoMemN: return 3;  // a word of length
            case ptgMemArea: case ptgMemErr: case ptgMemNoMem:
                throw Exception(Format("The Excel 2.1 memory token %.2X has no Excel 4.0 form known here", id));
            default: return size;
        }
    }
    if (!biff2) return size;
    switch (id) {
        case ptgExp: case ptgTbl: return size + 1;
        case ptgAttr: return (p[1] & 0x04) ? 4 + 2 * ChooseTable(from, p, left).Entries : 4;
        case ptgSheet: case ptgEndSheet:
            throw Exception(Format("The Excel 2.1 token %.2X of a reference to another file has no Excel 4.0 form known here", id));
        default: return size;
    }
}

}  // namespace

std::vector<uint8_t> PlainTokensToBiff4(TExcelVersion from, const uint8_t* tokens, int length, int blockSize,
                                        int& newLength) {
    const bool biff2 = from == xvExcel21;
    blockSize = std::max(blockSize, 0);
    length = std::clamp(length, 0, blockSize);
    // The tokens as read; a 0 ends them (the rest is a writer's padding, which goes).
    std::vector<TPlainToken> list;
    int end = 0;
    while (end < length && tokens[end] != 0) {
        const int size = FormulaTokenSize(from, tokens + end, length - end);
        if (size < 0) throw Exception(Format("The formula token %.2X can not be read", tokens[end]));
        list.push_back({end, size, Biff4Size(from, tokens + end, size, length - end)});
        end += size;
    }
    // Nothing but that padding may follow: tokens after a 0 would be lost.
    if (std::any_of(tokens + end, tokens + length, [](uint8_t b) { return b != 0; }))
        throw Exception(Format("The formula's tokens end at byte %d of its %d", end, length));
    // Where a place of the tokens read lies in BIFF4: later by what the tokens before it grew.
    // A jump or a length leads to a token or to the end, else the tokens were not read as
    // written.
    std::vector<int> grown(list.size() + 1, 0);
    for (size_t i = 0; i < list.size(); ++i) grown[i + 1] = grown[i] + list[i].newSize - list[i].size;
    auto newPlace = [&](int at) {
        const auto after = std::lower_bound(list.begin(), list.end(), at, [](const TPlainToken& t, int x) { return t.at < x; });
        if (after == list.end() ? at != end : after->at != at)
            throw Exception(Format("A jump of the formula leads to byte %d, inside a token", at));
        return at + grown[size_t(after - list.begin())];
    };
    std::vector<uint8_t> out;
    out.reserve(size_t(blockSize) + size_t(grown.back()));
    for (const TPlainToken& t : list) {
        const uint8_t* p = tokens + t.at;
        const uint8_t id = p[0], base = PtgBase(id);
        const int newAt = int(out.size()), oldEnd = t.at + t.size, newEnd = newAt + t.newSize;
        if (id == ptgAttr) {
            const uint8_t options = p[1];
            const int data = biff2 ? p[2] : GetU16(p + 2);
            PutU8(out, id);
            PutU8(out, options);
            if (options & 0x04) {
                // CHOOSE: the offsets of the choices and of the function from the start of the
                // jump table.
                const TChooseTable table = ChooseTable(from, p, length - t.at);
                PutU16(out, uint16_t(table.Entries - 1));
                const int oldTable = t.at + table.At, newTable = newAt + 4;
                for (int i = 0; i < table.Entries; ++i) {
                    const uint8_t* entry = p + table.At + table.Width * i;
                    const int offset = table.Width == 1 ? *entry : GetU16(entry);
                    PutU16(out, uint16_t(newPlace(oldTable + offset) - newTable));
                }
            } else if (options & 0x02) {
                PutU16(out, uint16_t(newPlace(oldEnd + data) - newEnd));  // IF: to its false part
            } else if (options & 0x08) {
                PutU16(out, uint16_t(newPlace(oldEnd + data + 1) - newEnd - 1));  // skip: one less
            } else {
                PutU16(out, uint16_t(data));
            }
        } else if (IsOperandPtg(id) && (base == ptgFunc || base == ptgFuncVar)) {
            PutBytes(out, p, size_t(t.size));
            PutU8(out, 0);  // the id's high byte
        } else if (IsOperandPtg(id) && MemoryToken(base)) {
            // The length of the sub-expression that follows, counted anew (BIFF2's memory
            // areas were refused above).
            const bool small = SmallMemoryToken(base);
            const int sizeAt = small ? 1 : 5;
            const int data = small && MemoryLengthSize(from, p, length - t.at) == 1 ? p[sizeAt] : GetU16(p + sizeAt);
            PutBytes(out, p, size_t(sizeAt));
            PutU16(out, uint16_t(newPlace(oldEnd + data) - newEnd));
        } else {
            PutBytes(out, p, size_t(t.size));
            out.resize(size_t(newEnd), 0);  // BIFF2: the BIFF4 fields its tokens lack
        }
    }
    newLength = int(out.size());
    // The bytes after the tokens are their array constants; without an array token, padding.
    const bool arrays = std::any_of(list.begin(), list.end(), [&](const TPlainToken& t) {
        return IsOperandPtg(tokens[t.at]) && PtgBase(tokens[t.at]) == ptgArray;
    });
    if (arrays) PutBytes(out, tokens + length, size_t(blockSize - length));
    if (kFormulaRecordHeaderSizeBIFF4 + out.size() > size_t(kMaxRecordLength))
        throw Exception("The formula is too long for an Excel 4.0 file");
    return out;
}

}  // namespace xls
