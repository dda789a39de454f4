// HDBFolder: a folder of the database application's catalogue tree (class
// "DBFolder"). The tree is made of relations: a folder lists its sub-folders
// in "Folders" and its databases in "Databases", each of which links back
// by "Parent". Its walk yields its open sub-tree depth first, each folder
// with its depth in "Rank"; the rank and open state live for the request.
#pragma once

#include <cstdint>

#include "QVObject/common/HFolderWalk.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"

class HDBFolder : public HTarget, public HCollection, public HFolderWalk {
public:
    static constexpr const char* kClassName = "DBFolder";
    // The walk enters a sub-folder's tree only below this rank.
    static constexpr int32_t kMaxWalkRank = 10;
    explicit HDBFolder(HDatabase* store) : HTarget(store), HFolderWalk(*this, kMaxWalkRank) {}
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

private:
    int32_t m_open = -1;
    HValue m_answer;
};
