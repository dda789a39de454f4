// Mbox files uploaded by users and the entries written for download. Any
// bytes: the messages read are exactly the file's lines behind the first
// separator line without the separator lines, in order. A stored mail
// written as an entry (any From text, any body) reads back as one message:
// its lines with "From " escaped, and the closing line end.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QVObject/mailformat/HMbox.h"

namespace {

bool IsSeparator(std::string_view line)
{
    return line.substr(0, 5) == "From ";
}

// The message bytes a reader should see, found line by line.
std::string MessageBytesOf(std::string_view file)
{
    std::string bytes;
    bool inMessage = false;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find('\n', at);
        const size_t next = end == std::string_view::npos ? file.size() : end + 1;
        const std::string_view line = file.substr(at, next - at);
        if (IsSeparator(line))
            inMessage = true;
        else if (inMessage)
            bytes += line;
        at = next;
    }
    return bytes;
}

void CheckReading(std::string_view file)
{
    std::string read;
    ForEachMboxMessage(file.data(), file.size(), [&read](const MboxBytes& message) {
        read.append(message.GetText(), static_cast<size_t>(message.GetLength()));
    });
    FUZZ_CHECK(read == MessageBytesOf(file));
}

std::string EscapedLines(std::string_view body)
{
    std::string out;
    for (size_t at = 0; at < body.size();) {
        const size_t end = body.find('\n', at);
        const size_t next = end == std::string_view::npos ? body.size() : end + 1;
        const std::string_view line = body.substr(at, next - at);
        const size_t text = line.find_first_not_of('>');
        if (text != std::string_view::npos && IsSeparator(line.substr(text)))
            out += '>';
        out += line;
        at = next;
    }
    return out;
}

void CheckEntryReadsBack(const std::string& from, const std::string& body)
{
    const std::string path = ScratchFolder() + "/mail.eml";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    char* written = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&written, &length);
    FUZZ_CHECK(out != nullptr);
    WriteMboxEntryTo(out, path.c_str(), from.c_str(), 1700000000);
    std::fclose(out);
    int messages = 0;
    std::string read;
    ForEachMboxMessage(written, length, [&](const MboxBytes& message) {
        ++messages;
        read.assign(message.GetText(), static_cast<size_t>(message.GetLength()));
    });
    std::free(written);
    FUZZ_CHECK(messages == 1);
    FUZZ_CHECK(read == EscapedLines(body) + "\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckReading(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzInput input(data, size);
    const std::string from = input.TakePart();
    CheckEntryReadsBack(from, input.TakeRest());
    return 0;
}
