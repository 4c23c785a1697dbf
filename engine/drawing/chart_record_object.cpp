#include "engine/drawing/chart_record_object.h"

#include "platform/exception.h"

namespace xls {

namespace {

constexpr const char* kNoData = "Property has no data.";

}  // namespace

// ---- TRecordObject

TRecordObject::~TRecordObject() { Unbind(); }

void TRecordObject::Bind(TChartRecord* record) {
    if (record_ == record) return;
    Unbind();
    record_ = record;
    if (record_) record_->AddView(this);
}

void TRecordObject::SetRecords(TChartRecord* record) {
    if (record && record->Length() < MinLength()) record = nullptr;
    Bind(record);
}

void TRecordObject::Unbind() {
    if (record_) record_->RemoveView(this);
    record_ = nullptr;
}

void TRecordObject::Detach(TChartRecord* record) {
    if (record_ == record) record_ = nullptr;
}

void TRecordObject::CheckData() const {
    if (!record_) throw Exception(kNoData);
}

void TRecordObject::CheckChildIndex(int index) const {
    CheckData();
    if (index < 0 || index >= record_->Count()) throw Exception(kNoData);
}

}  // namespace xls
