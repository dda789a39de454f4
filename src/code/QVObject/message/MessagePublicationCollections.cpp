// The page views of waiting and published messages (see
// MessagePublicationCollections.h).
#include "QVObject/message/MessagePublicationCollections.h"

#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageTerm.h"

// Turns a relation of messages into page views by setting a blank search text, which makes the
// base collection take its search walk and ask HitTest about the entries. The subclasses supply
// that test, returning 1 to list a message and 0 to skip it.
HMessageTermCollection::HMessageTermCollection(HBTreeMap<HTimeStampItem>* relation)
    : HBTreeCollection<HTimeStampItem>(relation)
{
    // The generic walk runs only for a search text.
    GetSearchText() = " ";
}

HMyWaitingMessageCollection::HMyWaitingMessageCollection(HBTreeMap<HTimeStampItem>* relation)
    : HMessageTermCollection(relation)
{
    // The flag is set on the relation itself, not on this view, so it outlasts the view.
    if (relation)
        relation->SetProperty("Reverse", HValue().SetInt(0));
}

int HMyWaitingMessageCollection::HitTest(HObject* message)
{
    return message && IsMessageWaiting(message, true) ? 1 : 0;
}

HPublishingMessageCollection::HPublishingMessageCollection(HBTreeMap<HTimeStampItem>* relation,
                                                           int32_t skipReadDenied)
    : HMessageTermCollection(relation), m_skipReadDenied(skipReadDenied)
{
}

int HPublishingMessageCollection::HitTest(HObject* message)
{
    if (!message)
        return 0;
    if (m_skipReadDenied && IsBoxReadDenied(message))
        return 0;
    return IsMessagePublishing(message) ? 1 : 0;
}
