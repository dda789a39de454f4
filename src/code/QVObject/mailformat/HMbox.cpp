// Mbox reading and writing over C streams, line by line, so that a message
// of any size passes through with memory bounded by that one message.
#include "QVObject/mailformat/HMbox.h"

#include <cstring>

namespace {

constexpr int kPieceSize = 256;  // bytes gathered before they are appended

bool IsSeparatorLine(const MboxBytes& line) { return line.GetLength() >= 5 && memcmp(line.GetText(), "From ", 5) == 0; }

void WriteBytes(FILE* out, const MboxBytes& bytes)
{
    if (!bytes.IsEmpty()) {
        fwrite(bytes.GetText(), 1, static_cast<size_t>(bytes.GetLength()), out);
    }
}

}  // namespace

// A message is no collection: handing itself out as one would let a caller
// use it through the wrong type.
void* HMboxMessage::GetInterface(int) { return nullptr; }

char* HMboxMessage::CopyText() const
{
    size_t n = static_cast<size_t>(text.GetLength());
    char* copy = new char[n + 1];
    memcpy(copy, text.GetText(), n);
    copy[n] = '\0';
    return copy;
}

int ReadTextLine(FILE* file, MboxBytes& line)
{
    // Byte by byte rather than with fgets, so that a zero byte inside a line
    // (binary mail text) does not cut off the bytes behind it.
    line.Empty();
    char piece[kPieceSize];
    int n = 0;
    int c = 0;
    bool any = false;
    while (c != '\n' && (c = getc_unlocked(file)) != EOF) {
        any = true;
        piece[n++] = static_cast<char>(c);
        if (n == kPieceSize || c == '\n') {
            line.Append(piece, n);
            n = 0;
        }
    }
    if (n > 0) {
        line.Append(piece, n);
    }
    return any ? 1 : 0;
}

bool IsBlankLine(const MboxBytes& line)
{
    return strcmp(line.GetText(), "\n") == 0 || strcmp(line.GetText(), "\r\n") == 0;
}

// The line as it was before EscapeMboxLine: one ">" less when it reads
// "From " after one or more ">".
void UnescapeMboxLine(MboxBytes& line)
{
    const char* p = line.GetText();
    const char* end = p + line.GetLength();
    while (p < end && *p == '>') {
        ++p;
    }
    if (p > line.GetText() && end - p >= 5 && memcmp(p, "From ", 5) == 0) {
        line = MboxBytes(line.GetText() + 1, line.GetLength() - 1);
    }
}

bool ReadMboxMessage(FILE* file, int& state, MboxBytes& message)
{
    message.Empty();
    if (file == nullptr) {
        return false;
    }
    // The blank line in front of a separator (or at the end) belongs to the
    // mbox, not to the message: it is held back until a further line shows
    // that the message goes on.
    MboxBytes line;
    MboxBytes heldBlank;
    while (ReadTextLine(file, line) != 0) {
        if (IsSeparatorLine(line)) {
            if (state == 1) {
                return true;  // the separator opens the next message
            }
            state = 1;
            continue;
        }
        if (state != 1) {
            continue;
        }
        message.Append(heldBlank);
        heldBlank.Empty();
        if (IsBlankLine(line)) {
            heldBlank = line;
            continue;
        }
        UnescapeMboxLine(line);
        message.Append(line);
    }
    return !message.IsEmpty();
}

void ForEachMboxMessage(const char* bytes, size_t length, const std::function<void(const MboxBytes&)>& each)
{
    if (bytes == nullptr || length == 0) {
        return;
    }
    FILE* file = fmemopen(const_cast<char*>(bytes), length, "rb");
    if (file == nullptr) {
        return;
    }
    int state = 0;
    MboxBytes message;
    while (ReadMboxMessage(file, state, message)) {
        each(message);
    }
    fclose(file);
}

HMbox::HMbox(const char* path) : m_path(path) {}

HMbox::~HMbox()
{
    if (m_file != nullptr) {
        fclose(m_file);
    }
}

void* HMbox::GetInterface(int kind) { return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr; }

HIterator* HMbox::Begin()
{
    if (m_file != nullptr) {
        fclose(m_file);
    }
    m_file = fopen(m_path.GetText(), "rb");
    return this;
}

int HMbox::HasNext() { return ReadMboxMessage(m_file, m_state, m_message.text) ? 1 : 0; }

MboxBytes ExtractAngleAddress(const char* from)
{
    if (from == nullptr) {
        return MboxBytes();
    }
    const char* open = strchr(from, '<');
    const char* close = open != nullptr ? strchr(open + 1, '>') : nullptr;
    if (close == nullptr) {
        return MboxBytes(from);
    }
    return MboxBytes(open + 1, static_cast<int>(close - open - 1));
}

MboxBytes MakeMboxFromLine(const char* from, time_t stamp)
{
    char date[64] = {};
    ctime_r(&stamp, date);
    size_t n = strlen(date);
    if (n > 0 && date[n - 1] == '\n') {
        date[n - 1] = '\0';
    }
    // A folded or hostile From text must not break the separator line, or
    // its rest would become a line of the message.
    const MboxBytes whole = ExtractAngleAddress(from);
    MboxBytes address;
    for (int i = 0; i < whole.GetLength(); ++i) {
        if (whole.GetText()[i] != '\r' && whole.GetText()[i] != '\n') {
            address.AppendChar(whole.GetText()[i]);
        }
    }
    MboxBytes line;
    line.Format("From %s %s\r\n", address.GetText(), date);
    return line;
}

void EscapeMboxLine(const MboxBytes& line, MboxBytes& out)
{
    out.Empty();
    const char* p = line.GetText();
    const char* end = p + line.GetLength();
    while (p < end && *p == '>') {
        ++p;
    }
    if (end - p >= 5 && memcmp(p, "From ", 5) == 0) {
        out.AppendChar('>');
    }
    out.Append(line);
}

void WriteMboxEntryTo(FILE* out, const char* path, const char* from, time_t stamp)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return;
    }
    WriteBytes(out, MakeMboxFromLine(from, stamp));
    MboxBytes line;
    MboxBytes escaped;
    while (ReadTextLine(file, line) != 0) {
        EscapeMboxLine(line, escaped);
        WriteBytes(out, escaped);
    }
    fclose(file);
    fputs("\r\n", out);
    fflush(out);
}

void WriteMboxEntry(const char* path, const char* from, time_t stamp) { WriteMboxEntryTo(stdout, path, from, stamp); }
