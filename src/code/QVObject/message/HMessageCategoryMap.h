// HMessageCategoryMap: the bulletin store's categories (stored class
// "MessageCategoryMap"), a B-tree map of category objects keyed by their own
// object ids. Only objects of the map's own store enter it, and only once
// the map itself is stored.
#pragma once

#include <cstdint>

#include "objects/btree/HDWordMap.h"

class HMessageCategoryMap : public HDWordMap {
public:
    static constexpr const char* kClassName = "MessageCategoryMap";

    using HDWordMap::HDWordMap;

    const char* ClassName() const override { return kClassName; }

    // A new object is attached first; 0 when the map has no id, the object
    // is of another store or is listed already.
    virtual int AddCategory(HObject* object);
    // Takes the entry out; the category object stays in the store.
    virtual int RemoveCategoryByID(uint32_t id);
    virtual int RemoveCategory(HObject* object);
    virtual int ContainsCategoryID(uint32_t id);
    virtual int ContainsCategory(HObject* object);
    // The category loaded from the store; null when absent.
    virtual HObject* GetCategory(uint32_t id);
};
