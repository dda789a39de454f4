// The fuzz targets' shared helpers (see FuzzSupport.h).
#include "FuzzSupport.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TXTools/process/HException.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"

namespace {

// Fuzz targets take their input apart with FuzzInput, which moves its pointer and remaining size
// together, and pass the pieces to the file, record and request helpers. Records go through an
// in-memory stream: ReadRegisteredRecord accepts a refusal, while CheckRecordReadsBack lets the
// exception out. A broken property ends in FuzzFailure, whose abort skips static destructors, so
// the scratch folder then stays on disk.
struct Scratch {
    std::string path;
    Scratch()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/qv-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~Scratch()
    {
        // With an error_code, file system errors do not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

void FuzzFailure(const char* file, int line, const char* condition)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, condition);
    std::abort();
}

const std::string& ScratchFolder()
{
    static Scratch scratch;
    return scratch.path;
}

void EmptyFolder(const std::string& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // For an empty or unopened file this only sets failbit on content, and the result is an empty
    // string.
    content << in.rdbuf();
    return content.str();
}

std::string WriteRecord(HPersist& object)
{
    HDatabaseBuffer stream;
    object.Write(stream);
    // The length comes from the stream position, so zero bytes inside the record are kept.
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

std::unique_ptr<HPersist> ReadRegisteredRecord(const char* className, HDatabase* store, const std::string& record)
{
    std::unique_ptr<HPersist> object(CreateRegisteredObject(className, store));
    FUZZ_CHECK(object != nullptr);
    HDatabaseBuffer stream;
    stream.AttachMemory(record.data(), static_cast<int32_t>(record.size()));
    try {
        object->Read(stream);
    } catch (const HException&) {
        return nullptr;
    }
    FUZZ_CHECK(stream.GetPosition() <= static_cast<int32_t>(record.size()));
    return object;
}

void CheckRecordReadsBack(const char* className, HDatabase* store, const std::string& written)
{
    std::unique_ptr<HPersist> object(CreateRegisteredObject(className, store));
    FUZZ_CHECK(object != nullptr);
    HDatabaseBuffer stream;
    stream.AttachMemory(written.data(), static_cast<int32_t>(written.size()));
    object->Read(stream);
    // An object must consume all it wrote, whereas ReadRegisteredRecord lets bytes remain unread.
    FUZZ_CHECK(stream.GetPosition() == static_cast<int32_t>(written.size()));
    FUZZ_CHECK(WriteRecord(*object) == written);
}

bool IsValidUTF8(const char* text, int length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT itself moves i past the sequence and makes c negative when it is ill-formed.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

uint8_t FuzzInput::TakeByte()
{
    if (m_size == 0)
        return 0;
    --m_size;
    return *m_data++;
}

std::string FuzzInput::TakePart()
{
    const void* zero = std::memchr(m_data, 0, m_size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - m_data) : m_size;
    std::string part(reinterpret_cast<const char*>(m_data), length);
    // From "ab", a zero byte and "c", the part is "ab" and used is 3, which leaves "c".
    const size_t used = zero ? length + 1 : length;
    m_data += used;
    m_size -= used;
    return part;
}

std::string FuzzInput::TakeSized()
{
    size_t length = TakeByte();
    length |= static_cast<size_t>(TakeByte()) << 8;
    // The bytes 2 and 1 ask for 258; with 10 bytes left, the length becomes 10.
    length = std::min(length, m_size);
    std::string bytes(reinterpret_cast<const char*>(m_data), length);
    m_data += length;
    m_size -= length;
    return bytes;
}

std::string FuzzInput::TakeRest()
{
    std::string rest(reinterpret_cast<const char*>(m_data), m_size);
    m_data += m_size;
    m_size = 0;
    return rest;
}

void ReadRequestText(const std::string& text, HProperties& arguments)
{
    size_t start = 0;
    // When start equals the size, as after a final '&', substr still works and gives an empty
    // pair, which is skipped. The last pair sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        // The name is passed as a C string, so a zero byte would cut it short. Only the first '='
        // splits: "a=b=c" gives a the value "b=c".
        if (!name.empty() && name.find('\0') == std::string::npos)
            arguments.Add(name.c_str())->GetValue().SetString(equals == std::string::npos ? "" : pair.c_str() + equals + 1);
        start = end + 1;
    }
}
