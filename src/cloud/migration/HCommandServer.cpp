// The tools' server. The installation folder starts as the program's folder
// (the current folder of the run) and "-i" may replace it; the user
// directory, where data and settings are read, is the server's own choice.
#include "cloud/migration/HCommandServer.h"

#include "QV/program/ProgramEntry.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"

HCommandServer::HCommandServer(CommandFactory factory, bool requireData)
    : m_factory(factory), m_requireData(requireData)
{
}

bool HCommandServer::CheckUserDirectory()
{
    return !m_requireData || HQVServer::CheckUserDirectory();
}

void HCommandServer::SetupUserDirectory()
{
    HBasicString<> folder;
    if (GetEnv("X_TARVEX_QUADEN_USER_DIR", folder) && !folder.IsEmpty()) {
        folder.ReplaceChar('\\', '/');
        if (folder.GetText()[folder.GetLength() - 1] != '/')
            folder += "/";
        SetUserDirectory(folder.GetText());
        return;
    }
    HQVServer::SetupUserDirectory();
}

void HCommandServer::ReadRequest(int argc, char** argv)
{
    HQVServer::ReadRequest(argc, argv);
    if (argc > 0)
        GetFileTitle(argv[0], m_commandName);
}

void HCommandServer::Execute()
{
    std::unique_ptr<migration::HBatchCommandBase> command = m_factory(m_commandName.GetText(), 10);
    command->Run(*this, GetRequestArgs());
}

void HCommandServer::WriteError(const char*)
{
    SetExitCode(1);
}

int RunTool(int argc, char** argv, HCommandServer::CommandFactory factory, bool requireData)
{
    HCommandServer server(factory, requireData);
    if (IsCgiRequest())
        return 0;
    HBasicString<> folder;
    GetAbsoluteDirectory(argc > 0 ? argv[0] : "", folder);
    migration::HBatchCommandBase::SetInstallationFolder(folder.GetText());
    const int status = RunServerProgram(server, argc, argv);
    return status == 0 ? 0 : 1;
}
