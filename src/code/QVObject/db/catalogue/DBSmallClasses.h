// Stored classes of the database application that carry no behaviour of
// their own: portal portlets and application links with their lists, and
// agents. Their users elsewhere set what they hold through the generic
// property and child operations; the classes exist so that stores holding
// them load.
#pragma once

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBWstPortlet : public HTarget {
public:
    static constexpr const char* kClassName = "DBPortlet";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};

class HDBWstPortlets : public HContainerList {
public:
    static constexpr const char* kClassName = "DBWstPortlets";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

class HDBAppLink : public HTarget {
public:
    static constexpr const char* kClassName = "HDBAppLink";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};

class HDBAppLinks : public HContainerList {
public:
    static constexpr const char* kClassName = "DBAppLinks";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

class HAgent : public HTarget {
public:
    static constexpr const char* kClassName = "Agent";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};
