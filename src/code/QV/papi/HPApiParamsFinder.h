// HPApiParamsFinder: reads an action's parameters from the SOAP body. Every
// path starts at the first element named "parameters" below the body and
// ends in one fixed tail; a value is found only when its path selects
// exactly one node. Names given to the readers become part of an XPath
// expression, so a name that is not a plain XML name finds nothing: no text
// from outside can change what an expression selects. The service finders
// derive from it and add one-line readers with fixed names.
#pragma once

#include <cstdint>
#include <ctime>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HXPathDocument;

class HPApiParamsFinder {
public:
    // The document is the command's request document (not owned); null
    // finds nothing.
    explicit HPApiParamsFinder(HXPathDocument* document) : m_document(document) {}
    virtual ~HPApiParamsFinder() = default;

    // The parameter root followed by the formatted tail; false (out
    // unchanged) when a name argument is not a plain XML name.
    static bool MakeParamPath(HBasicString<>& out, const char* tail, const char* name, int32_t index = 0);
    // Letters, digits, "_", "-", "." and one optional prefix ":"; not empty,
    // not beginning with a digit, "-" or ".".
    static bool IsPlainName(const char* name);

    // Readers on a full path: 1 when found and converted, else 0 with out
    // unchanged.
    int32_t Count(const char* path);
    int GetText(const char* path, HBasicString<>& out);
    int GetBool(const char* path, int& out);
    int GetLong(const char* path, int32_t& out);
    int GetULong(const char* path, uint32_t& out);

    // The i-th child element of that name (i from 1).
    int GetItemText(const char* name, int32_t i, HBasicString<>& out);
    int GetItemLong(const char* name, int32_t i, int32_t& out);
    int GetItemULong(const char* name, int32_t i, uint32_t& out);
    int GetItemIdText(const char* name, int32_t i, HBasicString<>& out);
    int GetItemId(const char* name, int32_t i, uint32_t& out);
    int GetItemVersion(const char* name, int32_t i, uint32_t& out);

    // Attributes of the parameters element.
    int GetAttrText(const char* name, HBasicString<>& out);
    int GetAttrBool(const char* name, int& out);
    int GetAttrLong(const char* name, int32_t& out);
    int GetAttrULong(const char* name, uint32_t& out);
    // 0 when absent, 1 when read; a present attribute that is no date (no
    // ISO 8601 date-time) sets the error cause to the name and throws
    // HQVException 19106.
    int GetAttrDate(const char* name, HDate& out);
    int GetAttrDateTime(const char* name, HDateTime& out);

    // With a name, its child elements; without one, all children less the
    // request token. 1 when the count is not 0.
    int CountItems(int32_t& count, const char* name);

protected:
    HXPathDocument* GetDocument() const { return m_document; }

private:
    HXPathDocument* m_document;
};

// The text conversions of the parameters; 1 on success with out written.
// Numbers skip leading white space and ignore what follows the digits.
int ParseParamBool(const char* text, int& out);
int ParseParamLong(const char* text, int32_t& out);
int ParseParamULong(const char* text, uint32_t& out);
// "YYYY-MM-DD" as read, valid or not.
int ParseParamDate(const char* text, HDate& out);
// "hh:mm:ss" as read, hundredths 0.
int ParseParamTime(const char* text, HTime& out);
// An ISO 8601 date-time, as local time.
int ParseParamDateTime(const char* text, HDateTime& out);
int ParseParamTimeStamp(const char* text, time_t& out);
