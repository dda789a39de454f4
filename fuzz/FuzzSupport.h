// Shared by the fuzz targets: a check that aborts (so libFuzzer keeps the
// input) with a message, a private scratch folder per process, whole-file
// reads and writes, stored records read and read back, and a UTF-8 validity
// check done by ICU rather than by the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HDatabase;
class HPersist;
class HProperties;

#define FUZZ_CHECK(condition)                                                    \
    do {                                                                         \
        if (!(condition))                                                        \
            FuzzFailure(__FILE__, __LINE__, #condition);                         \
    } while (0)

[[noreturn]] void FuzzFailure(const char* file, int line, const char* condition);

// A folder of its own for this process, made on first use and removed at exit.
const std::string& ScratchFolder();
// Removes everything inside the folder (the folder itself stays).
void EmptyFolder(const std::string& folder);
void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);
std::string ReadWholeFile(const std::string& path);
// The payload the stored object writes as its record.
std::string WriteRecord(HPersist& object);
// A new object of the registered class read from the record, never past
// its end; null when the object model refuses the record with its
// exception.
std::unique_ptr<HPersist> ReadRegisteredRecord(const char* className, HDatabase* store, const std::string& record);
// What an object wrote reads back whole into a new object of the class,
// which writes the same bytes again.
void CheckRecordReadsBack(const char* className, HDatabase* store, const std::string& written);

bool IsValidUTF8(const char* text, int length);
inline bool IsValidUTF8(const HBasicString<>& text)
{
    return IsValidUTF8(text.GetText(), text.GetLength());
}
inline std::string Text(const HBasicString<>& text)
{
    return std::string(text.GetText(), text.GetLength());
}

// Request text ("name=value" pairs joined by '&') as request arguments; a
// pair without "=" has the empty value, one without a name is skipped.
void ReadRequestText(const std::string& text, HProperties& arguments);

// Splits fuzz input into parts at zero bytes (the last part runs to the end).
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The next byte, 0 when none is left.
    uint8_t TakeByte();
    // The bytes up to the next zero byte (which is skipped) or the end.
    std::string TakePart();
    // A length in two bytes (low byte first), then up to that many bytes.
    std::string TakeSized();
    std::string TakeRest();
    size_t Remaining() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};
