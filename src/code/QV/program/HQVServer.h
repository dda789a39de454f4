// HQVServer: the product's server object. It reads qv.ini and debug.ini from
// the program folder and the user folder, knows the product's pages and
// folders, and on the command line hands the request to the batch jobs. On
// the request side it decides which stores a request may write and which
// pages may be asked for; on the error side which error page a request gets
// by its kind (SOAP, JSON, user sync, smartphone, other); and what goes
// before a page's closing body tag.
#pragma once

#include "QV/program/HGeneralServerLayer.h"
#include "QV/program/HQVRequestServices.h"
#include "QV/system/root/HQVSystem.h"

class HQVServer : public HGeneralServerLayer {
public:
    HQVServer();

    // Settings, then the request run. Without qv.ini in the program folder
    // every setting keeps its default; one that is there but cannot be read
    // serves nothing: the request gets an error response and the exit code
    // is 1.
    void RunProduct(int argc, char** argv);

    const char* GetDefaultPage() override;
    // True when the user folder holds "tx5".
    bool CheckUserDirectory() override;
    // X_TARVEX_QUADEN_USER_DIR, when set, names the user folder.
    void SetupUserDirectory() override;
    // After the generic reading: the stores the request opens read-only or
    // for writing ("rw", "rall", "r", SOAP, JSON API, OAuth) and the page
    // flags (no footer, user sync, restore).
    void ReadRequest(int argc, char** argv) override;
    // A query beginning "WSDL" asks for the page "Wsdl".
    void ReadQueryString() override;
    // "Shift_JIS;NCR" for the pages that exchange data in that charset.
    const char* GetPageEncoding(const char* page, bool isPost) override;
    // The maintenance window, except for the pages that manage it.
    void Maintenance() override;
    // The login state, then the user headers (also when the login failed).
    void InitLogin() override;
    // Page-name rules, on the name as the page folder resolves it:
    // HServerException 302 for a page that is only included by others,
    // 10103 for an "AjaxXHR" page without the XMLHttpRequest header. The
    // administration pages get a session.
    void InitInstance() override;
    void Execute() override;
    // After a page of a logged-in user (not for SOAP, the JSON API or the
    // command line, and not when "nopostlogin", "sync" or "notimecard" is a
    // non-zero integer): the last-access time and, on a new card day, the
    // time card's arrival.
    void PostScript() override;
    // On the command line the code alone on standard error and the exit
    // code: 1 for the codes an operator can retry (2, 102, 103, 10105), 2
    // for every other.
    void ReportError(int code) override;
    void WriteErrorPage() override;
    // SOAP requests get their fault page, user-sync requests their XML error.
    void WriteError(const char* pageName) override;
    // A "_System" request that ended in 404 or "QVDisable" still saves its
    // session.
    void AfterErrorPage(const char* pageName) override;
    // The link to the mobile view, for a logged-in smartphone user on the
    // top page.
    void WriteMobileLink() override;
    bool IsUserSyncRequest() const override { return m_userSync != 0; }
    // The system object commits its stores, then runs the file actions.
    void Commit() override { m_system.Commit(); }
    void Close() override { m_system.Close(); }
    const char* GetPageFolder() override { return "tx5/page/"; }
    const char* GetCompiledPageFolder() override { return "tx5/page/binary/"; }

protected:
    bool IsUserSyncCredential(const char* auth) override { return m_system.IsUserSyncCredential(auth); }
    // The SOAP endpoint reads the request and logs its user in.
    virtual void ReadSoapRequest();

private:
    // The user's store, opened for the last-access time when that is safe.
    bool HasPersonalStoreNow();
    void LoadSettings();
    void SetUpResourceFolders();
    void ApplyLocale();
    // "rw": the named stores open for writing.
    void OpenForWriting(const HValue& stores);
    // The error answer of the SOAP and JSON interfaces: page text held and
    // passed through the XML character filter, with its own Content-Type.
    void WriteFilteredError(const char* contentType, const char* pageName);

    // Made with the server, before any settings file is read, since
    // debug.ini's [System] section is handed to it.
    HQVSystem m_system;
    // The foundation's view of this request (log records, archives).
    HQVRequestServices m_requestServices{*this, m_system};
    HBasicString<> m_startName;
    int32_t m_userSync = 0;
};
