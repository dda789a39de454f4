// HTemporaryFile: a new file of the installation's temporary folder, made
// exclusively under a random name and removed with the object. A download
// that is built whole before its first header goes out (an archive, a copy
// of a store) lies here, so that a failure while building it reaches the
// page as an error, never as an answer cut short.
#pragma once

#include <cstdio>
#include <string>

class HTemporaryFile {
public:
    // The file "<temporary folder>/<prefix>XXXXXX", open for writing (the
    // folder made when missing); HServerException 101 when it cannot be
    // made.
    explicit HTemporaryFile(const char* prefix);
    ~HTemporaryFile();
    HTemporaryFile(const HTemporaryFile&) = delete;
    HTemporaryFile& operator=(const HTemporaryFile&) = delete;

    // Null once finished.
    std::FILE* Stream() { return m_stream; }
    // Closes the stream; HServerException 101 when the last bytes cannot
    // be written.
    void Finish();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_stream = nullptr;
};
