// HFolderWalk: the depth-first walk over a folder's open sub-tree that the
// folders of every application share. It yields the folder's sub-folders
// (the members of its "Folders" list that are collections) in list order,
// each followed by its own walk when it is open, giving each its depth as
// "Rank". A sub-tree is entered only while this walk's rank is below the
// folder kind's limit and never when the sub-folder is already on the
// walk's path, so a broken tree in a store never makes a page loop. The
// walk state lives for the request only.
#pragma once

#include <cstdint>

#include "objects/model/HIterator.h"

class HObject;
class HTarget;

class HFolderWalk : public HIterator {
public:
    HFolderWalk(HTarget& folder, int32_t maxRank) : m_folder(folder), m_maxRank(maxRank) {}
    virtual ~HFolderWalk() = default;

    // Starts the walk; walkParent is the walk that entered this one (null
    // at the top).
    void BeginWalk(HFolderWalk* walkParent);
    int HasNext() override;
    HObject* GetNext() override;

protected:
    int32_t m_rank = 0;

private:
    bool IsOnWalkPath(const HObject* folder) const;
    // Begins the current child's own walk when the rules allow it; true
    // when that walk has a folder to give.
    bool EnterCurrentChild();

    HTarget& m_folder;
    const int32_t m_maxRank;
    HIterator* m_list = nullptr;
    HObject* m_current = nullptr;
    HIterator* m_childWalk = nullptr;
    HFolderWalk* m_walkParent = nullptr;
    bool m_currentPending = false;
    bool m_currentEntered = false;
};
