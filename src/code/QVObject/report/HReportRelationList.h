// HReportRelationList: a user's stored list of reports ("Received"), a
// relation list whose row set pages through the reports the acting user
// may read.
#pragma once

#include "QVObject/report/HReportCollection.h"
#include "objects/model/HRelationList.h"

class HReportRelationList : public HRelationList {
public:
    static constexpr const char* kClassName = "ReportRelationList";

    explicit HReportRelationList(HDatabase* store) : HRelationList(store) {}
    const char* ClassName() const override { return kClassName; }
    // "RowSet": the page view; other names as the relation list.
    HObject* GetObject(const char* name) override;

private:
    HReportCollection m_rowSet{*this};
};
