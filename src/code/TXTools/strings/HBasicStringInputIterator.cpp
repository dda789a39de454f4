// The code-point cursor over UTF-8 text (see HBasicStringInputIterator.h).
#include "TXTools/strings/HBasicStringInputIterator.h"

namespace {

bool IsContinuation(unsigned char b)
{
    return b >= 0x80 && b <= 0xBF;
}

// Continuation bytes a lead byte announces; 0 for ASCII, stray continuation
// bytes and 0xFE-0xFF.
int AnnouncedContinuations(unsigned char lead)
{
    // Leads 0xF8-0xFD still announce four or five bytes, so stepping passes such a sequence as one
    // character although DecodeAt refuses to decode it.
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : lead < 0xFE ? 5 : 0;
}

constexpr uint32_t kReplacement = 0xFFFD;

} // namespace

using HCodePointCursor = HBasicStringInputIterator<1, int>;

int32_t HCodePointCursor::CharEnd(int32_t position) const
{
    int32_t end = position + 1;
    // The result is at least position + 1, so a step always advances. For E3 81 41 it is position
    // + 2: the lead announces two bytes, but 41 ends the run.
    for (int n = AnnouncedContinuations(m_text[position]); n > 0 && end < m_length && IsContinuation(m_text[end]); --n)
        ++end;
    return end;
}

int32_t HCodePointCursor::CharStart(int32_t position) const
{
    int32_t lead = position;
    // Five steps back are enough because no lead byte announces more than five continuation bytes.
    while (lead > 0 && position - lead < 5 && IsContinuation(m_text[lead]))
        --lead;
    // The lead found counts only if its character reaches position. In C3 81 82 with position 2,
    // C3 ends at 2, so 82 stands alone.
    if (lead == position || IsContinuation(m_text[lead]) || CharEnd(lead) <= position)
        return position;
    return lead;
}

uint32_t HCodePointCursor::DecodeAt(int32_t start) const
{
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const unsigned char lead = m_text[start];
    if (lead < 0x80)
        return lead;
    if (lead < 0xC0 || lead >= 0xF8)
        return kReplacement;
    const int continuations = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // This rejects short sequences and also keeps the loop below inside the text.
    if (CharEnd(start) != start + 1 + continuations)
        return kReplacement;
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07. E3 81 82 gives 3, then 0xC1,
    // then 0x3042.
    uint32_t codePoint = lead & (0x3F >> continuations);
    for (int32_t i = start + 1; i <= start + continuations; ++i)
        codePoint = (codePoint << 6) | (m_text[i] & 0x3F);
    // The minimum for each length catches over-long forms: C0 80 decodes to 0, below 0x80.
    const bool usable = codePoint >= kSmallest[continuations] && codePoint <= 0x10FFFF
                        && (codePoint < 0xD800 || codePoint > 0xDFFF);
    return usable ? codePoint : kReplacement;
}

uint32_t HCodePointCursor::operator*() const
{
    return IsValid() ? DecodeAt(CharStart(m_position)) : 0;
}

HCodePointCursor& HCodePointCursor::operator++()
{
    if (IsValid())
        m_position = CharEnd(CharStart(m_position));
    else if (m_position < m_length)
        ++m_position;
    return *this;
}

HCodePointCursor& HCodePointCursor::operator--()
{
    if (m_text && m_position > 0)
        m_position = CharStart(m_position > m_length ? m_length - 1 : m_position - 1);
    return *this;
}

uint32_t HCodePointCursor::PeekPrevious()
{
    // IsValid would be too strict here, since at m_length there is still a last character to peek
    // at.
    if (!m_text || m_position <= 0 || m_position > m_length)
        return 0;
    return DecodeAt(CharStart(m_position - 1));
}

uint32_t HCodePointCursor::PeekNext()
{
    if (!IsValid())
        return 0;
    const int32_t next = CharEnd(CharStart(m_position));
    return next < m_length ? DecodeAt(next) : 0;
}
