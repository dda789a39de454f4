// Mbox files uploaded by users and the entries written for download. Any
// bytes: the messages read are exactly the file's messages behind the first
// separator line, each without the separator lines, without the blank line
// that ends it and with one ">" taken off its quoted "From " lines. A stored
// mail written as an entry (any From text, any body) reads back as that
// mail (its last line ended), and again after a second round.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/mailformat/HMbox.h"

namespace {

bool IsSeparator(std::string_view line)
{
    return line.substr(0, 5) == "From ";
}

bool IsBlank(std::string_view line)
{
    return line == "\n" || line == "\r\n";
}

// The messages a reader should see, found line by line.
std::vector<std::string> MessagesOf(std::string_view file)
{
    std::vector<std::string> messages;
    std::vector<std::string_view> lines;
    bool inMessage = false;
    auto finish = [&](bool atEnd) {
        if (!lines.empty() && IsBlank(lines.back()))
            lines.pop_back();
        std::string message;
        for (std::string_view line : lines) {
            const size_t text = line.find_first_not_of('>');
            const bool quoted = text != 0 && text != std::string_view::npos && IsSeparator(line.substr(text));
            message += quoted ? line.substr(1) : line;
        }
        if (!atEnd || !message.empty())
            messages.push_back(message);
        lines.clear();
    };
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find('\n', at);
        const size_t next = end == std::string_view::npos ? file.size() : end + 1;
        const std::string_view line = file.substr(at, next - at);
        if (IsSeparator(line)) {
            if (inMessage)
                finish(false);
            inMessage = true;
        } else if (inMessage) {
            lines.push_back(line);
        }
        at = next;
    }
    if (inMessage)
        finish(true);
    return messages;
}

std::vector<std::string> ReadMessages(const char* bytes, size_t length)
{
    std::vector<std::string> read;
    ForEachMboxMessage(bytes, length, [&read](const MboxBytes& message) {
        read.emplace_back(message.GetText(), static_cast<size_t>(message.GetLength()));
    });
    return read;
}

void CheckReading(std::string_view file)
{
    FUZZ_CHECK(ReadMessages(file.data(), file.size()) == MessagesOf(file));
}

// The mail written as an entry and read back: its messages.
std::vector<std::string> RoundTrip(const std::string& from, const std::string& body)
{
    const std::string path = ScratchFolder() + "/mail.eml";
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    char* written = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&written, &length);
    FUZZ_CHECK(out != nullptr);
    WriteMboxEntryTo(out, path.c_str(), from.c_str(), 1700000000);
    std::fclose(out);
    std::vector<std::string> read = ReadMessages(written, length);
    std::free(written);
    return read;
}

void CheckEntryReadsBack(const std::string& from, const std::string& body)
{
    // The writer ends the last line; an empty mail leaves an empty entry.
    const std::string ended = body.empty() || body.back() == '\n' ? body : body + "\r\n";
    const std::vector<std::string> once = RoundTrip(from, body);
    if (ended.empty()) {
        FUZZ_CHECK(once.empty());
        return;
    }
    FUZZ_CHECK(once.size() == 1 && once[0] == ended);
    const std::vector<std::string> twice = RoundTrip(from, once[0]);
    FUZZ_CHECK(twice.size() == 1 && twice[0] == ended);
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
