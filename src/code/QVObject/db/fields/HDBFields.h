// HDBFields: the ordered list "Fields" of a database's inner object, whose
// members are the database's HDBField definitions in their stored order.
#pragma once

#include <vector>

#include "objects/model/HContainerList.h"

class HDBField;
class HObject;

class HDBFields : public HContainerList {
public:
    static constexpr const char* kClassName = "DBFields";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
};

// The field definitions of the inner object's "Fields" in their order;
// none without the list.
std::vector<HDBField*> GetDatabaseFields(HObject* inner);
