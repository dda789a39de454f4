// The default page output (standard output) and the installed one.
#include "TXTools/process/HPageOutput.h"

#include <cstdio>

namespace {

class HStandardOutput : public HPageOutput {
public:
    void Write(const char* text, int length) override { std::fwrite(text, 1, static_cast<size_t>(length), stdout); }
    void BeginBinaryOutput() override { std::fflush(stdout); }
};

HStandardOutput g_standardOutput;
HPageOutput* g_pageOutput = &g_standardOutput;

} // namespace

void HPageOutput::Flush()
{
    std::fflush(stdout);
}

HPageOutput& GetPageOutput()
{
    return *g_pageOutput;
}

void SetPageOutput(HPageOutput* output)
{
    g_pageOutput = output != nullptr ? output : &g_standardOutput;
}
