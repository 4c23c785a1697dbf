#pragma once
// The object model of an embedded chart: views bound to records of its record tree. A view
// reads and writes inside the one record it is bound to; a record shorter than the view
// needs leaves the view unbound, and a record that is freed unbinds every view into it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>


namespace xls {

class TChartRecord;
class TXFont;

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

// TEXT: a text of the chart, with the font of its last FONTX.
class TChartText : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TXFont* Font() const;

protected:
    size_t MinLength() const override { return 28; }
};

class TLineFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 12; }
};

class TAreaFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 16; }
};

class TMarkerFormat : public TRecordObject {
protected:
    size_t MinLength() const override { return 20; }
};

class TTickFormat : public TRecordObject {};

// DATAFORMAT: one data point, or with point index 0xFFFF the whole series.
class TDataPoint : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TLineFormat LineFormat;
    TAreaFormat AreaFormat;
    TMarkerFormat MarkerFormat;
    TRecordObject PieFormat;
    TRecordObject Label;

protected:
    size_t MinLength() const override { return 8; }
};

// SERIES: where its AI records stand, its data points.
class TXLSChartSerie : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    int ValuesIndex = -1;
    int Values2Index = -1;
    int CategoryIndex = -1;
    int NameIndex = -1;
    TRecordObject BarShape;
    TDataPoint DefDataPoint;
    std::vector<std::unique_ptr<TDataPoint>> DataPoints;
};

class TXLSChartSeries {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TXLSChartSerie* GetItem(int index) const;
    TXLSChartSerie* Add();
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TXLSChartSerie>> items_;
};

// TEXT of the chart level: a label, with its position, link and text records.
class TChartLabel : public TRecordObject {
public:
    void SetRecords(TChartRecord* record) override;
    TRecordObject PosRecord;
    TRecordObject AIRecord;
    TRecordObject ObjectLinkRecord;
    TRecordObject SeriesTextRecord;
};

class TChartLabels {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TChartLabel* GetItem(int index) const;
    TChartLabel* Add();
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TChartLabel>> items_;
};

}  // namespace xls
