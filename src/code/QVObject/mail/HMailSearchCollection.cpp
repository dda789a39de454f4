// The mail search (see HMailSearchCollection.h).
#include "QVObject/mail/HMailSearchCollection.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailSettings.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "QVObject/common/HFolder.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/SharedValues.h"

namespace {

// Supplies the mail side of the element search: which folders are walked, which index of a folder
// is read and which elements match. PrepareRun takes the signed-in user's values first, since
// Qualifies, MatchProperty and ElementMapOf work with them. TopFolders or FolderOfID then name the
// folders, ElementMapOf picks the map for one of them, and MatchProperty tests one field of one
// element. The filters live in the one process-wide object and keep their values until they are
// set again.
bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

// The mail property a search field names; null for any other name.
const char* MailPropertyOf(const char* field)
{
    static const struct {
        const char* field;
        const char* property;
    } kFields[] = {{"SB", "Subject"}, {"DT", "Data"}, {"FR", "From"}, {"TO", "To"}, {"CC", "CC"}, {"BCC", "BCC"}};
    for (const auto& entry : kFields)
        if (Is(field, entry.field))
            return entry.property;
    return nullptr;
}

} // namespace

int HMailSearchCollection::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "MailAccountID"))
        m_mailAccountID = value.GetDWord();
    else if (Is(name, "MA"))
        m_ma = value.GetDWord() != 0;
    else if (Is(name, "Unread"))
        m_unread = value.GetDWord() != 0;
    else if (Is(name, "Flagged"))
        m_flagged = value.GetDWord() != 0;
    else if (Is(name, "Sort"))
        m_sort = value.GetString();
    else
        return HElementSearchCollection::SetProperty(name, value);
    return 1;
}

bool HMailSearchCollection::Qualifies(HObject* element)
{
    const bool received = IsMailElement(element);
    if (!m_ma || !(received || IsSentMailElement(element) || IsMailNoteElement(element)))
        return false;
    // Being unread is a matter of received mails, so this filter drops sent mails and notes
    // altogether.
    if (m_unread && (!received || IsMailRead(element)))
        return false;
    if (m_mailAccountID == 0)
        return true;
    const uint32_t account = element->GetProperty("MailAccountID")->GetDWord();
    // A mail without an account id counts as one of the user's old account. With an old account id
    // of 7, such a mail passes filter 7 and fails filter 9.
    return (account != 0 ? account : m_oldMailAccountID) == m_mailAccountID;
}

int HMailSearchCollection::MatchProperty(HObject* element, const char* name, const char* text)
{
    // An unknown field, an element the filters drop, and the body in a search without contents all
    // count as no match, before any text is read.
    const char* property = MailPropertyOf(name);
    if (!property || !Qualifies(element) || (GetNoContents() && Is(name, "DT")))
        return 0;
    // A received mail's text lies in its raw message in the user's folder.
    if (auto* mail = dynamic_cast<HMail*>(element); mail && Is(name, "DT"))
        mail->SetPersonalOwner(m_ownerKey.c_str());
    if (!ValueContainsText(*GetPropertyValue(element, property), text))
        return 0;
    NoteMatch([element] { return new HMailHit(element); });
    return 1;
}

void HMailSearchCollection::PrepareRun()
{
    m_oldMailAccountID = RequireLoginUser()->GetProperty("OldMailAccountID")->GetDWord();
    m_ownerKey = std::to_string(RequireLoginUserID());
    // Holds just when the chosen folder is itself the trash; a search without a folder id leaves
    // it false.
    m_trashSearch = GetFID() != 0 && IsMailTrashFolder(GetFID());
}

std::vector<HMailSearchCollection::Folder> HMailSearchCollection::TopFolders()
{
    return UserFolders(&FindSpecialMailFolder, GetMailFolderList(), &IsSpecialMailFolder, IsMailTrashUsed());
}

HMailSearchCollection::Folder HMailSearchCollection::FolderOfID(uint32_t folderID)
{
    return FolderToWalk(FindMailFolder(folderID), IsMailTrashFolder(folderID) && !IsMailTrashUsed());
}

HObject* HMailSearchCollection::ElementMapOf(const Folder& folder)
{
    // The order of the cases decides which index wins: without a folder the whole map or the flag
    // index is read, and within a folder flagged goes before "Size", "Size" before the trash's
    // index, and that before "Modify".
    if (!folder.object)
        return m_flagged ? GetMailFlagIndex() : GetMailElementMap();
    if (m_flagged)
        return GetMailFolderFlagged(folder.object);
    if (Is(m_sort.GetText(), "Size"))
        return FindMailFolderSizeIndex(folder.object);
    if (m_trashSearch)
        return GetMailTrashDeletes();
    if (Is(m_sort.GetText(), "Modify"))
        return GetMailFolderWhatsNew(folder.object);
    return GetMailFolderElements(folder.object);
}

HMailSearchCollection& GetMailSearch()
{
    static HMailSearchCollection search;
    return search;
}
