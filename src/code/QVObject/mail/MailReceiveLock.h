// The per-user receive lock: receiving, the new-mail check, deleting on the
// server and the mbox import of one user exclude each other through the file
// "receive" in the user's folder, opened exclusively. The operating system
// drops the open with the process, so a crashed request leaves no stale lock.
#pragma once

#include <cstdint>

// The lock, held while the object lives.
class HReceiveLock {
public:
    explicit HReceiveLock(int fd) : m_fd(fd) {}
    ~HReceiveLock();
    HReceiveLock(HReceiveLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    HReceiveLock(const HReceiveLock&) = delete;
    HReceiveLock& operator=(const HReceiveLock&) = delete;
    HReceiveLock& operator=(HReceiveLock&&) = delete;

private:
    int m_fd;
};

// What a request does with its stores around a long wait (the lock, an
// export): give them up so that other requests of the user go on, and take
// them back as userID. Unbound, the stores stay as they are.
struct HMailStoreHooks {
    // Closes the main store, forgets the login user, commits and closes the
    // other stores.
    void (*releaseStores)() = nullptr;
    // Closes the main store alone and forgets the login user, so that a
    // long send holds nothing of it; the personal stores stay open.
    void (*releaseMainStore)() = nullptr;
    // Reopens the main store with userID as login user, and his personal
    // store.
    void (*reopenStores)(uint32_t userID) = nullptr;
    // Closes every store without committing and forgets the login user,
    // so that a failed run for one user leaves nothing behind.
    void (*dropStores)() = nullptr;
    // HServerException 103 when the data folder has less free space than
    // the system's minimum (unbound: no check).
    void (*checkDiskSpace)() = nullptr;
};
HMailStoreHooks& GetMailStoreHooks();

// Opens <file folder>/<area>/<userID>/receive exclusively for writing (made
// when missing, folders too; HServerException 101 when the path cannot be
// made). With waitSeconds above 0 the stores are given up meanwhile and
// the open is retried every 10 ms for that long, stopping early on any other
// failure than the file being held. HMailException 11301 when it is held.
HReceiveLock OpenReceiveLock(const char* area, uint32_t userID, int32_t waitSeconds);
