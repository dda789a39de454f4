// The administrator password's batch jobs (see AdminHooks.h).
#include "QV/program/AdminHooks.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "QV/server/BatchDispatch.h"
#include "QV/server/HServer.h"
#include "QVObject/admin/AdminPassword.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "TXTools/process/HException.h"

namespace {

// One line of standard input without its line end; a terminal does not
// show what is typed.
std::string ReadPasswordLine()
{
    // Kept unchanged for the restore after reading; only the copy named quiet loses ECHO.
    termios saved{};
    // With piped or redirected input, or when the settings cannot be read, terminal stays false:
    // no prompt is written and no settings are changed.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards what was typed before the echo went off, so earlier keystrokes
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("New administrator password: ", stderr);
        std::fflush(stderr);
    }
    std::string line;
    // c is an int so that EOF stays distinct from each byte value. End of input finishes the line
    // just as a newline does.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += static_cast<char>(c);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the line break is written here.
        std::fputs("\n", stderr);
    }
    // Input with CR LF line ends would otherwise leave a carriage return at the end of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool RunFirstAdminPassword(HServer&, HCGIArgs&, const char*)
{
    HBasicString<> password;
    // Prints only when the call reports success; the job itself returns true in both cases.
    if (SetFirstAdminPassword(password, static_cast<int32_t>(std::time(nullptr))))
        std::printf("Administrator password: %s\n", password.GetText());
    return true;
}

bool RunAdminPassword(HServer& server, HCGIArgs&, const char*)
{
    const std::string password = ReadPasswordLine();
    if (!SetAdminPassword(password.c_str(), static_cast<int32_t>(std::time(nullptr)))) {
        std::fputs("No password given: the administrator password is unchanged.\n", stderr);
        // Gives a calling script a failure to test for.
        server.SetExitCode(1);
        return false;
    }
    return true;
}

// Looked up anew on each use, so the hooks below keep no pointer to a system object.
HQVDataSystemLayer& DataSystem()
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, 501);
    return *system;
}

// The administration's imports and conversions act for other users through
// the request's own system object.
void BindUserSwitchHooks()
{
    HUserSwitchHooks hooks;
    hooks.setCurrentUser = [](HObject* user) { DataSystem().SetActingUser(user); };
    hooks.commitPersonalStore = [] { DataSystem().ClosePersonalStore(); };
    hooks.switchPersonalStore = [](uint32_t userId) { return DataSystem().SwitchPersonalStore(userId); };
    hooks.runFileActions = [] { DataSystem().GetFileActions().RunFileActions(); };
    hooks.commitAndReopenStores = [](uint32_t userId) {
        // The stores are released before they are reopened for the other user; the two calls must
        // stay in this order.
        DataSystem().ReleaseStores();
        DataSystem().ReopenStoresAs(userId);
    };
    hooks.setStoreMode = [](const char* name, int mode) { return DataSystem().SetStoreMode(name, mode) != 0; };
    SetUserSwitchHooks(hooks);
}

} // namespace

void InstallAdminHooks()
{
    BindUserSwitchHooks();
    RegisterBatchJob("FirstAdminPassword", &RunFirstAdminPassword);
    RegisterBatchJob("AdminPassword", &RunAdminPassword);
}
