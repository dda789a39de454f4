// HQVServer: the product's server object. It reads qv.ini and debug.ini from
// the program folder and the user folder, knows the product's pages and
// folders, and on the command line hands the request to the batch jobs.
#pragma once

#include "QV/HGeneralServerLayer.h"
#include "QV/HQVSystem.h"

class HQVServer : public HGeneralServerLayer {
public:
    HQVServer();

    // Settings, then the request run. A program folder without a readable
    // qv.ini cannot serve anything: the request gets an error response and
    // the exit code is 1.
    void RunProduct(int argc, char** argv);

    const char* GetDefaultPage() override;
    // True when the user folder holds "tx5".
    bool CheckUserDirectory() override;
    // X_TARVEX_QUADEN_USER_DIR, when set, names the user folder.
    void SetupUserDirectory() override;
    void Execute() override;
    // After a page of a logged-in user (not for SOAP, the JSON API or the
    // command line, and not when "nopostlogin", "sync" or "notimecard" is a
    // non-zero integer): the last-access time and, on a new card day, the
    // time card's arrival.
    void PostScript() override;
    // On the command line also the exit code: 1 for the codes an operator
    // can retry (2, 102, 103, 10105), 2 for every other.
    void ReportError(int code) override;
    // The system object commits its stores, then runs the file actions.
    void Commit() override { m_system.Commit(); }
    void Close() override { m_system.Close(); }
    const char* GetPageFolder() override { return "tx5/page/"; }
    const char* GetCompiledPageFolder() override { return "tx5/page/binary/"; }

    // The other names the program is installed under.
    const HStringList& GetOtherProgramNames() const { return m_otherProgramNames; }

private:
    void LoadSettings();
    void ApplyLocale();

    // Made with the server, before any settings file is read, since
    // debug.ini's [System] section is handed to it.
    HQVSystem m_system;
    HStringList m_otherProgramNames;
    HBasicString<> m_startName;
};
