// HProjectObject: the common base of a project, a theme and a task (class
// "ProjectObject"). Besides the stored dates it keeps a view state that
// templates set for one request (the months shown and the Gantt flags) and
// answers the Gantt spans and the path texts computed from them. The view
// state is never stored: a loaded object lives for one request only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HRecord.h"

class HProjectObject : public HRecord {
public:
    static constexpr const char* kClassName = "ProjectObject";

    explicit HProjectObject(HDatabase* store) : HRecord(store) {}

    using HRecord::SetProperty;
    // "Class", the six spans, "Enable", "Child", "Next", "PathString",
    // "PathWay"; other names as stored.
    const HValue* GetProperty(const char* name) override;
    // "ViewDate", "ViewMonth" and the three flags go to the view state;
    // other names are stored.
    int SetProperty(const char* name, const HValue& value) override;
    const char* ClassName() const override { return kClassName; }

    bool IsEnabled() const { return m_enable; }
    void SetEnabled(bool on) { m_enable = on; }
    bool HasShownChild() const { return m_child; }
    void SetShownChild(bool on) { m_child = on; }
    bool HasNextRow() const { return m_next; }
    void SetNextRow(bool on) { m_next = on; }

    // The stored objects above this one along "Parent", nearest first. The
    // walk stops at an object that is not a stored object with properties
    // and at one seen before, so that a damaged chain ends.
    std::vector<HTarget*> GetAncestors();

private:
    // The date of a stored property; the none date when it holds none.
    HDate DateOf(const char* name);
    // The finish date of the actual row: "Finish", or the request's date.
    HDate FinishOrToday();
    const HValue* SpanValue(const char* name);
    // The names from the topmost ancestor down to this object; with
    // withTop false the topmost ancestor (the project) is left out.
    std::string JoinedNames(const char* separator, bool withTop);

    HValue m_viewDate;
    int32_t m_viewMonth = 0;
    bool m_enable = true;
    bool m_child = false;
    bool m_next = false;
};

// The request's date: the local date of the request's start time.
HDate ProjectToday();
