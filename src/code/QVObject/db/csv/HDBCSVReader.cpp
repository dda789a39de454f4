// CSV rows of uploaded files (see HDBCSVReader.h).
#include "QVObject/db/csv/HDBCSVReader.h"

#include <cstring>

#include "TXTools/charset/CharRefsInPlace.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Turns the bytes of a CSV file into rows of UTF-8 field texts with a four-state machine that
// looks one character ahead at quotes and at CR. FetchRow fills the reader's inherited string list
// and marks the row current; until ReleaseRow is called, a further FetchRow gives the same row
// again. Emit is the single way a field enters the list, so decoding of references and repair of
// UTF-8 happen there. The row and rows views own no field texts: they walk the reader's list,
// which the next fetched row overwrites.
constexpr int32_t kQuote = '"';
constexpr int32_t kComma = ',';
constexpr int32_t kCR = '\r';
constexpr int32_t kLF = '\n';

enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

// Surrogates and values above 0x10FFFF add nothing, so the output holds no encoded form of them.
// U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void AppendUTF8(std::string& out, int32_t c)
{
    const auto byte = [&out](uint32_t value) { out.push_back(static_cast<char>(value)); };
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
        byte(u);
    } else if (u < 0x800) {
        byte(0xC0 | (u >> 6));
        byte(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        if (u >= 0xD800 && u <= 0xDFFF)
            return;
        byte(0xE0 | (u >> 12));
        byte(0x80 | ((u >> 6) & 0x3F));
        byte(0x80 | (u & 0x3F));
    } else if (u <= 0x10FFFF) {
        byte(0xF0 | (u >> 18));
        byte(0x80 | ((u >> 12) & 0x3F));
        byte(0x80 | ((u >> 6) & 0x3F));
        byte(0x80 | (u & 0x3F));
    }
}

bool ContainsNoCase(const char* text, const char* part)
{
    const size_t length = std::strlen(part);
    for (const char* at = text; *at; ++at)
        if (StrNICmp(at, part, static_cast<int>(length)) == 0)
            return true;
    return false;
}

} // namespace

HDBCSVReader::HDBCSVReader(const char* path, const char* charsetOption)
{
    SetCharset(charsetOption);
    Open(path);
}

HDBCSVReader::~HDBCSVReader()
{
    Close();
}

void HDBCSVReader::SetCharset(const char* option)
{
    const char* text = option ? option : "";
    // The option is searched in the whole text, while the name ends at the first ';':
    // "Shift_JIS;ncr" gives the converter "Shift_JIS" and switches the decoding on.
    m_ncr = ContainsNoCase(text, ";NCR");
    const char* end = std::strchr(text, ';');
    const std::string name = end ? std::string(text, static_cast<size_t>(end - text)) : std::string(text);
    m_converter = name.empty() ? "UTF-8" : name;
    if (m_open) {
        // The position must be asked before the character reader closes; the file is then set to
        // it, so that the new converter starts with the next unread character.
        const int64_t position = m_chars.GetPosition();
        m_chars.Close();
        m_file.Seek(position, HFile::begin);
        Attach();
    }
}

void HDBCSVReader::Attach()
{
    m_chars.Open(&m_file, m_converter.c_str());
}

bool HDBCSVReader::Open(const char* path)
{
    if (m_open)
        return false;
    if (!path || !m_file.Open(path, HFile::OpenRead | HFile::TypeBinary)) {
        m_rowPosition = 0;
        m_rowCurrent = false;
        return false;
    }
    m_size = m_file.GetLength();
    // The position is a row's end, so reading starts at a row's first byte and not inside a quoted
    // field.
    if (m_rowPosition > 0)
        m_file.Seek(m_rowPosition, HFile::begin);
    Attach();
    m_open = true;
    m_rowCurrent = false;
    return true;
}

void HDBCSVReader::Close()
{
    if (!m_open)
        return;
    m_chars.Close();
    m_file.Close();
    m_open = false;
    m_size = 0;
    m_rowPosition = 0;
    m_rowCurrent = false;
}

void HDBCSVReader::Emit(std::u32string& field)
{
    std::string bytes;
    for (char32_t c : field)
        AppendUTF8(bytes, static_cast<int32_t>(c));
    field.clear();
    HBasicString<> text;
    text.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Decoding comes before the repair, so that whatever it writes is checked as well. "&#010;" is
    // an ASCII reference, which the decoding leaves alone, hence the replacement of its own.
    if (m_ncr)
        DecodeCharRefsInPlace(text, false);
    text.RepairUTF8();
    if (m_ncr)
        text.Replace("&#010;", "\n");
    AddTail(text.GetText() ? text.GetText() : "", text.GetLength());
}

bool HDBCSVReader::FetchRow()
{
    if (!m_open)
        return false;
    // A caller may therefore fetch a row merely to learn whether there is one, and the next call
    // still delivers it.
    if (m_rowCurrent)
        return true;
    if (m_rowPosition >= m_size)
        return false;
    RemoveAll();
    State state = State::FieldStart;
    std::u32string buffer;
    bool readAny = false;
    for (;;) {
        const int32_t c = Next();
        if (c < 0) {
            // After a closing quote the field is in the list already. A quoted field that the
            // file's end cuts off keeps the text read so far.
            if (state == State::Unquoted || state == State::Quoted)
                Emit(buffer);
            // A file whose rest holds no character (a byte-order mark alone)
            // has no further row.
            if (!readAny) {
                m_rowPosition = m_size;
                return false;
            }
            break;
        }
        readAny = true;
        bool rowEnds = false;
        switch (state) {
        case State::FieldStart:
            if (c == kComma) {
                Emit(buffer);
            } else if (c == kCR || c == kLF) {
                // An empty line is thus a row with one empty field, not a skipped row.
                Emit(buffer);
                rowEnds = true;
            } else if (c == kQuote) {
                buffer.clear();
                state = State::Quoted;
            } else {
                buffer.assign(1, static_cast<char32_t>(c));
                state = State::Unquoted;
            }
            break;
        case State::Unquoted:
            if (c == kComma || c == kCR || c == kLF) {
                Emit(buffer);
                state = State::FieldStart;
                rowEnds = c != kComma;
            } else {
                // A quote counts only at a field's start; in 5"x it is an ordinary character.
                buffer.push_back(static_cast<char32_t>(c));
            }
            break;
        case State::Quoted:
            if (c == kQuote) {
                // Only the next character tells a doubled quote from a closing one: "a""b" gives
                // a"b. Any other character is put back for the AfterQuote state to judge.
                const int32_t following = Next();
                if (following == kQuote) {
                    buffer.push_back(U'"');
                } else {
                    Unget(following);
                    Emit(buffer);
                    state = State::AfterQuote;
                }
            } else {
                // CR, LF and CR LF inside quotes are the field's own line
                // breaks: a row never ends inside a quoted field.
                buffer.push_back(static_cast<char32_t>(c));
            }
            break;
        // The closing quote has emitted the field, so the comma here adds none: "ab"cd,e gives the
        // fields ab and e.
        case State::AfterQuote:
            if (c == kComma)
                state = State::FieldStart;
            else if (c == kCR || c == kLF)
                rowEnds = true;
            // Anything else up to the next comma is dropped.
            break;
        }
        if (rowEnds) {
            // CR LF must count as one row end; an LF left unread would become an empty row of its
            // own.
            if (c == kCR) {
                const int32_t following = Next();
                if (following != kLF)
                    Unget(following);
            }
            break;
        }
    }
    // Taken after the look past a CR, so that the position lies behind the whole line break.
    m_rowPosition = m_chars.GetPosition();
    m_rowCurrent = true;
    return true;
}

void* HDBCSVRow::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : HObject::GetInterface(kind);
}

HVectorIterator* HDBCSVRow::GetIterator()
{
    // The row is its own iterator, so a second GetIterator restarts a walk still under way.
    m_position = m_fields.GetHeadPosition();
    return this;
}

const HValue* HDBCSVRow::GetNext()
{
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    // The returned value is a member, overwritten by the next call.
    m_value.SetString(m_position->item.GetText() ? m_position->item.GetText() : "");
    m_position = m_position->pNext;
    return &m_value;
}

void* HDBCSVRows::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HObject::GetInterface(kind);
}

void HDBCSVRows::SetFile(const char* path, const char* charsetOption)
{
    m_reader.Close();
    m_path = path ? path : "";
    m_reader.SetCharset(charsetOption);
}

HIterator* HDBCSVRows::GetIterator()
{
    // Close sets the row position back to 0, which makes Open start at the first row. A file that
    // does not open shows as a collection without rows, as FetchRow is false on a closed reader.
    m_reader.Close();
    m_reader.Open(m_path.c_str());
    return this;
}

int HDBCSVRows::HasNext()
{
    // Asking twice skips nothing, since the row stays current until GetNext releases it.
    if (m_reader.FetchRow())
        return 1;
    m_reader.Close();
    return 0;
}

HObject* HDBCSVRows::GetNext()
{
    // Releasing leaves the field texts in the list until the next fetch, so the row object stays
    // readable up to the next HasNext.
    m_reader.ReleaseRow();
    m_row.GetIterator();
    return &m_row;
}
