// The record and field readers of HCSVReader, forwards and backwards. A
// field is collected in chunks (backwards in reverse, turned round at the
// end); the iterator is the only state, so a syntax error puts it back on
// the quote at fault instead of somewhere the caller cannot interpret.
#include "TXTools/formats/HCSVReader.h"

#include <algorithm>

namespace {

using HByteIterator = HCSVReader::HByteIterator;
using HByteString = HCSVReader::HByteString;

constexpr int kCR = '\r';
constexpr int kLF = '\n';
constexpr int kQuote = '"';
constexpr int kComma = ',';

// The byte under the iterator, or -1 outside the data (a 0xFF byte must not
// pass for "no byte").
int CurrentByte(HByteIterator& it)
{
    return it.IsValid() ? int(*it & 0xFF) : -1;
}

bool IsLineEnd(int c)
{
    return c == kCR || c == kLF;
}

// Collects the bytes of one field; zero bytes are dropped and nothing is
// kept without an output string.
class FieldBytes {
public:
    explicit FieldBytes(HByteString* out) : m_out(out) {}

    void Add(int c)
    {
        if (!m_out || !c)
            return;
        m_chunk[m_count++] = char(c);
        if (m_count == sizeof m_chunk)
            Flush();
    }
    void Flush()
    {
        if (m_out && m_count)
            m_out->Append(m_chunk, m_count);
        m_count = 0;
    }
    // Flushes bytes that were added last to first and puts them in order.
    void FlushReversed()
    {
        Flush();
        if (!m_out || m_out->IsEmpty())
            return;
        const int length = m_out->GetLength();
        char* data = m_out->GetBuffer(length);
        std::reverse(data, data + length);
        m_out->ReleaseBuffer(length);
    }

private:
    HByteString* m_out;
    char m_chunk[256];
    int m_count = 0;
};

// Standing on CR or LF: moves onto the last byte of the line end, or behind
// it when it is the last byte of the data.
void FinishLineEnd(HByteIterator& it)
{
    if (CurrentByte(it) == kCR && (it.PeekNext() & 0xFF) == kLF)
        ++it;
    if (it.GetPosition() + 1 == it.GetLength())
        ++it;
}

void StepBack(HByteIterator& it, int64_t steps)
{
    for (; steps > 0; --steps)
        --it;
}

void StepForward(HByteIterator& it, int64_t steps)
{
    for (; steps > 0; --steps)
        ++it;
}

// Standing on the opening quote.
int ReadQuotedForward(HByteIterator& it, FieldBytes& bytes)
{
    int64_t steps = 0;
    for (;;) {
        ++it;
        ++steps;
        int c = CurrentByte(it);
        if (c < 0) {
            StepBack(it, steps);
            return HCSVReader::NoField;
        }
        if (c != kQuote) {
            bytes.Add(c);
            continue;
        }
        ++it;
        ++steps;
        c = CurrentByte(it);
        if (c == kQuote) {
            bytes.Add(c);
            continue;
        }
        if (c < 0 || c == kComma)
            return HCSVReader::FieldEnded;
        if (IsLineEnd(c)) {
            FinishLineEnd(it);
            return HCSVReader::RecordEnded;
        }
        --it;
        return HCSVReader::NoField;
    }
}

// Standing on the first byte of an unquoted field.
int ReadUnquotedForward(HByteIterator& it, FieldBytes& bytes)
{
    for (int c = CurrentByte(it);;) {
        bytes.Add(c);
        ++it;
        c = CurrentByte(it);
        if (c < 0 || c == kComma)
            return HCSVReader::FieldEnded;
        if (IsLineEnd(c)) {
            FinishLineEnd(it);
            return HCSVReader::RecordEnded;
        }
    }
}

// Standing on the closing quote. A quote preceded by a quote is a doubled
// one; the opening quote is preceded by ",", a line end or nothing.
int ReadQuotedBackward(HByteIterator& it, FieldBytes& bytes)
{
    int64_t steps = 0;
    for (;;) {
        --it;
        ++steps;
        const int c = CurrentByte(it);
        if (c < 0) {
            StepForward(it, steps);
            return HCSVReader::NoField;
        }
        if (c != kQuote) {
            bytes.Add(c);
            continue;
        }
        if (it.GetPosition() == 0) {
            --it;
            return HCSVReader::FieldEnded;
        }
        const int before = int(it.PeekPrevious() & 0xFF);
        if (before == kQuote) {
            bytes.Add(c);
            --it;
            ++steps;
            continue;
        }
        if (before == kComma || IsLineEnd(before)) {
            --it;
            return before == kComma ? HCSVReader::FieldEnded : HCSVReader::RecordEnded;
        }
        return HCSVReader::NoField;
    }
}

// Standing on the last byte of an unquoted field.
int ReadUnquotedBackward(HByteIterator& it, FieldBytes& bytes)
{
    for (int c = CurrentByte(it);;) {
        bytes.Add(c);
        --it;
        c = CurrentByte(it);
        if (c < 0 || c == kComma)
            return HCSVReader::FieldEnded;
        if (IsLineEnd(c))
            return HCSVReader::RecordEnded;
    }
}

bool StandsOnLineEnd(HByteIterator& it)
{
    return IsLineEnd(CurrentByte(it));
}

// A line end of one byte at the very start looks the same before and after
// it has been read; it is taken as read, so that reading moves on.
bool StandsOnLoneLineEndAtStart(HByteIterator& it)
{
    if (!it.IsAtStart())
        return false;
    const int c = CurrentByte(it);
    return c == kLF || (c == kCR && (it.PeekNext() & 0xFF) != kLF);
}

// Reads fields with readField until one ends the record, fails, or the data
// or the field limit ends; each goes at the tail or, reading backwards, at
// the head of the list.
template <class ReadField>
bool ReadFields(HByteIterator& it, HStringList* fields, bool atHead, ReadField readField)
{
    int result = HCSVReader::FieldEnded;
    for (int count = 0; it.IsValid() && count < HCSVReader::kMaxFields; ++count) {
        HBasicString<> field;
        result = readField(fields ? &field : nullptr);
        if (result == HCSVReader::NoField)
            break;
        if (fields)
            atHead ? fields->AddHead(field) : fields->AddTail(field);
        if (result == HCSVReader::RecordEnded)
            break;
    }
    return result != HCSVReader::NoField;
}

// At the first byte of UTF-8 data, a byte-order mark is no part of the
// first field (a quoted first field would otherwise read as plain text).
void SkipByteOrderMark(HByteIterator& it, UConverter* converter)
{
    if (!it.IsAtStart() || (converter && ucnv_getType(converter) != UCNV_UTF8))
        return;
    static constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
    int64_t matched = 0;
    for (; matched < 3 && CurrentByte(it) == kMark[matched]; ++matched)
        ++it;
    if (matched < 3)
        StepBack(it, matched);
}

}  // namespace

int HCSVReader::ReadRawCSVField(HByteIterator& it, HByteString* field)
{
    return ReadRawField(it, field, !it.IsAtStart());
}

int HCSVReader::ReadRawField(HByteIterator& it, HByteString* field, bool stepOver)
{
    if (field)
        field->Empty();
    if (stepOver) {
        const int ended = CurrentByte(it);
        if (ended == kCR && (it.PeekNext() & 0xFF) == kLF)
            ++it;
        ++it;
        // A "," as the last byte still has an (empty) field after it.
        if (!it.IsValid())
            return ended == kComma ? FieldEnded : NoField;
    } else if (!it.IsValid()) {
        return NoField;
    }
    const int first = CurrentByte(it);
    if (first == kComma)
        return FieldEnded;
    if (IsLineEnd(first)) {
        FinishLineEnd(it);
        return RecordEnded;
    }
    FieldBytes bytes(field);
    const int result = first == kQuote ? ReadQuotedForward(it, bytes) : ReadUnquotedForward(it, bytes);
    bytes.Flush();
    return result;
}

int HCSVReader::ReadRawCSVFieldFromIterator(HByteIterator& it, HByteString* field)
{
    if (field)
        field->Empty();
    if (it.IsAtEnd())
        --it;
    const int follows = CurrentByte(it);
    if (follows == kLF) {
        --it;
        if (CurrentByte(it) == kCR)
            --it;
    } else if (follows == kCR || follows == kComma) {
        --it;
    }
    // A "," as the first byte still has an (empty) field before it.
    if (!it.IsValid())
        return follows == kComma ? FieldEnded : NoField;
    const int last = CurrentByte(it);
    if (last == kComma)
        return FieldEnded;
    if (IsLineEnd(last))
        return RecordEnded;
    FieldBytes bytes(field);
    const int result = last == kQuote ? ReadQuotedBackward(it, bytes) : ReadUnquotedBackward(it, bytes);
    bytes.FlushReversed();
    return result;
}

bool HCSVReader::ReadCSVRecord(HByteIterator& it, UConverter* converter, bool charRefs, HStringList* fields)
{
    if (fields)
        fields->RemoveAll();
    if (it.IsAtEnd())
        return false;
    bool stepOver = !it.IsAtStart() || StandsOnLoneLineEndAtStart(it);
    if (stepOver) {
        // A record whose start was not given is skipped.
        while (it.IsValid() && !StandsOnLineEnd(it))
            ++it;
        if (!it.IsValid())
            return false;
    }
    return ReadFields(it, fields, false, [&](HBasicString<>* field) {
        const int result = ReadField(it, converter, charRefs, field, stepOver);
        stepOver = true;
        return result;
    });
}

bool HCSVReader::ReadCSVRecordFromIterator(HByteIterator& it, UConverter* converter, bool charRefs,
                                           HStringList* fields)
{
    if (fields)
        fields->RemoveAll();
    if (it.IsAtStart())
        return false;
    if (it.IsAtEnd())
        --it;
    // A record whose end was not given is skipped.
    while (it.IsValid() && !StandsOnLineEnd(it))
        --it;
    if (!it.IsValid())
        return false;
    return ReadFields(it, fields, true, [&](HBasicString<>* field) {
        return ReadCSVFieldFromIterator(it, converter, charRefs, field);
    });
}

int HCSVReader::ReadCSVField(HByteIterator& it, UConverter* converter, bool charRefs, HBasicString<>* field)
{
    return ReadField(it, converter, charRefs, field, !it.IsAtStart());
}

int HCSVReader::ReadField(HByteIterator& it, UConverter* converter, bool charRefs, HBasicString<>* field,
                          bool stepOver)
{
    if (!stepOver)
        SkipByteOrderMark(it, converter);
    if (!field)
        return ReadRawField(it, nullptr, stepOver);
    HByteString raw;
    const int result = ReadRawField(it, &raw, stepOver);
    ConvertField(raw, converter, charRefs, *field);
    return result;
}

int HCSVReader::ReadCSVFieldFromIterator(HByteIterator& it, UConverter* converter, bool charRefs,
                                         HBasicString<>* field)
{
    if (!field)
        return ReadRawCSVFieldFromIterator(it, nullptr);
    HByteString raw;
    const int result = ReadRawCSVFieldFromIterator(it, &raw);
    ConvertField(raw, converter, charRefs, *field);
    return result;
}
