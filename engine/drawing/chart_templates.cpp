// The built-in templates from which parts of a chart are made: the legend, the formats of
// a default data point, and the chart group of each chart type.
#include <string>

#include "engine/drawing/chart_records.h"
#include "engine/model/fonts.h"
#include "platform/exception.h"
#include "platform/le_bytes.h"

namespace xls {

namespace {

std::vector<uint8_t> Hex(const char* text) {
    std::vector<uint8_t> out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (const char* p = text; p[0] && p[1];) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(digit(p[0]) * 16 + digit(p[1])));
        p += 2;
    }
    return out;
}

const std::vector<TDefaultRecord>& LegendTemplate() {
    static const std::vector<TDefaultRecord> entries = {
        {kChartBegin, {}},
        {kChartPos, Hex("0500 0200 db0d0000 ab060000 00000000 00000000")},
        {kChartText, Hex("0202 0100 00000000 afffffff 86ffffff 00000000 00000000 b100 4d00 a0150000")},
        {kChartBegin, {}},
        {kChartPos, Hex("0200 0200 00000000 00000000 00000000 00000000")},
        {kChartAI, Hex("0001 0000 0000 0000")},
        {kChartEnd, {}},
        {kChartEnd, {}},
    };
    return entries;
}

// A whole new chart substream: page settings, two template fonts (0xF0 and 0xF1, which the
// FONTX entries name), a column chart with one series over A1:A10, its default texts, a
// category and a value axis with gridlines, a grey plot area and a legend at the right.
// The SERIES's children start at entry kNewSeriesEntry: a new series takes them from there.
constexpr size_t kNewSeriesEntry = 22;

const std::vector<TDefaultRecord>& NewChartTemplate() {
    static const std::vector<TDefaultRecord> entries = {
        {kChartBof, Hex("0006 2000 4618 cd07 c1800000 06020000")},
        {0x0014, {}},                                   // HEADER
        {0x0015, {}},                                   // FOOTER
        {0x0083, Hex("0000")},                          // HCENTER
        {0x0084, Hex("0000")},                          // VCENTER
        {0x00A1, Hex("0900 6400 0100 0100 0100 0000 0000 0000 000000000000e03f 000000000000e03f 0100")},  // SETUP
        {0x0033, Hex("0300")},                          // PRINTSIZE
        {kChartFbi, Hex("e01c e013 a000 0000 f000")},
        {kChartFbi, Hex("e01c e013 a000 0000 f100")},
        {kChartProtect, Hex("0000")},
        {0x1001, Hex("0000")},                          // UNITS
        {kChartChart, Hex("00000000 00000000 00002001 0040bf00")},
        {kChartBegin, {}},
        {0x10A0, Hex("0100 0100")},                     // SCL
        {0x1064, Hex("00000100 00000100")},             // PLOTGROWTH
        {kChartFrame, Hex("0000 0200")},
        {kChartBegin, {}},
        {kChartLineFormat, Hex("00000000 0000 ffff 0900 4d00")},
        {kChartAreaFormat, Hex("ffffff00 00000000 0100 0100 4e00 4d00")},
        {kChartEnd, {}},
        {kChartSeries, Hex("0100 0100 0a00 0a00 0100 0000")},
        {kChartBegin, {}},
        {kChartAI, Hex("00 01 0000 0000 0000")},
        {kChartAI, Hex("01 02 0000 0000 0b00 3b 0000 0000 0900 0000 0000")},
        {kChartAI, Hex("02 01 0000 0000 0000")},
        {kChartAI, Hex("03 01 0000 0000 0000")},
        {kChartDataFormat, Hex("ffff 0000 0000 0000")},
        {kChartBegin, {}},
        {kChartBarShape3D, Hex("0000")},
        {kChartEnd, {}},
        {0x1045, Hex("0000")},                          // SERTOCRT
        {kChartEnd, {}},
        {kChartShtProps, Hex("0a00 0000")},
        {kChartDefaultText, Hex("0200")},
        {kChartText, Hex("0202 0100 00000000 d3ffffff b3ffffff 00000000 00000000 b100 4d00 00000000")},
        {kChartBegin, {}},
        {kChartPos, Hex("0200 0200 00000000 00000000 00000000 00000000")},
        {kChartFontX, Hex("f000")},
        {kChartAI, Hex("00 01 0000 0000 0000")},
        {kChartEnd, {}},
        {kChartDefaultText, Hex("0300")},
        {kChartText, Hex("0202 0100 00000000 d3ffffff b3ffffff 00000000 00000000 b100 4d00 00000000")},
        {kChartBegin, {}},
        {kChartPos, Hex("0200 0200 00000000 00000000 00000000 00000000")},
        {kChartFontX, Hex("f100")},
        {kChartAI, Hex("00 01 0000 0000 0000")},
        {kChartEnd, {}},
        {0x1046, Hex("0100")},                          // AXESUSED
        {kChartAxisParent, Hex("0000 dc010000 ac000000 2e0a0000 3c0d0000")},
        {kChartBegin, {}},
        {kChartPos, Hex("0200 0200 00000000 ecffffff 2f0d0000 eb0f0000")},
        {kChartAxis, Hex("0000 00000000 00000000 00000000 00000000")},
        {kChartBegin, {}},
        {kChartCatSerRange, Hex("0100 0100 0100 0100")},
        {0x1062, Hex("0000 0000 0100 0000 0100 0000 0000 0000 ef00")},  // AXCEXT
        {kChartTick, Hex("02 00 03 01 00000000 00000000 00000000 00000000 00000000 2300 4d00 0000")},
        {kChartEnd, {}},
        {kChartAxis, Hex("0100 00000000 00000000 00000000 00000000")},
        {kChartBegin, {}},
        {kChartValueRange, Hex("0000000000000000 0000000000000000 0000000000000000 0000000000000000 "
                               "0000000000000000 1f01")},
        {kChartTick, Hex("02 00 03 01 00000000 00000000 00000000 00000000 00000000 2300 4d00 0000")},
        {0x1021, Hex("0100")},                          // AXISLINEFORMAT: major gridlines
        {kChartLineFormat, Hex("00000000 0000 ffff 0900 4d00")},
        {kChartEnd, {}},
        {0x1035, {}},                                   // PLOTAREA
        {kChartFrame, Hex("0000 0300")},
        {kChartBegin, {}},
        {kChartLineFormat, Hex("80808000 0000 0000 0000 1700")},
        {kChartAreaFormat, Hex("c0c0c000 00000000 0100 0000 1600 4f00")},
        {kChartEnd, {}},
        {kChartChartFormat, Hex("00000000 00000000 00000000 00000000 0000 0000")},
        {kChartBegin, {}},
        {kChartBar, Hex("0000 9600 0000")},
        {kChartFormatLink, Hex("00000000 00000000 0f00")},
        {kChartLegend, Hex("db0d0000 ab060000 85010000 f4000000 0301 1f00")},
        {kChartLegendTemplate, {}},
        {kChartEnd, {}},
        {kChartEnd, {}},
        {kChartEnd, {}},
        {0x1065, Hex("0200")},                          // SIINDEX: values
        {0x1065, Hex("0100")},                          // categories
        {0x1065, Hex("0300")},                          // bubble sizes
        {kChartEof, {}},
    };
    return entries;
}

// The formats of a default data point.
const std::vector<TDefaultRecord>& DataPointTemplate() {
    static const std::vector<TDefaultRecord> entries = {
        {kChartBarShape3D, Hex("0000")},
        {kChartLineFormat, Hex("00000000 0000 0000 0100 4f00")},
        {kChartAreaFormat, Hex("ccffcc00 ffffff00 0100 0000 2a00 0900")},
        {kChartPieFormat, Hex("0000")},
        {kChartMarkerFormat, Hex("00000000 00000000 0200 0100 4d00 4d00 3c000000")},
    };
    return entries;
}

// A chart group: the chart-type record, its link, the legend and, for some types, a
// default data format.
std::vector<TDefaultRecord> GroupTemplate(uint16_t typeId, const char* typeData, bool withDataFormat) {
    std::vector<TDefaultRecord> entries = {
        {typeId, Hex(typeData)},
        {0x1022, Hex("00000000 00000000 0f00")},
        {kChartLegend, Hex("db0d0000 ab060000 85010000 f4000000 0301 1f00")},
        {kChartLegendTemplate, {}},
    };
    if (withDataFormat) {
        entries.push_back({kChartDataFormat, Hex("0000 0000 fdff 0000")});
        entries.push_back({kChartBegin, {}});
        entries.push_back({kChartBarShape3D, Hex("0000")});
        entries.push_back({kChartLineFormat, Hex("00000000 0000 ffff 0900 4d00")});
        entries.push_back({kChartAreaFormat, Hex("ffffff00 00000000 0100 0100 4e00 4d00")});
        entries.push_back({kChartPieFormat, Hex("0000")});
        entries.push_back({kChartMarkerFormat, Hex("00000000 00000000 0000 0000 4d00 4d00 3c000000")});
        entries.push_back({kChartEnd, {}});
    }
    return entries;
}

const std::vector<TDefaultRecord>* KindTemplate(int kind) {
    static const std::vector<TDefaultRecord> area = GroupTemplate(kChartArea, "0000", true);
    static const std::vector<TDefaultRecord> bar = GroupTemplate(kChartBar, "0000 9600 0100", false);
    static const std::vector<TDefaultRecord> line = GroupTemplate(kChartLine, "0000", false);
    static const std::vector<TDefaultRecord> pie = GroupTemplate(kChartPie, "0000 0000 0200", false);
    static const std::vector<TDefaultRecord> radar = GroupTemplate(kChartRadar, "0100 1200", true);
    static const std::vector<TDefaultRecord> scatter = GroupTemplate(kChartScatter, "6400 0100 0000", true);
    static const std::vector<TDefaultRecord> surface = GroupTemplate(kChartSurface, "0100", true);
    switch (kind) {
        case 0: case 2: return &NewChartTemplate();
        case 1: return &LegendTemplate();
        case 3: return &DataPointTemplate();
        case 4: return &area;
        case 5: return &bar;
        case 6: return &line;
        case 7: return &pie;
        case 8: return &radar;
        case 9: return &scatter;
        case 10: return &surface;
        default: return nullptr;
    }
}

}  // namespace

void TChartRecord::AddFromTemplate(const std::vector<TDefaultRecord>& entries, size_t last, TXFonts* fonts,
                                   size_t& index) {
    last = std::min(last, entries.size() - 1);
    for (; !entries.empty() && index <= last; ++index) {
        const TDefaultRecord& e = entries[index];
        switch (e.Id) {
            case kChartEof:
                AddChild(e.Id, e.Data);
                return;
            case kChartEnd:
                return;
            case kChartFontX: {
                TChartRecord* r = AddChild(e.Id, e.Data.size() >= 2 ? e.Data : std::vector<uint8_t>(2, 0));
                r->Font = FontByFbiIndex(GetU16(r->Data.data()));
                // A template font that no FBI brought leaves the record as it stands.
                if (!r->Font) r->Data = e.Data;
                break;
            }
            case kChartBegin:
                // The entries up to the matching END are children of the record before.
                ++index;
                CheckListIndex(Count() - 1, Count());
                children_.back()->AddFromTemplate(entries, last, fonts, index);
                break;
            case kChartFbi: {
                TChartRecord* r = AddChild(e.Id, e.Data);
                if (fonts && r->Data.size() >= 10) {
                    r->Font = fonts->Add();
                    r->Font->ChartOwned = true;
                    r->readFontIndex_ = uint16_t(r->Font->Index);
                }
                break;
            }
            case kChartLegendTemplate: {
                size_t legend = 0;
                AddFromTemplate(LegendTemplate(), LegendTemplate().size() - 1, fonts, legend);
                break;
            }
            default:
                AddChild(e.Id, e.Data);
                break;
        }
    }
}

void TChartRecord::AddDefaultRecords(int kind) {
    const std::vector<TDefaultRecord>* entries = KindTemplate(kind);
    if (!entries) return;
    TChartRecord* root = Root();
    TXFonts* fonts = root && root->Owner() ? root->Owner()->ChartFonts() : nullptr;
    size_t index = kind == 2 ? kNewSeriesEntry : 0;
    AddFromTemplate(*entries, entries->size() - 1, fonts, index);
}

namespace {

// The place of a record among a DATAFORMAT's children: 3-D bar shape, line, area and pie
// format, series format, fill effects, marker format, label, then anything else.
int DataFormatRank(uint16_t id) {
    switch (id) {
        case kChartBarShape3D: return 0;
        case kChartLineFormat: return 1;
        case kChartAreaFormat: return 2;
        case kChartPieFormat: return 3;
        case 0x105D: return 4;  // SERFMT
        case kChartGelFrame: return 5;
        case kChartMarkerFormat: return 6;
        case kChartAttachedLabel: return 7;
        default: return 8;
    }
}

}  // namespace

const std::vector<uint8_t>& NewSeriesData() { return NewChartTemplate()[kNewSeriesEntry - 2].Data; }

void AddDataPointDefaults(TChartRecord& dataFormat) {
    for (const TDefaultRecord& entry : DataPointTemplate()) {
        if (dataFormat.IndexOfRecId(entry.Id) >= 0) continue;
        const int rank = DataFormatRank(entry.Id);
        int at = 0;
        while (at < dataFormat.Count() && DataFormatRank(dataFormat.GetChild(at)->RecId) <= rank) ++at;
        TChartRecord* added = dataFormat.InsertChild(at, entry.Id, entry.Data.size(), false);
        added->Data = entry.Data;
    }
}

}  // namespace xls
