// The window slides by whole windows: forwards it starts where the old one
// ended, backwards it ends where the old one started, so every byte is seen
// once per pass in either direction.
#include "TXTools/files/HFileIterator.h"

#include <algorithm>

#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"

uint32_t HFileIterator::PeekPrevious()
{
    if (m_offset > 0)
        return m_window[m_offset - 1];
    if (m_windowStart == 0)
        return kNoByte;
    // Fetched singly so that the window and m_offset stay as they are; a peek must not move the
    // iterator.
    return ReadByteAt(m_windowStart - 1);
}

uint32_t HFileIterator::PeekNext()
{
    if (m_offset + 1 < m_windowLength)
        return m_window[m_offset + 1];
    if (WindowReachesEnd())
        return kNoByte;
    return ReadByteAt(GetPosition() + 1);
}

HFileIterator& HFileIterator::operator++()
{
    Next();
    return *this;
}

HFileIterator& HFileIterator::operator--()
{
    Previous();
    return *this;
}

void HFileIterator::Attach(HFile* file)
{
    m_file = file;
    m_length = 0;
    m_windowStart = 0;
    m_offset = 0;
    m_windowLength = 0;
    if (!file)
        return;
    m_length = file->GetLength();
    const int64_t position = file->GetPosition();
    // At the end of the file a window starting there would be empty, so the last bytes are loaded
    // and m_offset is put just behind them; the first Previous then returns the file's last byte.
    if (position == m_length) {
        LoadWindow(std::max<int64_t>(0, m_length - kWindowSize), kWindowSize);
        m_offset = m_windowLength;
    } else {
        LoadWindow(position, kWindowSize);
    }
}

uint32_t HFileIterator::Next()
{
    // Already at the end: m_offset stays at m_windowLength, so repeated calls do not run past it
    // and Previous still returns the last byte.
    if (m_offset >= m_windowLength && WindowReachesEnd()) {
        m_offset = m_windowLength;
        return kNoByte;
    }
    // From -1, where Previous stops before the first byte, this steps to 0 and returns that byte.
    ++m_offset;
    if (m_offset >= m_windowLength) {
        if (WindowReachesEnd()) {
            m_offset = m_windowLength;
            return kNoByte;
        }
        LoadWindow(m_windowStart + m_windowLength, kWindowSize);
        m_offset = 0;
        if (m_windowLength == 0)
            return kNoByte;
    }
    return m_window[m_offset];
}

uint32_t HFileIterator::Previous()
{
    if (m_offset < 0)
        return kNoByte;
    if (m_offset > 0)
        return m_window[--m_offset];
    if (m_windowStart == 0) {
        m_offset = -1;
        return kNoByte;
    }
    // Near the start the step is cut so that the new window does not overlap the old: with
    // m_windowStart 10 and a larger kWindowSize it loads bytes 0 to 9 and m_offset becomes 9.
    const int32_t back = static_cast<int32_t>(std::min<int64_t>(m_windowStart, kWindowSize));
    if (LoadWindow(m_windowStart - back, back) == 0)
        HTHROW(HFileException, HFileException::badSeek);
    m_offset = m_windowLength - 1;
    return m_window[m_offset];
}

int32_t HFileIterator::LoadWindow(int64_t start, int32_t count)
{
    HFile& file = File();
    file.Seek(start, HFile::begin);
    int32_t got = 0;
    // One Read may return less than asked, so it is repeated until count is reached or the file
    // ends.
    for (int32_t n; got < count && (n = file.Read(m_window + got, count - got)) > 0;)
        got += n;
    m_windowStart = start;
    m_windowLength = got;
    return got;
}

uint32_t HFileIterator::ReadByteAt(int64_t position)
{
    HFile& file = File();
    const int64_t saved = file.GetPosition();
    file.Seek(position, HFile::begin);
    unsigned char byte = 0;
    const int32_t got = file.Read(&byte, 1);
    file.Seek(saved, HFile::begin);
    return got == 1 ? byte : kNoByte;
}

HFile& HFileIterator::File() const
{
    if (!m_file)
        HTHROW(HFileException, HFileException::invalidFile);
    return *m_file;
}
