// The personal-folder search (see HMyFolderSearchCollection.h).
#include "QVObject/myfolder/HMyFolderSearchCollection.h"

#include "QVObject/common/HFolder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"

namespace {

// The search visits folder elements and tests each one, and where bodies are searched also the
// follow-ups of messages, against the listed property names. VisitElement drives this through
// TestHit, and MatchProperty decides by m_inFollowsOf whether the object under test is an element
// or a follow-up. PrepareRun has to come first, since matching and the choice of element map read
// the user, trash and body fields it sets. For a message the user has left, texts come from a
// stored snapshot instead of the live message.
bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

} // namespace

const HValue* HMyFolderHit::GetProperty(const char* name)
{
    // A hit with a parent stands for a follow-up, which has to report its own type instead of the
    // one the base class would give.
    if (m_parent && Is(name, "ElementType"))
        return GetSharedStringValue("Follow", -1);
    return HElementHit::GetProperty(name);
}

HObject* HMyFolderHit::GetObject(const char* name)
{
    if (Is(name, "HitParent"))
        return m_parent;
    if (Is(name, "HitFollow"))
        return m_follow;
    return HElementHit::GetObject(name);
}

// While the user is not in "OutUIDs" this is the live message. After leaving, the user's time in
// "OutTimes" is the key of the snapshot in "DeleteMessages"; if either is missing the result is
// null, and the live text is not used instead.
HObject* SearchedMessageOf(HObject* element, uint32_t userID)
{
    HObject* message = GetMyFolderServices().FindMessage(element->GetProperty("DBID")->GetDWord(),
                                                         element->GetProperty("EID")->GetDWord());
    if (!message || !VectorHoldsId(message->GetObject("OutUIDs"), userID))
        return message;
    auto* leaveTimes = InterfaceOf<HRecord>(message->GetObject("OutTimes"));
    const HValue* left = leaveTimes ? leaveTimes->GetValue(userID) : &HValue::GetNullValue();
    auto* snapshots = InterfaceOf<HMap>(message->GetObject("DeleteMessages"));
    return snapshots && !left->IsEmpty() ? snapshots->Lookup(*left) : nullptr;
}

int HMyFolderSearchCollection::SetProperty(const char* name, const HValue& value)
{
    // Names are compared without regard to case; one not listed here goes on to the base class.
    if (Is(name, "IFLW"))
        m_iflw = value.GetInt() != 0;
    else if (Is(name, "NoFollow"))
        m_noFollow = value.GetInt() != 0;
    else if (Is(name, "MS"))
        m_ms = value.GetDWord() != 0;
    else if (Is(name, "MM"))
        m_mm = value.GetDWord() != 0;
    else if (Is(name, "Unread"))
        m_unread = value.GetDWord() != 0;
    else if (Is(name, "WN"))
        m_wn = value.GetDWord() != 0;
    else
        return HElementSearchCollection::SetProperty(name, value);
    return 1;
}

// Follow-ups can match by body text alone, and only in a search that covers messages, lists "DT"
// and has not set "NoFollow".
bool HMyFolderSearchCollection::MatchFollow(HObject* follow, const char* name, const char* text)
{
    return Is(name, "DT") && m_ms && m_bodyListed && !m_noFollow &&
           ValueContainsText(*GetPropertyValue(follow, "Data"), text);
}

bool HMyFolderSearchCollection::MatchElement(HObject* element, const char* name, const char* text)
{
    const bool message = IsMessageElement(element);
    // Messages need "MS" and memos need "MM". Memos drop out of an unread search, and elements of
    // other types never match.
    if (message ? !m_ms : !(IsMemoElement(element) && m_mm && !m_unread))
        return false;
    if (message && m_unread && (IsSentMessageElement(element) || IsMyFolderElementRead(element)))
        return false;
    if (Is(name, "SB"))
        return ValueContainsText(*GetPropertyValue(element, "Subject"), text);
    if (Is(name, "DT") && !GetNoContents()) {
        // A message's body is read from the message it refers to, a memo's from the element
        // itself.
        HObject* source = message ? SearchedMessageOf(element, m_userID) : element;
        return source && ValueContainsText(*GetPropertyValue(source, "Data"), text);
    }
    if (Is(name, "FR")) {
        // For a memo the login user's name is searched as the sender.
        HObject* user = message ? element : RequireLoginUser();
        return ValueContainsText(*GetPropertyValue(user, message ? "Creator" : "Name"), text);
    }
    if (!Is(name, "TO") || !message)
        return false;
    HObject* messageObject = SearchedMessageOf(element, m_userID);
    auto* names = InterfaceOf<HRecord>(messageObject ? messageObject->GetObject("Names") : nullptr);
    if (!names)
        return false;
    // Receiver names are looked up by id in "Names", and one matching name is enough.
    for (uint32_t id : GetVectorIds(messageObject->GetObject("UIDs")))
        if (ValueContainsText(*names->GetValue(id), text))
            return true;
    return false;
}

int HMyFolderSearchCollection::MatchProperty(HObject* element, const char* name, const char* text)
{
    HObject* parent = m_inFollowsOf;
    if (!(parent ? MatchFollow(element, name, text) : MatchElement(element, name, text)))
        return 0;
    const bool iflw = m_iflw;
    // The values are captured by copy because m_inFollowsOf is cleared after the test. With "IFLW"
    // the hit is the follow-up with its message as parent; otherwise it is the message with the
    // follow-up attached.
    NoteMatch([element, parent, iflw]() -> HObject* {
        if (!parent)
            return new HMyFolderHit(element, nullptr, nullptr);
        return iflw ? new HMyFolderHit(element, parent, nullptr) : new HMyFolderHit(parent, nullptr, element);
    });
    return 1;
}

// The result tells the caller whether to go on: a message without follow-ups gives true, and false
// comes only from a visitor that stops.
bool HMyFolderSearchCollection::WalkFollows(HObject* message, const std::function<bool(HObject*)>& visit)
{
    HObject* messageObject = SearchedMessageOf(message, m_userID);
    HObject* follows = messageObject ? messageObject->GetObject("Follows") : nullptr;
    HCollection* list = InterfaceOf<HCollection>(follows);
    if (!list)
        return true;
    // The list gets the opposite of the search's own direction, and both properties are set before
    // the iterator is fetched.
    follows->SetProperty("Reverse", GetReverse() ? GetFalseValue() : GetTrueValue());
    follows->SetProperty("CanIterate", GetTrueValue());
    // A message the user has left shows the follow-ups he could see then.
    const bool left = !messageObject->GetProperty("OutTime")->IsEmpty();
    const uint32_t lastVisible = messageObject->GetProperty("LastFollowID")->GetDWord();
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        auto* follow = dynamic_cast<HPersist*>(it->GetNext());
        // With "LastFollowID" 3, a user who left gets follow-ups 1 to 3 and not 4. Later ones are
        // passed over without ending the loop, since the walk may run in either direction.
        if (!follow || (left && follow->GetID() > lastVisible))
            continue;
        if (!visit(follow))
            return false;
    }
    return true;
}

HObject* HMyFolderSearchCollection::FirstMatchingFollow(HObject* message)
{
    HObject* found = nullptr;
    WalkFollows(message, [&](HObject* follow) {
        // Set just around TestHit, so that MatchProperty treats the object as a follow-up; left
        // set, it would make the next element be tested as one.
        m_inFollowsOf = message;
        const bool hit = TestHit(follow);
        m_inFollowsOf = nullptr;
        if (hit)
            found = follow;
        return !hit;
    });
    return found;
}

bool HMyFolderSearchCollection::VisitElement(HPersist* element)
{
    const bool hit = TestHit(element);
    // An unread search also skips the follow-ups of sent and read messages, as MatchElement does
    // for the messages themselves.
    const bool withFollows = m_bodyListed && IsMessageElement(element) &&
                             !(m_unread && (IsSentMessageElement(element) || IsMyFolderElementRead(element)));
    if (!withFollows)
        return TakePosition(hit, [this, element] { return MakeHit(element); });
    if (!m_iflw) {
        // Here a message takes one position at most, so follow-ups are searched only if it did not
        // match itself.
        HObject* follow = hit ? nullptr : FirstMatchingFollow(element);
        return TakePosition(hit || follow, [element, follow] { return new HMyFolderHit(element, nullptr, follow); });
    }
    // With "IFLW" the message and each matching follow-up take positions of their own: a message
    // that fails while two follow-ups match yields two hits here, but one without "IFLW".
    if (!TakePosition(hit, [element] { return new HMyFolderHit(element, nullptr, nullptr); }))
        return false;
    return WalkFollows(element, [&](HObject* follow) {
        m_inFollowsOf = element;
        const bool followHit = TestHit(follow);
        m_inFollowsOf = nullptr;
        return TakePosition(followHit, [follow, element] { return new HMyFolderHit(follow, element, nullptr); });
    });
}

void HMyFolderSearchCollection::PrepareRun()
{
    m_userID = RequireLoginUserID();
    m_trashSearch = GetFID() != 0 && IsMyFolderTrash(GetFID());
    // Folder id 0 names no folder and is never a trash search.
    m_bodyListed = false;
    for (const HStringList::Node* name = GetPropertyNames().GetHeadPosition(); name; name = name->pNext)
        m_bodyListed = m_bodyListed || Is(name->item.GetText(), "DT");
}

std::vector<HMyFolderSearchCollection::Folder> HMyFolderSearchCollection::TopFolders()
{
    return UserFolders(&FindSpecialMyFolder, GetMyFolderList(), &IsSpecialMyFolder, IsMyFolderTrashUsed());
}

HMyFolderSearchCollection::Folder HMyFolderSearchCollection::FolderOfID(uint32_t folderID)
{
    return FolderToWalk(FindMyFolder(folderID), IsMyFolderTrash(folderID) && !IsMyFolderTrashUsed());
}

HObject* HMyFolderSearchCollection::ElementMapOf(const Folder& folder)
{
    if (!folder.object)
        return GetMyFolderElementMap();
    // Comes before the "WN" choice, so that switch has no effect in a trash search.
    if (m_trashSearch)
        return GetTrashDeletesRelation();
    return m_wn ? GetFolderWhatsNewRelation(folder.object) : GetFolderElementRelation(folder.object);
}

HMyFolderSearchCollection& GetMyFolderSearch()
{
    // Created on the first call and shared by all callers. PrepareRun renews the user, trash and
    // body fields but not the switches set through SetProperty.
    static HMyFolderSearchCollection search;
    return search;
}
