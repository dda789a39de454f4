// HPApiNotificationParamsFinder: the parameters of the Notification
// service's actions, the attributes of the i-th "notification_id" element
// and of the i-th "notification_item" element with its "notification_id"
// child.
#pragma once

#include <cstdint>

#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiNotificationParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetIdModuleId(int32_t i, HBasicString<>& out) { return GetTail(IdTail(i, "module_id"), out); }
    int GetIdItem(int32_t i, HBasicString<>& out) { return GetTail(IdTail(i, "item"), out); }
    int GetVersionItemModuleId(int32_t i, HBasicString<>& out) { return GetTail(ItemIdTail(i, "module_id"), out); }
    int GetVersionItemItem(int32_t i, HBasicString<>& out) { return GetTail(ItemIdTail(i, "item"), out); }
    // Leaves out as it was when the attribute is missing or no number.
    int GetVersionItemVersion(int32_t i, uint32_t& out)
    {
        HBasicString<> path;
        const std::string tail = "/*[name()='notification_item'][" + std::to_string(i) + "]/@version";
        return MakeParamPath(path, tail.c_str(), nullptr) && GetULong(path.GetText(), out);
    }

private:
    static std::string IdTail(int32_t i, const char* attribute)
    {
        return "/*[name()='notification_id'][" + std::to_string(i) + "]/@" + attribute;
    }
    static std::string ItemIdTail(int32_t i, const char* attribute)
    {
        return "/*[name()='notification_item'][" + std::to_string(i) + "]/*[name()='notification_id']/@" + attribute;
    }
    int GetTail(const std::string& tail, HBasicString<>& out)
    {
        HBasicString<> path;
        return MakeParamPath(path, tail.c_str(), nullptr) && GetText(path.GetText(), out);
    }
};
