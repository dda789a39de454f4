// File description properties (see FileProperties.h).
#include "objects/shell/FileProperties.h"

#include <initializer_list>

#include "objects/model/HObject.h"

// Hands four properties from source to target through GetProperty and SetProperty; neither object
// may be null, as both are used without a test.
void CopyFileProperties(HObject* target, HObject* source)
{
    for (const char* name : {"FileName", "Size"}) {
        const HValue* value = source->GetProperty(name);
        if (!value->IsEmpty())
            target->SetProperty(name, *value);
    }
    for (const char* name : {"Type", "SubType"})
        target->SetProperty(name, *source->GetProperty(name));
}
