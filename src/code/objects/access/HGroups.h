// HGroups: the stored class "Groups", the installation's groups. Its contents
// are the administration's business; it adds nothing to HContainerList but its
// name.
#pragma once

#include "objects/model/HContainerList.h"

class HGroups : public HContainerList {
public:
    static constexpr const char* kClassName = "Groups";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
};
