#pragma once
// The views of a chart's legend and frames: the legend, a frame with its line and area
// formats, and the fill effects of a frame's GELFRAME record.
#include <cstdint>
#include <vector>

#include "engine/drawing/chart_views.h"
#include "engine/drawing/mso_picture.h"
#include "engine/drawing/mso_records.h"

namespace xls {

// GELFRAME: the fill effects, held as a property table while the chart is in memory and
// written back into the record before every save.
class TGelFrame : public TRecordObject {
public:
    ~TGelFrame() override;
    void SetRecords(TChartRecord* record) override;
    void Detach(TChartRecord* record) override;
    TOPT Table;
    // Writes the table into the record.
    void UpdateRecord();
    TMSOBlipType PictureType() const;

private:
    std::vector<uint8_t> others_;   // records beside the table, as read
    std::vector<uint8_t> written_;  // the record's data as the table last gave it
    void ReleaseUpdate();
    std::vector<uint8_t> TableBytes() const;
};

// FRAME: its line format, area format and fill effects.
class TPaintFrame : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TLineFormat LineFormat;
    TAreaFormat AreaFormat;
    TGelFrame FillEffects;

protected:
    size_t MinLength() const override { return 4; }
};

enum TChartLegendType : uint8_t { cltBottom, cltCorner, cltTop, cltRight, cltLeft, cltNotDocked };

class TChartLegend : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TPaintFrame Frame;
    // The type byte as stored (7 for a legend that is not docked).
    uint8_t GetLegendType() const;

protected:
    size_t MinLength() const override { return 20; }
};

}  // namespace xls
