// The stored classes of the personal folders: folders, elements, the element
// map and folder relations keyed by time stamps, and the user's own groups.
// They add little to their bases beyond their class names; what they add is
// declared here so that a store can make them by name.
#pragma once

#include "QVObject/common/HFolder.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HTimeStampMap.h"

class HMyFolder : public HFolder {
public:
    static constexpr const char* kClassName = "MyFolder";
    using HFolder::HFolder;
    const char* ClassName() const override { return kClassName; }
};

class HMyFolderElement : public HTarget {
public:
    static constexpr const char* kClassName = "MyFolderElement";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "SizeKB": ("Size" - 1) / 1024 + 1 (truncating) when "Size" is present,
    // else empty; other names read the stored property.
    const HValue* GetProperty(const char* name) override;
};

class HMyFolderMap : public HTimeStampMap {
public:
    static constexpr const char* kClassName = "MyFolderMap";
    using HTimeStampMap::HTimeStampMap;
    const char* ClassName() const override { return kClassName; }
};

// The page view of a folder relation.
class HMyFolderCollection : public HBTreeCollection<HTimeStampItem> {
public:
    using HBTreeCollection::HBTreeCollection;
    // "GetOffsetItem"(offset, name) (see OffsetItem.h; the key is the
    // element's time stamp); other methods the empty value.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    HValue m_answer;
};

class HMyFolderRelation : public HTimeStampRelation {
public:
    static constexpr const char* kClassName = "MyFolderRelation";
    explicit HMyFolderRelation(HDatabase* store) : HTimeStampRelation(store) {}
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HTimeStampItem>* GetRowSet() override { return &m_collection; }

private:
    HMyFolderCollection m_collection{this};
};

class HMyGroup : public HTarget {
public:
    static constexpr const char* kClassName = "MyGroup";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "IsMyGroup": the integer 1; other names read the stored property.
    const HValue* GetProperty(const char* name) override;
};

class HMyGroups : public HContainerList {
public:
    static constexpr const char* kClassName = "MyGroups";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

// Registers the classes above; calling it again changes nothing.
void RegisterMyFolderClasses();
