// HPApiStarParamsFinder: the parameters of the Star service's actions, the
// attributes of the i-th "star_item" element.
#pragma once

#include <cstdint>

#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiStarParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetStarItemModuleId(int32_t i, HBasicString<>& out) { return GetStarItemAttr(i, "module_id", out); }
    int GetStarItemItem(int32_t i, HBasicString<>& out) { return GetStarItemAttr(i, "item", out); }

private:
    int GetStarItemAttr(int32_t i, const char* attribute, HBasicString<>& out)
    {
        HBasicString<> path;
        const std::string tail = std::string("/*[name()='%s'][%d]/@") + attribute;
        return MakeParamPath(path, tail.c_str(), "star_item", i) && GetText(path.GetText(), out);
    }
};
