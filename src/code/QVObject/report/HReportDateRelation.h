// HReportDateRelation: the report root's relation "Calendar", every report
// keyed by its "SetDate". Members come and go through the relation (Add,
// ChangeKey, Remove); its row set is the readable date list.
#pragma once

#include "QVObject/report/HReportDateCollection.h"
#include "objects/btree/HDateMap.h"

class HReportDateRelation : public HDateRelation {
public:
    static constexpr const char* kClassName = "ReportDateRelation";

    explicit HReportDateRelation(HDatabase* store) : HDateRelation(store) {}
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HDateItem>* GetRowSet() override { return &m_rowSet; }

private:
    HReportDateCollection m_rowSet{this};
};

// The report root's "Calendar" (type 4, key "Calendar"), made on first use;
// HServerException 501 without a root or when it is of another class.
HReportDateRelation* GetReportCalendar();
