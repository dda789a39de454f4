// HTempFile: a new, uniquely named file in a given directory, for uploads and
// other scratch files. The name begins with the process id and a random
// number; the file is created exclusively, so processes never share one. It
// stays on disk after Close unless it was opened with DeleteOnClose.
#pragma once

#include "TXTools/files/HFile.h"

class HTempFile : public HFile {
public:
    // Creates the file in directory, read and write, binary, sharing
    // everything; of flags only DeleteOnClose changes the open, the file
    // records them all. 1 on success; 0 with the cause in error otherwise
    // (none when already open, badPath for an empty directory).
    int Open(const char* directory, uint32_t flags, HFileException* error = nullptr) override;
};
