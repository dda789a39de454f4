// Mbox files: the reader HMbox that a page script iterates message by
// message (HMboxMessage), and the writer of one mbox entry to the response.
// Both see a message only as lines of bytes; neither parses headers. The
// quoting is that of mboxrd, which can be undone: on writing, "From " lines
// (after any ">") get one more ">", on reading such lines lose one, and the
// blank line the writer puts behind each message is not read as part of it.
#pragma once

#include <cstdio>
#include <ctime>
#include <functional>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/HStdioFile.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

using MboxBytes = HBasicString<0, char>;

class HMboxMessage : public HObject {
public:
    void* GetInterface(int kind) override;
    // A new zero-terminated copy of the text (new[]; the caller deletes it).
    char* CopyText() const;

    MboxBytes text;  // the message's bytes with their line ends
};

class HMbox : public HObject, public HCollection, public HIterator {
public:
    explicit HMbox(const char* path);
    ~HMbox() override;

    void* GetInterface(int kind) override;
    // Opens the file again for reading (a failure leaves the iteration
    // empty). An HMbox is read once: the state is not reset.
    HIterator* GetIterator() override { return Begin(); }
    HIterator* Begin();
    int HasNext() override;
    HObject* GetNext() override { return Next(); }
    HMboxMessage* Next() { return &m_message; }

private:
    HBasicString<> m_path;
    FILE* m_file = nullptr;
    int m_state = 0;  // 0 before the first separator, 1 in a message
    HMboxMessage m_message;
};

// One line of any length with its line end into line; 0 at the end of the
// file (nothing read), else 1.
int ReadTextLine(FILE* file, MboxBytes& line);

// The next message of an mbox stream into message, quoting undone and
// without the blank line before the next separator (or the end); state as
// in HMbox (start with 0). False when no further message text exists.
bool ReadMboxMessage(FILE* file, int& state, MboxBytes& message);

// Calls each for every message of an mbox held in memory (the same reading
// as HMbox, for callers and checks that have the bytes already).
void ForEachMboxMessage(const char* bytes, size_t length, const std::function<void(const MboxBytes&)>& each);

// Writes one mbox entry for a stored mail file: the separator line made from
// the From header's address and the time stamp, the escaped lines, "\r\n".
// Nothing is written when the file cannot be opened.
void WriteMboxEntry(const char* path, const char* from, time_t stamp);
// The same onto any stream.
void WriteMboxEntryTo(FILE* out, const char* path, const char* from, time_t stamp);

// The text between the first "<" and the next ">", else the whole text.
MboxBytes ExtractAngleAddress(const char* from);
// "From " + address + " " + the ctime text of stamp (local time) + "\r\n".
MboxBytes MakeMboxFromLine(const char* from, time_t stamp);
// out = line with one more ">" when it reads "From " after any ">".
void EscapeMboxLine(const MboxBytes& line, MboxBytes& out);
