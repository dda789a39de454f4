// The Message service's readers (see HPApiMessageParamsFinder.h). Every
// name that goes into a path is checked to be a plain XML name first, so a
// request's text never changes what an expression selects.
#include "QV/papi/HPApiMessageParamsFinder.h"

#include <string>

namespace {

// Reads the values of one item of a Message action, the item being picked by position and not by
// name. The public readers check the names they are given, build the tail below the item and pass
// it to ItemText or ItemCount, where ItemPath puts the item step in front. ItemPath does not look
// into the tail, so the check has to come first. Number and flag readers fetch text and then
// convert it, leaving out unchanged when either step fails.
bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Attribute(const char* name)
{
    return std::string("/@") + name;
}

}  // namespace

// The second predicate numbers what the first let through: for the children request_token, a, b,
// position 1 is a and position 2 is b.
bool HPApiMessageParamsFinder::ItemPath(HBasicString<>& out, int32_t i, const std::string& tail)
{
    const std::string item = "/*[name()!='request_token'][" + std::to_string(i) + "]" + tail;
    return MakeParamPath(out, item.c_str(), nullptr);
}

int HPApiMessageParamsFinder::ItemText(int32_t i, const std::string& tail, HBasicString<>& out)
{
    HBasicString<> path;
    return ItemPath(path, i, tail) && GetText(path.GetText(), out);
}

int32_t HPApiMessageParamsFinder::ItemCount(int32_t i, const std::string& tail)
{
    HBasicString<> path;
    return ItemPath(path, i, tail) ? Count(path.GetText()) : 0;
}

int HPApiMessageParamsFinder::GetItemAttr(int32_t i, const char* attribute, HBasicString<>& out)
{
    return IsPlainName(attribute) && ItemText(i, Attribute(attribute), out);
}

// The step "follow" is an XPath name test, which selects elements in no namespace, while the
// name() tests elsewhere compare the name as it is written.
int HPApiMessageParamsFinder::GetFollowAttr(int32_t i, const char* attribute, HBasicString<>& out)
{
    return IsPlainName(attribute) && ItemText(i, "/follow" + Attribute(attribute), out);
}

int HPApiMessageParamsFinder::GetThreadAttr(int32_t i, const char* attribute, HBasicString<>& out)
{
    return IsPlainName(attribute) && ItemText(i, "/thread" + Attribute(attribute), out);
}

int HPApiMessageParamsFinder::GetThreadConfirm(int32_t i, int& out)
{
    HBasicString<> text;
    return GetThreadAttr(i, "confirm", text) && ParseParamBool(text.GetText(), out);
}

int HPApiMessageParamsFinder::GetContentAttr(int32_t i, const char* attribute, HBasicString<>& out)
{
    return IsPlainName(attribute) && ItemText(i, "/thread/*[name()='content']" + Attribute(attribute), out);
}

int32_t HPApiMessageParamsFinder::CountAddressees(int32_t i)
{
    return ItemCount(i, "/thread/*[name()='addressee']");
}

int HPApiMessageParamsFinder::GetAddresseeId(int32_t i, int32_t k, uint32_t& out)
{
    HBasicString<> text;
    return ItemText(i, "/thread/*[name()='addressee'][" + std::to_string(k) + "]/@user_id", text) &&
           ParseParamULong(text.GetText(), out);
}

int32_t HPApiMessageParamsFinder::CountRemoveFileIds(int32_t i)
{
    return ItemCount(i, "/*[name()='remove_file_id']");
}

int HPApiMessageParamsFinder::GetRemoveFileId(int32_t i, int32_t k, uint32_t& out)
{
    HBasicString<> text;
    return ItemText(i, "/*[name()='remove_file_id'][" + std::to_string(k) + "]/text()", text) &&
           ParseParamULong(text.GetText(), out);
}

int32_t HPApiMessageParamsFinder::CountFiles(int32_t i, const char* element)
{
    return IsPlainName(element) ? ItemCount(i, std::string("/") + element + "//*[name()='file']") : 0;
}

// With descendant:: the position counts over the whole set. For files f1 and f2 under one parent
// and f3 under another, k = 3 finds f3; with // instead, k = 1 would select both f1 and f3 and so
// find nothing.
int HPApiMessageParamsFinder::GetFileAttr(int32_t i, const char* element, int32_t k, const char* attribute,
                                          HBasicString<>& out)
{
    if (!IsPlainName(element) || !IsPlainName(attribute))
        return 0;
    // The k-th in document order among all of them, whatever their parents.
    const std::string tail =
        std::string("/") + element + "/descendant::*[name()='file'][" + std::to_string(k) + "]" + Attribute(attribute);
    return ItemText(i, tail, out);
}

int HPApiMessageParamsFinder::GetFileContent(int32_t i, const char* fileId, HBasicString<>& out)
{
    const std::string id = fileId ? fileId : "";
    // A null id has become empty text and fails both tests. "12" passes as a number and "f1" as a
    // name; a quote passes neither, so the id cannot end the quoted string in the path.
    if (!IsPlainName(id.c_str()) && !IsNumber(id))
        return 0;
    return ItemText(i, "/*[name()='file'][@id='" + id + "']/content/text()", out);
}
