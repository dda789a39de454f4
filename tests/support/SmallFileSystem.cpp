// The mount is undone by the destructor, also when a test fails half-way.
#include "SmallFileSystem.h"

#include <cstdlib>
#include <sys/mount.h>

#include "FileSizeLimit.h"

// The stored folder name doubles as the mounted flag: it is set only after mount succeeds, and
// both the unmounting and the way a job runs depend on it.
bool SmallFileSystem::Mount(const std::string& folder, const std::string& options)
{
    Unmount();
    const char* forbid = std::getenv("QV_TEST_FORBID_MOUNT");
    // A variable set to empty counts as unset.
    if (forbid && *forbid)
        return false;
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return false;
    m_folder = folder;
    return true;
}

void SmallFileSystem::Unmount()
{
    if (m_folder.empty())
        return;
    umount(m_folder.c_str());
    m_folder.clear();
}

int SmallFileSystem::Run(rlim_t limit, const std::function<int()>& job) const
{
    return IsMounted() ? job() : RunWithFileSizeLimit(limit, job);
}
