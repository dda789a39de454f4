// HFileIterator: walks the bytes of an open file forwards and backwards
// through a window of up to 4095 bytes, so that parsers can read a file from
// either end (the CSV reader, log viewers). The file is not owned; the
// iterator moves its position when it loads a window.
#pragma once

#include "TXTools/strings/HBasicInputIterator.h"

class HFile;

class HFileIterator : public HBasicInputIterator<unsigned char> {
public:
    static constexpr int32_t kWindowSize = 4095;
    static constexpr uint32_t kNoByte = 0xFF;

    HFileIterator() = default;
    HFileIterator(const HFileIterator&) = default;
    // Copies file, length, window and offset.
    HFileIterator& operator=(const HFileIterator&) = default;

    bool IsValid() const override { return m_offset >= 0 && GetPosition() < m_length; }
    bool IsAtStart() const override { return GetPosition() == 0; }
    bool IsAtEnd() const override { return GetPosition() == m_length; }
    int64_t GetPosition() const override { return m_windowStart + m_offset; }
    // The length the file had at Attach.
    int64_t GetLength() const override { return m_length; }
    // Read from the file when the neighbour lies outside the window (the
    // file's position is restored); 0xFF at the start or the end.
    uint32_t PeekPrevious() override;
    uint32_t PeekNext() override;
    HFileIterator& operator++() override;
    HFileIterator& operator--() override;
    uint32_t operator*() const override { return IsValid() ? m_window[m_offset] : kNoByte; }

    // Starts at the file's position; a file positioned at its end puts the
    // iterator at the end with the file's last window loaded, ready to walk
    // backwards. A null file gives an empty iterator.
    void Attach(HFile* file);
    // Steps forward and returns the new current byte; 0xFF at the end (the
    // position then stays at the length).
    uint32_t Next();
    // Steps back and returns the new current byte; 0xFF once before the start.
    // A preceding window that cannot be read throws badSeek.
    uint32_t Previous();
    // This position minus other's.
    int64_t Distance(const HFileIterator& other) const { return GetPosition() - other.GetPosition(); }

private:
    // Loads up to count bytes at start as the window; returns how many came.
    int32_t LoadWindow(int64_t start, int32_t count);
    // The byte at position, read directly with the file's position restored.
    uint32_t ReadByteAt(int64_t position);
    HFile& File() const;
    bool WindowReachesEnd() const { return m_windowStart + m_windowLength >= m_length; }

    HFile* m_file = nullptr;
    int64_t m_length = 0;
    int64_t m_windowStart = 0;
    int32_t m_offset = 0;  // -1: before the start; m_windowLength: at the end
    int32_t m_windowLength = 0;
    unsigned char m_window[kWindowSize + 1] = {};
};
