// HPApiToDoParamsFinder: the parameters of the ToDo service's actions, the
// attributes of the i-th item of a name and the category filters.
#pragma once

#include <cstdint>

#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiToDoParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetToDoText(const char* item, int32_t i, const char* attribute, HBasicString<>& out)
    {
        HBasicString<> path;
        const std::string tail = std::string("/*[name()='") + item + "'][" + std::to_string(i) + "]/@" + attribute;
        return MakeParamPath(path, tail.c_str(), nullptr) && GetText(path.GetText(), out);
    }
    int GetCategoryFilter(int32_t i, HBasicString<>& out) { return GetItemText("category", i, out); }
    int GetCategoryName(int32_t i, HBasicString<>& out) { return GetToDoText("category", i, "name", out); }
};
