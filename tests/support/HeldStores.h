// Test helper: SQLite stores held open by a child process, the way another
// request holds them, so that a test can meet a held store and see what
// the holder commits when it lets go.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "objects/store/HSQLiteDatabase.h"

class HeldStores {
public:
    // What the holder does with each store once it has it, before it
    // reports (a writer's changes are committed when it lets go).
    using Change = std::function<void(HSQLiteDatabase& store)>;

    // Starts the holder, which opens (or makes) every store in the mode,
    // retrying a held store for up to 10 s, and returns once it has
    // reported.
    explicit HeldStores(const std::vector<std::string>& paths, int mode = 3, bool create = false,
                        const Change& change = nullptr);
    // Lets go (Release) when not done yet.
    ~HeldStores();
    HeldStores(const HeldStores&) = delete;
    HeldStores& operator=(const HeldStores&) = delete;

    // Every store was opened (or made) and is held.
    bool Holding() const { return m_holding; }
    // Lets the holder close its stores now; its exit status, 0 when every
    // store opened and closed cleanly.
    int Release();
    // Lets the holder close its stores at the test process's next sleep:
    // call it right before an open that retries while the stores are held,
    // so that they come free while it waits. Then Release for the status.
    void ReleaseWhenWaitedFor();

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};
