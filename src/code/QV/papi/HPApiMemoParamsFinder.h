// HPApiMemoParamsFinder: the parameters of the Memo service's actions, the
// attributes of the i-th item of a name, of its "memo" child and its files,
// the files' contents and the ids of files to remove.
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

    // The j-th file of the memo (j from 1): its "id", "name", "mime_type".
    int GetMemoFileAttr(const char* item, int32_t i, int32_t j, const char* attribute, HBasicString<>& out)
    {
        return Find(Item(item, i) + "/*[name()='memo']/*[name()='file'][" + std::to_string(j) + "]/@" + attribute,
                    out);
    }
    // The base64 content of the item's file of that id; an id that is
    // neither a plain name nor a number finds nothing.
    int GetFileContent(const char* item, int32_t i, const char* fileId, HBasicString<>& out)
    {
        const std::string id = fileId ? fileId : "";
        if (!IsPlainName(id.c_str()) && (id.empty() || id.find_first_not_of("0123456789") != std::string::npos))
            return 0;
        return Find(Item(item, i) + "/*[name()='file'][@id='" + id + "']/content/text()", out);
    }
    int32_t CountRemoveFileIds(const char* item, int32_t i)
    {
        HBasicString<> path;
        return MakeParamPath(path, (Item(item, i) + "/*[name()='remove_file_id']").c_str(), nullptr)
                   ? Count(path.GetText())
                   : 0;
    }
    int GetRemoveFileId(const char* item, int32_t i, int32_t j, uint32_t& out)
    {
        HBasicString<> text;
        return Find(Item(item, i) + "/*[name()='remove_file_id'][" + std::to_string(j) + "]/text()", text) &&
               ParseParamULong(text.GetText(), out);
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
