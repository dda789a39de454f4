// Cursors over a text in memory for the tokenizers: HBasicStringInputIterator
// <0,unsigned char> walks bytes, <1,int> walks the code points of UTF-8 text
// at byte positions. The text is not owned and need not end in a zero byte;
// nothing is ever read outside 0 .. length - 1. Both give 0 where there is
// no item.
#pragma once

#include <cstdint>
#include <cstring>

#include "TXTools/strings/HBasicInputIterator.h"

template <int Kind, typename T>
class HBasicStringInputIterator;

// The byte and code-point cursors share the text, position and length.
template <typename T>
class HStringCursorBase : public HBasicInputIterator<T> {
public:
    // length < 0: up to the text's zero byte. A null text gives an empty cursor.
    HStringCursorBase(const char* text, int32_t length)
        : m_text(reinterpret_cast<const unsigned char*>(text)),
          m_length(!text ? 0 : length < 0 ? static_cast<int32_t>(std::strlen(text)) : length)
    {
    }

    bool IsValid() const override { return m_text && m_position >= 0 && m_position < m_length; }
    bool IsAtStart() const override { return m_position == 0; }
    bool IsAtEnd() const override { return m_position == m_length; }
    int64_t GetPosition() const override { return m_position; }
    int64_t GetLength() const override { return m_length; }
    // The text the cursor walks (not owned).
    const char* GetText() const { return reinterpret_cast<const char*>(m_text); }

protected:
    const unsigned char* m_text;
    int32_t m_position = 0;
    int32_t m_length;
};

template <>
class HBasicStringInputIterator<0, unsigned char> : public HStringCursorBase<unsigned char> {
public:
    HBasicStringInputIterator(const char* text, int32_t length) : HStringCursorBase(text, length) {}

    uint32_t PeekPrevious() override { return m_position > 0 && m_position <= m_length ? m_text[m_position - 1] : 0; }
    uint32_t PeekNext() override { return m_position >= 0 && m_position < m_length - 1 ? m_text[m_position + 1] : 0; }
    HBasicStringInputIterator& operator++() override
    {
        if (m_position < m_length)
            ++m_position;
        return *this;
    }
    HBasicStringInputIterator& operator--() override
    {
        if (m_position > 0)
            --m_position;
        return *this;
    }
    uint32_t operator*() const override { return IsValid() ? m_text[m_position] : 0; }
};

// Stepping is lenient: a character takes as many continuation bytes as its
// lead byte announces, stopping early at any other byte, and a stray
// continuation byte is a character of its own. Reading never turns broken
// bytes into another character: a stray, short, over-long or surrogate
// sequence, or one above U+10FFFF, reads as U+FFFD, so every code point a
// tokenizer sees has a UTF-8 form.
template <>
class HBasicStringInputIterator<1, int> : public HStringCursorBase<int> {
public:
    HBasicStringInputIterator(const char* text, int32_t length) : HStringCursorBase(text, length) {}

    uint32_t PeekPrevious() override;
    uint32_t PeekNext() override;
    HBasicStringInputIterator& operator++() override;
    HBasicStringInputIterator& operator--() override;
    uint32_t operator*() const override;

private:
    // The position after the character that starts at position.
    int32_t CharEnd(int32_t position) const;
    // The start of the character that holds the byte at position.
    int32_t CharStart(int32_t position) const;
    uint32_t DecodeAt(int32_t start) const;
};
