// HDBFolder: a folder of the database application's catalogue tree (class
// "DBFolder"). The tree is made of relations: a folder lists its sub-folders
// in "Folders" and its databases in "Databases", each of which links back
// by "Parent". Its walk yields its open sub-tree depth first, each folder
// with its depth in "Rank"; the rank and open state live for the request.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"
#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HTarget.h"

class HDBFolder : public HTarget, public HCollection, public HIterator {
public:
    static constexpr const char* kClassName = "DBFolder";
    // The walk enters a sub-folder's tree only below this rank.
    static constexpr int32_t kMaxWalkRank = 10;
    using HTarget::HTarget;
    using HTarget::SetProperty;

    // Kind 5: the walk; other kinds as HTarget.
    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    // "Rank", "IsOpen" (1 or 0), "Path", "Indent", "DenyRead" (1 or 0);
    // other names as HTarget.
    const HValue* GetProperty(const char* name) override;
    // "Rank" (below 0: 0) and "IsOpen" (1 or 0) stay in memory; other names
    // as HTarget.
    int SetProperty(const char* name, const HValue& value) override;
    // Every name answers the null value.
    const HValue* Call(const char* method, HArgs& args) override;

    // Readable unless the folder's own "Access" is not valid or denies the
    // logged-in user every right; a folder outside the tree is readable.
    bool IsReadAllowed();
    bool IsOpen();
    // The names from below the root folder down to this one, joined by
    // " > ".
    HBasicString<> GetPath();

    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

private:
    void BeginWalk(HDBFolder* walkParent);
    bool IsOnWalkPath(const HObject* folder) const;
    bool EnterCurrentChild();

    int32_t m_rank = 0;
    int32_t m_open = -1;
    HIterator* m_list = nullptr;
    HDBFolder* m_current = nullptr;
    HDBFolder* m_walkParent = nullptr;
    bool m_currentPending = false;
    bool m_currentEntered = false;
    bool m_nested = false;
    HValue m_answer;
};
