// HFolder: the stored folder that personal folders, mail folders and the
// cabinet's folders build on: a general stored object in a tree (its
// "Parent" link and its "Folders" list) whose elements sit in its owned
// time-stamp relation "Elements". It answers what the folder pages show of
// the tree (path, first-level ancestor, depth and indentation, open state,
// size) and walks its open sub-tree depth first. Its walk state, rank, open
// state and indentation live for the request only; nothing is stored beyond
// what HTarget stores. The unread counter rules live here so that every
// kind of folder counts alike.
#pragma once

#include <cstdint>

#include "QVObject/common/HFolderWalk.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"

class HFolder : public HTarget, public HCollection, public HFolderWalk {
public:
    static constexpr const char* kClassName = "Folder";
    // Depth below which the walk enters a child's sub-tree.
    static constexpr int32_t kMaxWalkRank = 50;

    explicit HFolder(HDatabase* store) : HTarget(store), HFolderWalk(*this, kMaxWalkRank) {}
    using HTarget::SetProperty;

    // Kind 5: the walk over the sub-folders; other kinds as HTarget.
    void* GetInterface(int kind) override;
    // "Path", "Rank", "IsOpen" (1, or 0 once set to 0), "Indent" (a blank
    // per step of rank above "IndentBase"), "IsHidden" (1 inside the
    // cabinet's hidden tree), "GetParentname" (the first-level ancestor's
    // name), "TotalSizeMB" ("TotalSize" / 1048576, truncated); names
    // compared without regard to ASCII case, others as HTarget.
    const HValue* GetProperty(const char* name) override;
    // "Rank" and "IndentBase" (negative: 0) and "IsOpen" (1 unless 0) stay
    // in memory; other names as HTarget.
    int SetProperty(const char* name, const HValue& value) override;
    // "TopLevel": GetTopLevel(); "RowSet": the page view of the "Elements"
    // relation (null while the folder has none); other names as HTarget.
    HObject* GetObject(const char* name) override;
    const char* ClassName() const override { return kClassName; }

    // The names from the first-level ancestor down to this folder, joined by
    // " > "; the root's name is left out (a root reads its own name).
    virtual HBasicString<> GetPath();
    // The first-level ancestor (this folder for a first-level one), cached
    // once found; null for a root or when the chain breaks.
    virtual HFolder* GetTopLevel();

    // The walk: this folder's sub-folders in list order, each followed by
    // its open sub-tree, ranks counted from this folder's; a child's
    // sub-tree is entered only while this rank is below 50 and never when
    // the child is already on the walk's path.
    HIterator* GetIterator() override;

    // "UnreadCount" + 1, but at least 1.
    void IncrementUnreadCount();
    // "UnreadCount" - 1 when it is at least 2, else 0: never negative.
    void DecrementUnreadCount();

    // Where IsHidden finds the cabinet's hidden root folder; unbound (or
    // answering null) no folder is hidden.
    static void SetHiddenCabinetRootLookup(HObject* (*lookup)());

private:
    bool IsHidden();
    HBasicString<> GetParentName();
    int32_t m_open = -1;
    int32_t m_indentBase = 0;
    HFolder* m_topLevel = nullptr;
    HValue m_answer;
};

// Registers "Folder"; calling it again changes nothing.
void RegisterFolderClasses();
