// Benchmarks of reading a 1 MiB file the three ways the foundation offers:
// text lines through HStdioFile, code points through HUcnvFileReader, and
// bytes through HFileIterator (forwards and backwards).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "TXTools/files/HFile.h"
#include "TXTools/files/HFileIterator.h"
#include "TXTools/files/HStdioFile.h"
#include "TXTools/charset/HUcnvFileReader.h"

namespace {

// A 1 MiB file of CR LF lines mixing ASCII and Japanese, removed at exit.
class SampleFile {
public:
    SampleFile()
    {
        // mkstemp writes the final name over the X's, so this has to be a writable array; the path
        // is copied from it afterwards.
        char name[] = "/tmp/qvbench.XXXXXX";
        const int fd = mkstemp(name);
        const std::string line = "2024/04/01 12:00:00 user=\xE5\xB1\xB1\xE7\x94\xB0 action=\xE6\x9B\xB4\xE6\x96\xB0 ok\r\n";
        std::string text;
        // Whole lines are added until 1 MiB is reached. A line is 50 bytes, so 20,972 of them make
        // 1,048,600 bytes, 24 more than the 1,048,576 the rates are worked out from.
        while (text.size() < (1 << 20))
            text += line;
        (void)!write(fd, text.data(), text.size());
        close(fd);
        m_path = name;
    }
    ~SampleFile() { unlink(m_path.c_str()); }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// The file is made on the first call and shared by all the benchmarks. It lives until exit, so the
// returned pointer stays good for the whole run.
const char* SamplePath()
{
    static const SampleFile file;
    return file.Path();
}

void BM_StdioReadString(benchmark::State& state)
{
    for (auto _ : state) {
        HStdioFile file;
        file.Open(SamplePath(), 0x4001);
        // Reused for each line of the pass; the loop ends when ReadString returns false.
        HBasicString<> line;
        int64_t lines = 0;
        while (file.ReadString(line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_StdioReadString);

void BM_UcnvGetChar(benchmark::State& state)
{
    for (auto _ : state) {
        HFile file;
        file.Open(SamplePath(), 0x8001);
        // Declared after the file it reads through, so it is destroyed first.
        HUcnvFileReader reader;
        reader.Open(&file, "UTF-8");
        int64_t sum = 0;
        // The value is held as a signed 32-bit number, which keeps the end mark -1 apart from
        // every code point.
        for (int32_t c; (c = reader.GetChar()) != -1;)
            sum += c;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_UcnvGetChar);

// Argument 0 walks from the start with Next, 1 from the end with Previous.
void BM_FileIteratorWalk(benchmark::State& state)
{
    const bool backwards = state.range(0) != 0;
    for (auto _ : state) {
        HFile file;
        file.Open(SamplePath(), 0x8001);
        // The file is moved to its end before the iterator is attached, so that the backward walk
        // has the whole file ahead of it.
        if (backwards)
            file.SeekToEnd();
        HFileIterator it;
        it.Attach(&file);
        int64_t sum = 0;
        if (backwards) {
            while (!it.IsAtStart())
                sum += it.Previous();
        } else {
            while (!it.IsAtEnd())
                sum += it.Next();
        }
        // Using the sum keeps the compiler from dropping the reads as work without a result.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_FileIteratorWalk)->Arg(0)->Arg(1);

}  // namespace
