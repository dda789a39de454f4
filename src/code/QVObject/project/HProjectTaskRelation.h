// HProjectTaskRelation: a member's tasks (class "ProjectTaskRelation"), a
// relation list kept in date order: by "SetDate", then "EndDate"; tasks
// equal in both keep the order in which they came.
#pragma once

#include "objects/model/HRelationList.h"

class HProjectTaskRelation : public HRelationList {
public:
    static constexpr const char* kClassName = "ProjectTaskRelation";

    explicit HProjectTaskRelation(HDatabase* store) : HRelationList(store) {}

    const char* ClassName() const override { return kClassName; }
    // Inserts before the first task that starts later, or starts the same
    // day and ends later.
    int Add(HObject* object) override;
};
