// The Mail service's parameter readers (see HPApiMailParamsFinder.h).
#include "QV/papi/HPApiMailParamsFinder.h"

#include <string>

bool HPApiMailParamsFinder::ItemPath(HBasicString<>& out, const char* item, int32_t i, const char* middle,
                                     const char* attr)
{
    if (!IsPlainName(item) || (attr && !IsPlainName(attr)))
        return false;
    std::string tail = std::string("/*[name()='") + item + "'][" + std::to_string(i) + "]" + middle;
    if (attr)
        tail += std::string("/@") + attr;
    // The tail holds no format directive of its own: names are plain.
    return MakeParamPath(out, tail.c_str(), nullptr);
}

int HPApiMailParamsFinder::GetItemAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out)
{
    HBasicString<> path;
    if (ItemPath(path, item, i, "", attr) && GetULong(path.GetText(), out))
        return 1;
    // The base reader leaves out alone on failure, so it is cleared here. A sent "0" also gives 0;
    // the return value tells the two apart.
    out = 0;
    return 0;
}

int HPApiMailParamsFinder::GetItemAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "", attr) && GetText(path.GetText(), out);
}

// The folder step carries no position, so an item with two folder children that both have the
// attribute selects two nodes, which counts as not found.
int HPApiMailParamsFinder::GetFolderAttrBool(const char* item, int32_t i, const char* attr, int& out)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='folder']", attr) && GetBool(path.GetText(), out);
}

int HPApiMailParamsFinder::GetFolderAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='folder']", attr) && GetULong(path.GetText(), out);
}

int HPApiMailParamsFinder::GetFolderAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='folder']", attr) && GetText(path.GetText(), out);
}

int HPApiMailParamsFinder::GetMailAttrULong(const char* item, int32_t i, const char* attr, uint32_t& out)
{
    HBasicString<> path;
    if (ItemPath(path, item, i, "/*[name()='mail']", attr) && GetULong(path.GetText(), out))
        return 1;
    out = 0;
    return 0;
}

int HPApiMailParamsFinder::GetMailAttrText(const char* item, int32_t i, const char* attr, HBasicString<>& out)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='mail']", attr) && GetText(path.GetText(), out);
}

int32_t HPApiMailParamsFinder::CountMailFiles(const char* item, int32_t i)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='mail']/*[name()='file']", nullptr) ? Count(path.GetText()) : 0;
}

// The position belongs to the child step, so for an item with a single mail child j runs from 1 to
// CountMailFiles.
int HPApiMailParamsFinder::GetMailFileAttrText(const char* item, int32_t i, int32_t j, const char* attr,
                                               HBasicString<>& out)
{
    HBasicString<> path;
    const std::string middle = "/*[name()='mail']/*[name()='file'][" + std::to_string(j) + "]";
    return ItemPath(path, item, i, middle.c_str(), attr) && GetText(path.GetText(), out);
}

int HPApiMailParamsFinder::GetFileContent(const char* item, int32_t i, const char* fileId, HBasicString<>& out)
{
    // The id lands between quotes in the expression, so a quote in it must be refused. An id such
    // as "12" is no plain name, since those cannot begin with a digit, hence the second test; its
    // null check comes before the std::string is built.
    if (!IsPlainName(fileId) && !(fileId && *fileId && std::string(fileId).find_first_not_of("0123456789") ==
                                                          std::string::npos))
        return 0;
    HBasicString<> path;
    const std::string middle = std::string("/*[name()='file'][@id='") + fileId + "']/*[name()='content']/text()";
    return ItemPath(path, item, i, middle.c_str(), nullptr) && GetText(path.GetText(), out);
}

int32_t HPApiMailParamsFinder::CountRemoveFileIds(const char* item, int32_t i)
{
    HBasicString<> path;
    return ItemPath(path, item, i, "/*[name()='remove_file_id']", nullptr) ? Count(path.GetText()) : 0;
}

// Unlike GetItemAttrULong, this leaves out as it was when the id is missing or no number.
int HPApiMailParamsFinder::GetRemoveFileId(const char* item, int32_t i, int32_t j, uint32_t& out)
{
    HBasicString<> path;
    const std::string middle = "/*[name()='remove_file_id'][" + std::to_string(j) + "]/text()";
    return ItemPath(path, item, i, middle.c_str(), nullptr) && GetULong(path.GetText(), out);
}
