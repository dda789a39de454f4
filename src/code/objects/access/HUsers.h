// HUsers: the stored class "Users", the installation's users. Its contents are
// the administration's business; it adds nothing to HContainerList but its
// name.
#pragma once

#include "objects/model/HContainerList.h"

class HUsers : public HContainerList {
public:
    static constexpr const char* kClassName = "Users";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
};
