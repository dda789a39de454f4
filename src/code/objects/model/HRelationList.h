// HRelationList: a stored id list used as an owned relation object (class
// "Relation", relation types 2 and 3). It holds existing objects without
// owning them: taking a member in makes the member's back-link, letting it
// go removes it, both through the relation interface.
#pragma once

#include "objects/model/HContainerList.h"
#include "objects/model/HRelation.h"

class HRelationList : public HContainerList, public HRelation {
public:
    static constexpr const char* kClassName = "Relation";

    explicit HRelationList(HDatabase* store) : HContainerList(store) {}

    // Also kind 6, the relation view.
    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }

    // The relation's OnAdd and OnRemove. A member that no longer loads
    // cannot be released, so only RemoveAll and Delete drop it.
    int AcceptMember(HPersist* object) override { return OnAdd(object, HValue::GetNullValue()); }
    int ReleaseMember(HPersist* object) override { return OnRemove(object); }

    // Members are stored objects that are linked, never detached or adopted.
    int AddStored(HObject*) override { return 0; }
    int Detach(HObject*) override { return 0; }
};
