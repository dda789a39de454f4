// HDBLibraryLogStream: a range of days of a database's operation log sent
// to a descriptor (the response) as stored, Shift_JIS with CR LF, the
// days' files back to back and days without a file skipped. The caller
// writes out and stops buffering its page output first, so that the file
// bytes follow what was already sent.
#pragma once

#include <unistd.h>

#include <cstdint>

#include "TXTools/values/HDate.h"

class HDBLibraryLogStream {
public:
    explicit HDBLibraryLogStream(uint32_t did, int output = STDOUT_FILENO) : m_did(did), m_output(output) {}

    // HServerException 10401 for a date that does not exist or a from date
    // after the to date; nothing is written then.
    void Output(const HDate& from, const HDate& to);
    uint32_t GetApp() const { return m_did; }
    int GetOutputHandle() const { return m_output; }
    // Read-only, shared with every writer; -1 when it does not open.
    static int Open(const char* path);
    static void Close(int fd);

private:
    uint32_t m_did;
    int m_output;
};
