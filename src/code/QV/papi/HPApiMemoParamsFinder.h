// HPApiMemoParamsFinder: the parameters of the Memo service's actions, the
// attributes of the i-th item of a name, of its "memo" child and its files.
#pragma once

#include <cstdint>

#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiMemoParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetItemAttr(const char* item, int32_t i, const char* attribute, HBasicString<>& out)
    {
        return Find(Item(item, i) + "/@" + attribute, out);
    }
    int GetMemoAttr(const char* item, int32_t i, const char* attribute, HBasicString<>& out)
    {
        return Find(Item(item, i) + "/*[name()='memo']/@" + attribute, out);
    }
    int GetMemoULong(const char* item, int32_t i, const char* attribute, uint32_t& out)
    {
        HBasicString<> text;
        return GetMemoAttr(item, i, attribute, text) && ParseParamULong(text.GetText(), out);
    }
    int32_t CountMemoFiles(const char* item, int32_t i)
    {
        HBasicString<> path;
        return MakeParamPath(path, (Item(item, i) + "/*[name()='memo']/*[name()='file']").c_str(), nullptr)
                   ? Count(path.GetText())
                   : 0;
    }

private:
    static std::string Item(const char* item, int32_t i)
    {
        return std::string("/*[name()='") + item + "'][" + std::to_string(i) + "]";
    }
    int Find(const std::string& tail, HBasicString<>& out)
    {
        HBasicString<> path;
        return MakeParamPath(path, tail.c_str(), nullptr) && GetText(path.GetText(), out);
    }
};
