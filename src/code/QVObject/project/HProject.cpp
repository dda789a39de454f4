// The project object (see HProject.h).
#include "QVObject/project/HProject.h"

#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

const HValue* HProject::GetProperty(const char* name)
{
    if (!name || !IsPropertyName(name, "Name"))
        return HProjectObject::GetProperty(name);
    HObject* entry = HProjectLogic::FindProjectEntry(HProjectObject::GetProperty("PID")->GetDWord());
    return entry ? entry->GetProperty("Name") : &HValue::GetNullValue();
}

HObject* HProject::GetObject(const char* name)
{
    if (name && IsPropertyName(name, "TaskNotified")) {
        if (!m_tasksFilled)
            HProjectLogic::CollectNotifiedTasks(this, &m_tasks);
        m_tasksFilled = true;
        return &m_tasks;
    }
    const bool mentions = name && IsPropertyName(name, "DocMentionNotified");
    if (mentions || (name && IsPropertyName(name, "DocNotified"))) {
        if (!m_documentsFilled)
            HProjectLogic::CollectNotifiedDocuments(this, &m_documents, mentions);
        m_documentsFilled = true;
        return &m_documents;
    }
    return HProjectObject::GetObject(name);
}
