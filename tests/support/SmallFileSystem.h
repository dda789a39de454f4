// A full disk for the tests of jobs that write: a tmpfs of a given size
// mounted on a folder when this process may mount one; where it may not (a
// container without the right, or QV_TEST_FORBID_MOUNT set to see that path
// here), the job is run under a file size limit instead (FileSizeLimit.h),
// so that its writes fail as on a full disk and its handling still shows.
#pragma once

#include <functional>
#include <string>
#include <sys/resource.h>

class SmallFileSystem {
public:
    SmallFileSystem() = default;
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() { Unmount(); }

    // Mounts a tmpfs with the options ("size=100k,mode=0700") on an existing
    // folder; false when mounting is not permitted (nothing mounted then).
    bool Mount(const std::string& folder, const std::string& options);
    void Unmount();
    bool IsMounted() const { return !m_folder.empty(); }
    // Runs the job: as it is on the mounted file system, or in a child whose
    // files may not grow past limit bytes. The job's exit code; -1 when the
    // child could not run.
    int Run(rlim_t limit, const std::function<int()>& job) const;
    // Which of the two ran, for the test's log.
    const char* Kind() const { return IsMounted() ? "tmpfs" : "file size limit"; }

private:
    std::string m_folder;
};
