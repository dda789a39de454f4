// HUploadedFile: one file of the request's upload as the code below the
// server sees it. The server's upload items implement it; an upload is kept
// by queueing its save on the request's file actions, which move the
// temporary file only once every store has committed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HUploadedFile {
public:
    // The name of the form field the file came in.
    virtual const char* GetPartName() const = 0;
    // The client's file name without folders; "" when it sent none.
    virtual const char* GetFileName() const = 0;
    // The bytes received; -1 when they could not be counted.
    virtual int32_t GetSize() const = 0;
    // Up to count bytes from the start of the file: fewer when it is
    // shorter, none when it cannot be read or has been moved away.
    virtual std::string ReadFirstBytes(size_t count) const = 0;
    // The temporary file that holds the data; "" once it has been moved.
    virtual const char* GetTemporaryPath() const = 0;
    // Moves the temporary file to target, replacing it; 1 when done, and the
    // upload holds no file after that. Only the file-action runner calls it.
    virtual int MoveTo(const char* target) = 0;

protected:
    ~HUploadedFile() = default;
};
