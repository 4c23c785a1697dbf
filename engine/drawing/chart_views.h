#pragma once
// The object model of an embedded chart: views bound to records of its record tree. The
// base of the views is in chart_record_object.h, the series side in chart_series.h, the
// plot area in chart_plot.h and the legend and frames in chart_legend.h.
#include "engine/drawing/chart_record_object.h"
#include "engine/drawing/chart_series.h"

namespace xls {

class TTickFormat : public TRecordObject {};

}  // namespace xls
