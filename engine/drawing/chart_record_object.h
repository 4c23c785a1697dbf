#pragma once
// The base of every chart view: a view reads and writes inside the one record it is bound
// to; a record shorter than the view needs leaves the view unbound, and a record that is
// freed unbinds every view into it.
#include <cstddef>

#include "engine/drawing/chart_records.h"

namespace xls {

class TRecordObject {
public:
    TRecordObject() = default;
    virtual ~TRecordObject();
    TRecordObject(const TRecordObject&) = delete;
    TRecordObject& operator=(const TRecordObject&) = delete;

    // Binds the view to the record; one shorter than MinLength leaves it unbound.
    virtual void SetRecords(TChartRecord* record);
    TChartRecord* Records() const { return record_; }
    bool IsBound() const { return record_ != nullptr; }
    // Raises "Property has no data." when the view is unbound.
    void CheckData() const;
    // As CheckData, and raises the same unless the bound record has that child.
    void CheckChildIndex(int index) const;
    void Unbind();
    // Called by a record that is being freed.
    virtual void Detach(TChartRecord* record);

protected:
    // The bytes a record needs for the fields the view reads and writes.
    virtual size_t MinLength() const { return 0; }
    // Binds to the record as it is (a child view of the record's bound holder).
    void Bind(TChartRecord* record);

private:
    TChartRecord* record_ = nullptr;
};

}  // namespace xls
