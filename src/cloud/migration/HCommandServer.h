// HCommandServer: the server object of the console tools. It runs the
// command line the way qv runs a batch job, but the command is named after
// the program file and made by the tool (there is no "-x"); it does not
// stop for maintenance windows, logs nobody in and applies no page rules.
#pragma once

#include <memory>

#include "QV/program/HQVServer.h"
#include "cloud/migration/HBatchCommandBase.h"

class HCommandServer : public HQVServer {
public:
    using CommandFactory = std::unique_ptr<migration::HBatchCommandBase> (*)(const char* name, int openWaitSeconds);

    // requireData: the run needs the "tx5" folder of the user directory.
    HCommandServer(CommandFactory factory, bool requireData);

    bool CheckUserDirectory() override;
    // X_TARVEX_QUADEN_USER_DIR, when set, with "/" for every "\".
    void SetupUserDirectory() override;
    // The server's reading, then the command name from argv[0].
    void ReadRequest(int argc, char** argv) override;
    void Maintenance() override {}
    void InitLogin() override {}
    void InitInstance() override {}
    void PostScript() override {}
    void Execute() override;
    // On the command line an error page is the failure status.
    void WriteError(const char* pageName) override;

    const HBasicString<>& GetCommandName() const { return m_commandName; }

private:
    CommandFactory m_factory;
    bool m_requireData;
    HBasicString<> m_commandName;
};

// The process of a tool: set-up, the run of its one command, the exit code.
int RunTool(int argc, char** argv, HCommandServer::CommandFactory factory, bool requireData);
