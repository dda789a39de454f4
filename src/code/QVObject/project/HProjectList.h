// HProjectList: the ordered list of project entries (class "ProjectList",
// the system's "Projects"), and HProjectRelationList (class
// "ProjectRelationList"), a user's "Projects": the same list used as a
// relation object, whose members link back as the relation list's do.
#pragma once

#include "objects/model/HContainerList.h"
#include "objects/model/HRelation.h"

class HProjectList : public HContainerList {
public:
    static constexpr const char* kClassName = "ProjectList";

    explicit HProjectList(HDatabase* store) : HContainerList(store) {}

    const char* ClassName() const override { return kClassName; }
    // "ChangeOrderAll" (name of a request parameter): the entries named by
    // the parameter's values, in request order, each moved to the front.
    // Every method answers the empty value.
    const HValue* Call(const char* method, HArgs& args) override;

protected:
    // Who may reorder: the system's list is everybody's, so only the
    // administrator.
    virtual bool MayReorder();
};

class HProjectRelationList : public HProjectList, public HRelation {
public:
    static constexpr const char* kClassName = "ProjectRelationList";

    explicit HProjectRelationList(HDatabase* store) : HProjectList(store) {}

    // Also kind 6, the relation part.
    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    int AcceptMember(HPersist* object) override { return OnAdd(object, HValue::GetNullValue()); }
    int ReleaseMember(HPersist* object) override { return OnRemove(object); }
    // Members are linked, never adopted or detached.
    int AddStored(HObject*) override { return 0; }
    int Detach(HObject*) override { return 0; }

protected:
    // A user's own list: that user, or the administrator.
    bool MayReorder() override;
};
