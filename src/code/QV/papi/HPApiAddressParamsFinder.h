// HPApiAddressParamsFinder: the parameters of the Address service's
// actions, the cards and groups of its items.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "QV/papi/HPApiParamsFinder.h"

// "<n>-<m>", both unsigned decimal numbers and nothing else.
inline bool ParseParamPair(const char* text, uint32_t& first, uint32_t& second)
{
    unsigned long a = 0, b = 0;
    int used = 0;
    if (!text || *text < '0' || *text > '9' || std::sscanf(text, "%lu-%lu%n", &a, &b, &used) != 2 ||
        text[used] != '\0' || a > UINT32_MAX || b > UINT32_MAX)
        return false;
    const char* dash = std::strchr(text, '-');
    if (!dash || dash[1] < '0' || dash[1] > '9')
        return false;
    first = static_cast<uint32_t>(a);
    second = static_cast<uint32_t>(b);
    return true;
}

// The parameters of the Address service. The element names are this
// file's constants and the field codes stored ids in decimal, so no text
// of the request becomes part of an expression.
class HPApiAddressParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetCardElementText(const char* item, int32_t i, const char* element, HBasicString<>& out)
    {
        return Find(Card(item, i) + "/*[name()='" + element + "']/text()", out);
    }
    int GetCardElementPart(const char* item, int32_t i, const char* element, int part, HBasicString<>& out)
    {
        return Find(Card(item, i) + "/*[name()='" + element + "']/*[name()='part'][" + std::to_string(part) +
                        "]/text()",
                    out);
    }
    int GetCardCustomText(const char* item, int32_t i, uint32_t code, HBasicString<>& out)
    {
        return Find(Card(item, i) + "/*[name()='custom']/*[@field_code='" + std::to_string(code) + "']/text()", out);
    }
    int GetCardAttrLong(const char* item, int32_t i, const char* attribute, int32_t& out)
    {
        HBasicString<> text;
        return Find(Card(item, i) + "/@" + attribute, text) && ParseParamLong(text.GetText(), out);
    }
    int GetCardAttrULong(const char* item, int32_t i, const char* attribute, uint32_t& out)
    {
        HBasicString<> text;
        return Find(Card(item, i) + "/@" + attribute, text) && ParseParamULong(text.GetText(), out);
    }
    int GetCardImageAttr(const char* item, int32_t i, const char* attribute, HBasicString<>& out)
    {
        return Find(Card(item, i) + "/*[name()='image']/@" + attribute, out);
    }
    int GetCardCustomFileAttr(const char* item, int32_t i, uint32_t code, const char* attribute,
                              HBasicString<>& out)
    {
        return Find(Card(item, i) + "/*[name()='custom']/*[name()='file'][@field_code='" + std::to_string(code) +
                        "']/@" + attribute,
                    out);
    }
    // id must be a FileToken: it becomes part of the expression.
    int GetFileContent(const char* item, int32_t i, const char* id, HBasicString<>& out)
    {
        return Find(std::string("/*[name()='") + item + "'][" + std::to_string(i) + "]/*[name()='file'][@id='" + id +
                        "']/*[name()='content']/text()",
                    out);
    }
    static bool IsFileToken(const char* text)
    {
        if (!text || !*text)
            return false;
        for (const char* c = text; *c; ++c) {
            if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-' || *c == '.'))
                return false;
        }
        return true;
    }
    int GetMyAddressGroupAttr(int32_t i, const char* attribute, HBasicString<>& out)
    {
        return Find(Group(i) + "/@" + attribute, out);
    }
    int GetMyAddressGroupKey(int32_t i, uint32_t& book, uint32_t& group)
    {
        HBasicString<> text;
        return GetMyAddressGroupAttr(i, "id", text) && ParseParamPair(text.GetText(), book, group);
    }
    int GetMyAddressGroupId(int32_t i, uint32_t& book, uint32_t& group)
    {
        HBasicString<> text;
        return GetItemText("my_address_group_id", i, text) && ParseParamPair(text.GetText(), book, group);
    }
    int32_t CountGroupCards(int32_t i)
    {
        HBasicString<> path;
        return MakeParamPath(path, (Group(i) + "/*[name()='card']").c_str(), nullptr) ? Count(path.GetText()) : 0;
    }
    int GetGroupCardAttrText(int32_t i, int32_t j, const char* attribute, HBasicString<>& out)
    {
        return Find(Group(i) + "/*[name()='card'][" + std::to_string(j) + "]/@" + attribute, out);
    }

private:
    static std::string Card(const char* item, int32_t i)
    {
        return std::string("/*[name()='") + item + "'][" + std::to_string(i) + "]/*[name()='card']";
    }
    static std::string Group(int32_t i)
    {
        return "/*[name()='my_address_group'][" + std::to_string(i) + "]";
    }
    int Find(const std::string& tail, HBasicString<>& out)
    {
        HBasicString<> path;
        return MakeParamPath(path, tail.c_str(), nullptr) && GetText(path.GetText(), out);
    }
};
