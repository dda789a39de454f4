// HScriptHost: what the page template language needs of the program shell.
// The shell (server, system object, response) lives above this layer; it
// implements this interface and installs it for the request, so the
// templates reach the request parameters, the object tree, the response and
// the template files without this layer including the shell's headers.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDate.h"

namespace picojson {
class value;
}

class HObject;
class HProperties;
class HTemplateLoader;

class HScriptHost {
public:
    virtual ~HScriptHost() = default;

    // The request parameters: the page's global value variables.
    virtual HProperties& GetRequestParameters() = 0;
    // The root of the object tree that templates reach as "System"; its
    // properties answer names that are nothing else, its children are the
    // root objects of dotted names.
    virtual HObject* GetSystemObject() = 0;
    // Where includes are read from.
    virtual HTemplateLoader& GetTemplateLoader() = 0;
    // The request's current date (taken once when the request started).
    virtual HDate GetToday() = 0;

    // The first weekday of a week (0 Sunday to 6 Saturday; -1: a week is
    // exactly seven days), for the NextWeek and PrevWeek modifiers.
    virtual int GetWeekStart() { return 0; }
    // Whether days in the system's "Holidays" map are coloured as holidays.
    virtual bool IsHolidayColouringOn() { return true; }
    // Whether a collection element passes the filter of a "for each" loop.
    virtual bool AcceptElement(HObject* element, const char* filter);
    // Writes an embedded value; the default writes it in the process's embed
    // mode (HTML, CSV, file or JSON; SetEmbedModes in HtmlOutput.h).
    virtual void WriteEscaped(const char* text, int length);
    // Whether the client is Internet Explorer ("view" then enlarges text).
    virtual bool IsInternetExplorer() { return false; }
    // The page-end hooks (footer and mobile link) that go before "</body".
    virtual void WritePageEnd() {}
    // Whether the response got the default HTML Content-Type header, which
    // makes the page-end hooks run at the end of a page without "</body".
    virtual bool HasDefaultHtmlHeader() { return false; }
    // Flushes the page and writes one unconverted line feed (the line break
    // inside a CSV value); false when the response declines it.
    virtual bool PutRawLineBreak() { return false; }
    // The program's file name, then its other names (null-terminated): links
    // in plain text to another name are rewritten to the file name. Null: none.
    virtual const char* const* GetProgramNames() { return nullptr; }
    // The link for a mail address in plain text (to the mail composer) when
    // mail is in use; false to link it as "mailto:".
    virtual bool MakeMailLink(const char* /*address*/, HBasicString<>& /*link*/) { return false; }
    // Whether the browser is of the Netscape family from version 3 (which
    // shows tabs and blank runs itself).
    virtual bool IsNS3() { return false; }
    // Records the template line of a syntax error for the error page.
    virtual void SetErrorLine(int /*line*/) {}
    // The resource text of a dotted key; empty when there is none.
    virtual HBasicString<> GetResourceText(const char* /*key*/) { return HBasicString<>(); }
    // The request's JSON body; null when the request has none.
    virtual const picojson::value* GetJsonRequestBody() { return nullptr; }
    // Ends the current login, then logs the account in with the password
    // and opens an API session (setCookie: send its cookie); the session
    // id, or false when any step fails.
    virtual bool LoginApiSession(const char* /*account*/, const char* /*password*/, bool /*setCookie*/,
                                 HBasicString<>& /*sessionId*/)
    {
        return false;
    }
    // Ends the current login.
    virtual void Logout() {}
    // The longest download file name, in UTF-16 units, this client keeps.
    virtual int GetDownloadNameLimit(const char* /*name*/) { return 200; }
};

// The installed host; HServerException 501 when none is installed.
HScriptHost& GetScriptHost();
// Installed by the shell for the request (null removes it); not owned.
void SetScriptHost(HScriptHost* host);
