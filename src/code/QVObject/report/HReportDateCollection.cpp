// The date list's readable filter (see HReportDateCollection.h).
#include "QVObject/report/HReportDateCollection.h"

#include "objects/HPersist.h"

bool IsReadableReport(HObject* object)
{
    return object && !object->GetProperty("Readable")->IsEmpty();
}

bool HReportDateCollection::IsListed(HDateItem* item)
{
    bool loadedNow = false;
    HPersist* object = ObjectToTest(item, loadedNow);
    if (IsReadableReport(object))
        return true;
    if (loadedNow && object->Unload())
        item->SetObject(nullptr);
    return false;
}

int HReportDateCollection::HitTest(HObject* object)
{
    return IsReadableReport(object) && HBTreeCollection::HitTest(object);
}
