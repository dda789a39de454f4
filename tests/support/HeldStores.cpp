// The holder reads one byte from the release pipe: 'w' makes it wait until
// the test process sleeps before it closes; end of file (the test process
// closed the pipe) makes it close at once.
#include "HeldStores.h"

#include <unistd.h>

#include "ChildProcesses.h"
#include "ProcessState.h"

namespace {

constexpr int kOpenBudgetSeconds = 10;

}  // namespace

HeldStores::HeldStores(const std::vector<std::string>& paths, int mode, bool create, const Change& change)
{
    int report[2];
    int release[2];
    if (pipe(report) != 0 || pipe(release) != 0)
        return;
    // Taken before the fork, because getpid in the holder would give the holder's own number.
    const pid_t test = getpid();
    m_child = StartChildProcess([&] {
        close(report[0]);
        // With this copy open, the holder would never see end of file when the test process closes
        // its end.
        close(release[1]);
        std::vector<HSQLiteDatabase> stores(paths.size());
        bool all = true;
        // Stops at the first store that fails, and the holder then reports '0'.
        for (size_t i = 0; i < paths.size() && all; ++i) {
            all = create ? stores[i].Create(paths[i].c_str(), mode, nullptr)
                         : stores[i].Open(paths[i].c_str(), mode, nullptr, kOpenBudgetSeconds, nullptr);
            if (all && change)
                change(stores[i]);
        }
        const char state = all ? '1' : '0';
        if (write(report[1], &state, 1) != 1)
            return 3;
        char order = 0;
        if (read(release[0], &order, 1) == 1 && order == 'w' && !WaitUntilSleeping(test))
            return 4;
        // Close stands before && all so that every store is closed even after an earlier failure.
        for (HSQLiteDatabase& store : stores)
            all = store.Close(nullptr) && all;
        return all ? 0 : 1;
    });
    close(report[1]);
    close(release[0]);
    m_release = release[1];
    char state = '0';
    // If the holder dies before reporting, the read meets end of file and m_holding stays false.
    m_holding = read(report[0], &state, 1) == 1 && state == '1';
    close(report[0]);
}

HeldStores::~HeldStores()
{
    Release();
}

void HeldStores::ReleaseWhenWaitedFor()
{
    if (m_release >= 0 && write(m_release, "w", 1) == 1) {
        close(m_release);
        m_release = -1;
    }
}

int HeldStores::Release()
{
    if (m_child <= 0)
        return -1;
    // Closing must precede the wait, as the holder blocks until it gets an order or end of file.
    if (m_release >= 0)
        close(m_release);
    m_release = -1;
    const int status = WaitForChildProcess(m_child);
    // A second Release, such as the destructor's, then returns -1 without waiting.
    m_child = 0;
    return status;
}
