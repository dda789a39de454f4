// Error output of the server: one line with the code on the command line; in
// a CGI request the error header, the default header block and the error
// page template (or a minimal page when there is none).
#include <cstdio>
#include <cstring>

#include "QV/server/HPageScript.h"
#include "QV/server/HServer.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"

void HServer::ReportError(int code)
{
    if (m_commandLine) {
        std::printf("Error : %d\n", code);
        return;
    }
    m_errorCode = code;
    WriteErrorPage();
}

void HServer::WriteErrorPage()
{
    WriteError(m_errorCode >= 10000 ? "ErrorWarning" : "Error");
}

void HServer::WriteError(const char* pageName)
{
    if (m_commandLine)
        return;
    LogError(pageName);
    WriteErrorHeader();
    WriteContentType();
    // Only text that reached the client can have left a tag open; held
    // page text was dropped with the failure.
    HPageScript* script = GetPageScript();
    if (!m_pageOutputHeld && script && script->IsBodyStarted())
        WriteLine("><hr>\n");
    try {
        if (RunPage(pageName)) {
            AfterErrorPage(pageName);
            return;
        }
        WriteLine("<html><body>\n");
        WriteLine(pageName);
        WriteLine("</body></html>\n");
    } catch (...) {
        // The error page itself failed: what it wrote stays, nothing more.
    }
}

void HServer::WriteErrorHeader()
{
    if (m_headerWritten || m_errorHeaderWritten)
        return;
    m_errorHeaderWritten = true;
    // A request the server refused to read is the client's fault: say so
    // in the status too, so that clients and proxies do not retry it.
    if (m_errorCode == kBadRequestCode)
        WriteHeadLine("Status: 400 Bad Request\n");
    HBasicString<> line;
    line.Format("X-Tarvex-Error: %d\r\n", m_errorCode);
    WriteHeadLine(line.GetText());
}

void HServer::WriteFatalError(int code, const char* status, const char* text)
{
    m_errorCode = code;
    if (m_commandLine) {
        std::printf("Error : %d\n", code);
        return;
    }
    if (m_headerWritten)
        return;
    HBasicString<> head;
    head.Format("Status: %s\nX-Tarvex-Error: %d\r\n", status, code);
    WriteHeadLine(head.GetText());
    WriteContentType();
    WriteLine("<html><body>\n");
    WriteLine(text);
    WriteLine("</body></html>\n");
}

void HServer::WriteLine(const char* text)
{
    GetPageOutput().Write(text, static_cast<int>(std::strlen(text)));
}

void HServer::WriteHeadLine(const char* text)
{
    GetPageOutput().WriteHead(text, static_cast<int>(std::strlen(text)));
}

void HServer::WriteUserSyncError(int code)
{
    m_errorCode = code;
    WriteErrorHeader();
    WriteContentType("application/xml");
    WriteError("DBWistarUserSyncError");
}

void HServer::CheckUserSyncRequest(const char* auth)
{
    if (!auth || !IsUserSyncRequest() || !IsUserSyncCredential(auth))
        HTHROW(HServerException, 10112);
}
