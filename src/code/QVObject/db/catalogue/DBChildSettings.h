// The two ways to a stored settings child of the database application (an
// access setting, a calculator ...): Find answers the child only when its
// stored class is the one asked for and never makes one; GetOrCreate makes
// a missing child of that class in the parent's store.
#pragma once

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

template <class Settings>
Settings* FindChildOfClass(HObject* object, const char* name)
{
    HObject* child = object ? object->GetObject(name) : nullptr;
    auto* stored = InterfaceOf<HPersist>(child);
    if (!stored || StrICmp(stored->ClassName(), Settings::kClassName) != 0)
        return nullptr;
    return dynamic_cast<Settings*>(child);
}

// HServerException 502 when the child there is of another class.
template <class Settings>
Settings* GetOrCreateChild(HObject* object, const char* name)
{
    auto* settings = dynamic_cast<Settings*>(GetChildObject(object, name, IFACE_TARGET, Settings::kClassName));
    if (!settings)
        HTHROW(HServerException, 502);
    return settings;
}

// The same for a list child (a collection); 502 when the child there is not
// a list of that class.
template <class List>
List* GetOrCreateListChild(HObject* object, const char* name)
{
    auto* list = dynamic_cast<List*>(GetChildObject(object, name, IFACE_COLLECTION, List::kClassName));
    if (!list)
        HTHROW(HServerException, 502);
    return list;
}
