#pragma once
// The views of a chart's legend and frames: the legend, a frame with its line and area
// formats, and the fill effects of a frame's GELFRAME record.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/drawing/chart_views.h"
#include "engine/drawing/mso_picture.h"
#include "engine/drawing/mso_records.h"

namespace xls {

// The fill effects of one GELFRAME record: its first property table, and the records
// after it (a table of further properties among them) as read. The record holds them
// through its update handler, which writes them back right before the record is saved.
struct TFillEffects {
    TOPT Table;
    std::vector<uint8_t> Others;
    // The record's data as the table last gave it: a table left as read changes nothing.
    std::vector<uint8_t> Written;
};

// GELFRAME: the fill effects, held as a property table while the chart is in memory and
// written back into the record before every save.
class TGelFrame : public TRecordObject {
public:
    ~TGelFrame() override;
    void SetRecords(TChartRecord* record) override;
    void Detach(TChartRecord* record) override;
    // The fill-effect properties; raises "Property has no data." when unbound.
    TOPT& Table() const;
    // Writes the table into the record.
    void UpdateRecord();
    // The default fill effects, and a drawing for the chart when it has none.
    void SetDefaults();
    TMSOBlipType PictureType() const;

private:
    friend class TPaintFrame;
    std::shared_ptr<TFillEffects> effects_;
    // Binds to a new, empty record with an empty table.
    void BindNew(TChartRecord* record);
    // Makes the record's update handler write these effects.
    void Hook(TChartRecord* record);
};

// FRAME: its line format, area format and fill effects.
class TPaintFrame : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TLineFormat LineFormat;
    TAreaFormat AreaFormat;
    TGelFrame FillEffects;

    // Appends a new FRAME with default line and area formats to the parent and binds to it.
    void CreateRecords(TChartRecord* parent);
    bool GetHasFillEffects() const;
    void SetHasFillEffects(bool value);

protected:
    size_t MinLength() const override { return 4; }
};

enum TChartLegendType : uint8_t { cltBottom, cltCorner, cltTop, cltRight, cltLeft, cltNotDocked };
enum TChartLegendSpacing : uint8_t { clsClose, clsMedium, clsOpen };

// LEGEND: where the legend stands and its frame.
class TChartLegend : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TPaintFrame Frame;
    // A legend that is not docked is stored as 7; 5 reads as not docked too. Other
    // bytes past the enumeration read as they stand.
    TChartLegendType GetLegendType() const;
    void SetLegendType(TChartLegendType value);
    TChartLegendSpacing GetLegendSpacing() const;
    void SetLegendSpacing(TChartLegendSpacing value);
    bool GetVertical() const;
    void SetVertical(bool value);
    bool GetHasFrame() const;
    void SetHasFrame(bool value);

protected:
    size_t MinLength() const override { return 20; }
};

}  // namespace xls
