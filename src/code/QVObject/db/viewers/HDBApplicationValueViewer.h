// HDBApplicationValueViewer: an AppAddress or AppFile value as a link into
// the address book or the cabinet, or a note that the user may not see the
// item. A value kept as a name is shown as that name with a dead link.
#pragma once

#include <cstdint>

#include "QVObject/db/viewers/HDBRecordValueViewer.h"

class HDBField;

class HDBApplicationValueViewer : public HDBRecordValueViewer {
public:
    HDBApplicationValueViewer(HDBFieldValueGetter* getter, HDBField* field);
    void Write(HObject* record) override { View(record); }
    virtual void View(HObject* record);

private:
    uint32_t m_did;
    uint32_t m_fid;
};
