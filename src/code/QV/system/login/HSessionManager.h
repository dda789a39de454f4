// HSessionManager: finds, creates and expires the sessions of one session
// folder. A session lives for the expiry time after its file was last saved;
// the request time is taken once, so every test of one process agrees. Two
// processes of one session meet at the store file, which opens exclusively:
// the later one retries for about ten seconds before giving up with 102.
#pragma once

#include <cstdint>
#include <memory>

#include "QV/system/login/HSession.h"
#include "TXTools/strings/HBasicString.h"

// A new session id: 48 lower-case hexadecimal digits from the system's
// random source. False when the kernel gives no random bytes.
bool MakeSessionID(HBasicString<>& id);
// folder + "/" + id; false for an id that could name anything but a file
// directly inside the folder (empty, ".", "..", a separator, a control
// character).
bool GetSessionPath(const char* folder, const char* id, HBasicString<>& path);
// The file of stored object n of a session: folder/id + "files/" + n.
bool GetSessionFilePath(const char* folder, const char* id, int32_t number, HBasicString<>& path);
// Deletes the session file; only when that worked, its files folder too.
void RemoveSessionFiles(const char* path);

class HSessionManager {
public:
    static constexpr int32_t kDefaultExpiry = 86400;
    static constexpr int kOpenAttempts = 100;
    static constexpr int kOpenPauseMilliseconds = 100;

    // An expiry below 1 gives the default.
    HSessionManager(const char* folder, int32_t requestTime, int32_t expiry);

    // The process's manager for the system object's session folder, made on
    // first use with the current time and qv.ini's SessionExpires.
    static HSessionManager& GetSessionManager();

    // A new session under a fresh id; null when none could be made.
    std::unique_ptr<HSession> CreateSession();
    // The unexpired session of that id; null for a missing, expired (which
    // is removed) or unreadable one. A file that another process holds for
    // every attempt sets "ODBName" to "session" and throws HServerException
    // 102.
    std::unique_ptr<HSession> OpenSession(const char* id);
    // The session's store, saved and closed, moved with its files folder
    // to a fresh id and opened there; null (the session removed) when that
    // fails. The old id names nothing afterwards.
    std::unique_ptr<HSession> MoveSession(HSession& session);
    // The valid session of that id, else a new one under exactly that id.
    std::unique_ptr<HSession> OpenOrCreateSession(const char* id);
    // The file exists and has not expired; an expired or missing one is
    // removed.
    bool IsValidSession(const char* id);
    bool IsExpired(const char* path) const;
    // Removes every expired session of the folder, with its files folder.
    void SweepSessions();
    // RemoveSessionFiles of the id's session file (nothing for a refused id).
    void RemoveSession(const char* id);

    const HBasicString<>& GetFolder() const { return m_folder; }
    int32_t GetExpiry() const { return m_expiry; }
    int32_t GetRequestTime() const { return m_requestTime; }

private:
    bool MakeFolder() const;

    HBasicString<> m_folder;
    int32_t m_requestTime;
    int32_t m_expiry;
};
