// HLog: the free-text fields of one operation-log record, and the record's
// common fields (time, user, URL, client address) read from the request.
// Fields are written bare as long as a CSV reader would read them back
// unchanged, and quoted otherwise, so no value can add or split a column.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/strings/HStringList.h"

class HLog : public HStringList {
public:
    HLog() = default;
    ~HLog() override = default;

    // Appends the time stamp, the login user's id and name, the request URL,
    // the client address and then this list's fields (quoted, an empty one as
    // nothing), each after a "," (none before the first on an empty line),
    // and CR LF.
    void ToCSVLine(HBasicString<>& line, const char* timeStamp) const;

    // "%04d-%02d-%02d %02d:%02d:%02d" of the time.
    static void GetTimeStampText(const HDateTime& now, HBasicString<>& text);
    // The file-name part of SCRIPT_NAME, "?" and QUERY_STRING with its
    // secrets masked; empty when SCRIPT_NAME has no file name.
    static void GetRequestURL(HBasicString<>& url);
    // The client address; empty outside a request.
    static void GetRemoteAddress(HBasicString<>& address);
    // The login user's object id in decimal and "Name"; both empty without
    // a logged-in user or outside a request.
    static void GetLoginUser(HBasicString<>& id, HBasicString<>& name);
};

// Appends text (null as empty) to a record line after a "," (none when the
// line is empty): bare unless it holds ",", a quote or a line break, then
// quoted. quote: quoted whenever it is not empty.
void AppendLogField(HBasicString<>& line, const char* text, bool quote = false);
