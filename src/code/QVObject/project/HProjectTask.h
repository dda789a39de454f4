// HProjectTask: a task of a project (class "ProjectTask"). Its numbered
// values hold the task's item values under the ids of the project's item
// definitions.
#pragma once

#include <string>

#include "QVObject/project/HProjectObject.h"

class HProjectTask : public HProjectObject {
public:
    static constexpr const char* kClassName = "ProjectTask";

    explicit HProjectTask(HDatabase* store) : HProjectObject(store) {}

    // "Status", "Link", "Path", "LinkPath", "Members"; other names as the
    // base.
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }

    // "Finish", "Late" or "OK" by the task's marks and dates against
    // today; empty for a task not due to start yet.
    std::string Status();
    // The assigned users' names joined with ", ".
    std::string MemberNames();
};
