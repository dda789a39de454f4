// The document object's last-change properties (see HProjectDoc.h).
#include "QVObject/project/HProjectDoc.h"

#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/model/SharedValues.h"

// Answers a document's last-change properties from two sources: its own stored values and the head
// of its "Comments" list. LaterComment builds on LatestComment and passes the comment on only when
// its time compares greater than the document's, so GetProperty merely picks the side to read.
// Nothing is kept between reads, so each answer follows the list as it stands.
HObject* HProjectDoc::LatestComment()
{
    auto* comments = InterfaceOf<HCollection>(HTarget::GetObject("Comments"));
    return comments ? comments->GetHead() : nullptr;
}

HObject* HProjectDoc::LaterComment()
{
    HObject* comment = LatestComment();
    return comment && comment->GetProperty("TimeStamp")->Compare(*HTarget::GetProperty("MTime")) > 0 ? comment
                                                                                                       : nullptr;
}

const HValue* HProjectDoc::GetProperty(const char* name)
{
    if (!name)
        return HTarget::GetProperty(name);
    if (IsPropertyName(name, "Class"))
        return GetSharedStringValue(kClassName, -1);
    struct Pair {
        const char* first;
        const char* second;
        const char* comment;
        const char* own;
    };
    // Each row holds two names for one answer, then the property read from the comment and the one
    // read from the document. With "MTime" 10:00, a comment of 10:05 makes "LastModifier" answer
    // its "User"; one of 10:00 leaves the document's "Modifier".
    static const Pair kLast[] = {{"LastModified", "LastNotified", "TimeStamp", "MTime"},
                                 {"LastMID", "LastNID", "UID", "MID"},
                                 {"LastModifier", "LastNotifier", "User", "Modifier"}};
    for (const Pair& pair : kLast) {
        if (IsPropertyName(name, pair.first) || IsPropertyName(name, pair.second)) {
            HObject* comment = LaterComment();
            return comment ? comment->GetProperty(pair.comment) : HTarget::GetProperty(pair.own);
        }
    }
    if (IsPropertyName(name, "ContentsNotify")) {
        HObject* comment = LatestComment();
        // No comment at all gives true, but equal times give false.
        const bool changedSince =
            !comment || comment->GetProperty("TimeStamp")->Compare(*HTarget::GetProperty("MTime")) < 0;
        return changedSince ? &GetTrueValue() : &GetFalseValue();
    }
    return HTarget::GetProperty(name);
}
