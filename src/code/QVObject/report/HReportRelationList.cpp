// The report list's page view (see HReportRelationList.h).
#include "QVObject/report/HReportRelationList.h"

#include "objects/btree/HBTreeBase.h"

HObject* HReportRelationList::GetObject(const char* name)
{
    return IsPropertyName(name, "RowSet") ? &m_rowSet : HRelationList::GetObject(name);
}
