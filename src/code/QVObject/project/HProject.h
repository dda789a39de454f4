// HProject: one project (class "Project"), kept in the "Project" store's
// "Projects" map under its PID. Its name lives in its entry of the system's
// project list; the project reads it from there. The notified lists it
// hands to templates are filled once per loaded object, that is once per
// request.
#pragma once

#include "QVObject/project/HProjectNotifiedCollection.h"
#include "QVObject/project/HProjectObject.h"

class HProject : public HProjectObject {
public:
    static constexpr const char* kClassName = "Project";

    explicit HProject(HDatabase* store) : HProjectObject(store) {}

    // "Name": the "Name" of the project entry whose id is "PID"; empty when
    // the list or the entry is missing.
    const HValue* GetProperty(const char* name) override;
    // "TaskNotified", "DocNotified", "DocMentionNotified": the current
    // user's notified tasks and documents; the two document names share
    // one list, filled in the mode of the name asked first.
    HObject* GetObject(const char* name) override;
    const char* ClassName() const override { return kClassName; }

private:
    HProjectNotifiedCollection m_tasks;
    HProjectNotifiedCollection m_documents;
    bool m_tasksFilled = false;
    bool m_documentsFilled = false;
};
