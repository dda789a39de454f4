// HProjectDoc: a document of a project (class "ProjectDoc"). Its child
// "Comments" holds the newest comment first; the last-change properties
// answer from that comment when it is later than the document's own change.
#pragma once

#include "objects/model/HTarget.h"

class HProjectDoc : public HTarget {
public:
    static constexpr const char* kClassName = "ProjectDoc";

    explicit HProjectDoc(HDatabase* store) : HTarget(store) {}

    // "Class", "LastModified"/"LastNotified", "LastMID"/"LastNID",
    // "LastModifier"/"LastNotifier", "ContentsNotify"; other names stored.
    const HValue* GetProperty(const char* name) override;
    const char* ClassName() const override { return kClassName; }

private:
    // The newest comment, or null.
    HObject* LatestComment();
    // The latest comment when its "TimeStamp" is later than "MTime".
    HObject* LaterComment();
};
