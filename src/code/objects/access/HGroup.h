// HGroup: the stored class "Group", one group of users. Its contents are the
// administration's business; it adds nothing to HTarget but its name.
#pragma once

#include "objects/model/HTarget.h"

class HGroup : public HTarget {
public:
    static constexpr const char* kClassName = "Group";

    using HTarget::HTarget;

    const char* ClassName() const override { return kClassName; }
};
