// HMyFolderSearchCollection: the search of the signed-in user's personal
// folders by a search text, one per process (the personal folder command
// and the message service hand it out as it is). It lists the messages
// filed there ("MS"), their follow-ups and the user's memos ("MM") whose
// subject ("SB"), body ("DT"), sender ("FR") or receivers' names ("TO")
// hold the words, walking the folders as the mail search does. A message
// the user has left is searched as it was when he left it. Only the
// signed-in user's own folders are ever reached.
#pragma once

#include <cstdint>

#include "QVObject/common/HElementSearchCollection.h"

class HIterator;

class HMyFolderHit : public HElementHit {
public:
    HMyFolderHit(HObject* element, HObject* parent, HObject* follow)
        : HElementHit(element), m_parent(parent), m_follow(follow)
    {
    }
    // "ElementType": "Follow" for a follow-up hit, else the element's.
    const HValue* GetProperty(const char* name) override;
    // "HitElement", "HitParent" (the message of a follow-up hit) and
    // "HitFollow" (the matching follow-up of a message hit).
    HObject* GetObject(const char* name) override;

private:
    HObject* m_parent;
    HObject* m_follow;
};

class HMyFolderSearchCollection : public HElementSearchCollection {
public:
    // Besides the shared settings: "IFLW", "NoFollow", "MS", "MM", "Unread",
    // "WN".
    using HElementSearchCollection::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    int MatchProperty(HObject* element, const char* name, const char* text) override;

protected:
    void PrepareRun() override;
    std::vector<Folder> TopFolders() override;
    Folder FolderOfID(uint32_t folderID) override;
    HObject* ElementMapOf(const Folder& folder) override;
    HObject* MakeHit(HObject* element) override { return new HMyFolderHit(element, nullptr, nullptr); }
    // A message with its follow-ups: one position each with IFLW, else the
    // message and its follow-ups are one position and at most one hit.
    bool VisitElement(HPersist* element) override;

private:
    bool MatchFollow(HObject* follow, const char* name, const char* text);
    bool MatchElement(HObject* element, const char* name, const char* text);
    // The first visible follow-up that is a hit, or null (IFLW off).
    HObject* FirstMatchingFollow(HObject* message);
    // The follow-ups of the message the user may see, walked in order;
    // visit answers false to end the walk (then false).
    bool WalkFollows(HObject* message, const std::function<bool(HObject*)>& visit);

    bool m_ms = false;
    bool m_mm = false;
    bool m_unread = false;
    bool m_wn = true;
    bool m_iflw = true;
    bool m_noFollow = false;
    bool m_bodyListed = false;
    bool m_trashSearch = false;
    uint32_t m_userID = 0;
    // The message element whose follow-ups are being tested, or null.
    HObject* m_inFollowsOf = nullptr;
};

// The message object of a message element as the user may read it: the
// message itself, or for one he has left, its state when he left it (null
// when that was not kept).
HObject* SearchedMessageOf(HObject* element, uint32_t userID);

// The process's personal-folder search.
HMyFolderSearchCollection& GetMyFolderSearch();
