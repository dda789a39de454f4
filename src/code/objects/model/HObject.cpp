// The defaults of HObject: every request that a class does not answer fails
// softly, with the shared null value, null, 0 or no effect.
#include "objects/model/HObject.h"

void* HObject::GetInterface(int)
{
    return nullptr;
}

const HValue* HObject::GetProperty(const char*)
{
    return &HValue::GetNullValue();
}

void HObject::SetProperty(const char*, const char*, int32_t) {}
void HObject::SetProperty(const char*, const HDateTime&) {}
void HObject::SetProperty(const char*, const HTime&) {}
void HObject::SetProperty(const char*, const HDate&) {}
void HObject::SetProperty(const char*, const time_t&) {}
void HObject::SetProperty(const char*, double) {}
void HObject::SetProperty(const char*, uint32_t) {}
void HObject::SetProperty(const char*, int) {}
void HObject::SetProperty(const char*, const HBasicString<>&) {}
void HObject::SetProperty(const char*, const char*) {}

int HObject::SetProperty(const char*, const HValue&)
{
    return 0;
}

void HObject::RemoveProperty(const char*) {}
void HObject::RemoveAllProperties() {}

int HObject::EnumProperties(HObject*)
{
    return 0;
}

HObject* HObject::GetObject(const char*)
{
    return nullptr;
}

int HObject::SetObject(const char*, HObject*)
{
    return 0;
}

int HObject::RemoveObject(const char*)
{
    return 0;
}

const HValue* HObject::Call(const char*, HArgs&)
{
    return &HValue::GetNullValue();
}
