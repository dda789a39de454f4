// HMailSearchCollection: the search of the signed-in user's stored mails by
// a search text, one per process (the Mail command's search and the mail
// service hand it out as it is). It walks the Inbox, Sent and Unsent, the
// user's own folders and the Trash (when used), or one folder with its
// subfolders, or the user's whole element map, and lists received mails,
// sent mails and notes whose subject ("SB"), body ("DT"), sender ("FR"),
// "TO", "CC" or "BCC" hold the words, each wrapped in an HMailHit. Only the
// signed-in user's own mails are ever reached.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/HElementSearchCollection.h"
#include "TXTools/strings/HBasicString.h"

class HMailHit : public HElementHit {
public:
    using HElementHit::HElementHit;
};

class HMailSearchCollection : public HElementSearchCollection {
public:
    // Besides the shared settings: "MailAccountID", "MA", "Unread",
    // "Flagged", "Sort".
    using HElementSearchCollection::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    int MatchProperty(HObject* element, const char* name, const char* text) override;

protected:
    void PrepareRun() override;
    std::vector<Folder> TopFolders() override;
    Folder FolderOfID(uint32_t folderID) override;
    HObject* ElementMapOf(const Folder& folder) override;
    HObject* MakeHit(HObject* element) override { return new HMailHit(element); }

private:
    // Whether the element may match at all: its kind, the unread and the
    // account filters.
    bool Qualifies(HObject* element);

    bool m_ma = true;
    bool m_unread = false;
    bool m_flagged = false;
    uint32_t m_mailAccountID = 0;
    uint32_t m_oldMailAccountID = 0;
    HBasicString<> m_sort;
    bool m_trashSearch = false;
    std::string m_ownerKey;
};

// The process's mail search.
HMailSearchCollection& GetMailSearch();
