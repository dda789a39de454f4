// The page output collected in memory while the object lives, for tests of
// what the program writes (header lines, pages) without a web server.
#pragma once

#include <string>

#include "TXTools/process/HPageOutput.h"

class CapturedOutput : public HPageOutput {
public:
    CapturedOutput() { SetPageOutput(this); }
    ~CapturedOutput() override { SetPageOutput(nullptr); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    void Write(const char* text, int length) override { m_text.append(text, static_cast<size_t>(length)); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
