// HSystemArgs: the root object "Args" of the page scripts, a walk over the
// request's parameters in the order of the parameter list. It is its own
// collection view and iterator: each step makes the next parameter the
// current one, whose "Name" and "Value" the page then reads.
#pragma once

#include "QV/server/HCGIArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

class HSystemArgs : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;
    // "Name" (a text value) and "Value" of the current parameter, any
    // letter case; the null value for other names and before the first step.
    const HValue* GetProperty(const char* name) override;

    int32_t GetCount() override { return GetRequestArgs().GetCount(); }
    // Places the walk before the first parameter.
    HIterator* GetIterator() override;
    int HasNext() override { return m_next != nullptr; }
    // This object, with the next parameter current; past the last one
    // HInvalidArgumentException.
    HObject* GetNext() override;

private:
    HCGIArgs::Position m_next = nullptr;
    const HProperty* m_current = nullptr;
    HValue m_name;
};
