// HCommand: the base of the script-visible list objects of the
// notifications: an object that a page walks as a collection (kind 5, its
// only interface) and that is its own iterator.
#pragma once

#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HObject.h"

class HCommand : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override
    {
        return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
    }
};
