// TextBuffer: a plain growable byte buffer that one owner holds, used by the
// saved-mail writer to build header lines and parts. It keeps its block
// zero-filled behind the text (so the text is always terminated), carries two
// integer tags for its user, and splits header values into tokens while
// treating double-quoted sections as one piece.
#pragma once

#include <cstdint>

struct TextBuffer {
    uint32_t capacity;  // bytes allocated; 0 without a block
    int32_t length;     // bytes of text, always < capacity when data is set
    char* data;         // owned; every byte from length on is 0
    int32_t tag1;
    int32_t tag2;

    void Init();
    // Init, the tags, then a zero-filled block of length + 1 bytes holding
    // the text (length < 0: up to its zero byte; a null text is empty).
    void Set(const char* text, int32_t tag1, int32_t tag2, int length);
    // Replaces the text (null: empties it, block kept) and sets the tags.
    void Assign(const char* text, int32_t tag1, int32_t tag2, int length);
    // Appends n bytes (n < 0: up to the zero byte); grows by at least 1,024.
    void Append(const char* text, int n);
    // Grows the block to exactly n bytes when smaller; returns the capacity.
    uint32_t Reserve(uint32_t n);
    // Only shrinks: a block of n bytes (0: a 1-byte empty block), the text
    // cut to n - 1 bytes when it does not fit; returns the capacity.
    uint32_t SetCapacity(uint32_t n);
    // Frees the block; the tags stay.
    void Free();
    // Drops suffix (null: "\n") from the end of the text when it ends so.
    void RemoveSuffix(const char* suffix);
    // Replaces every occurrence of find, left to right, without rescanning
    // what was put in; nothing for an empty find or a null replacement.
    void ReplaceAll(const char* find, const char* replacement);
    void ToLower();
    void ToUpper();
    // Leading / trailing blanks and tabs.
    void TrimLeft();
    void TrimRight();
    // The next token of the text at *cursor into this buffer (delimiters
    // null: blank, tab, CR, LF). A token that starts with a double quote is
    // the quoted text without its quotes (the rest of the text, opening quote
    // included, when the quote is not closed); inside any other token quoted
    // sections do not end it. A backslash makes the next character ordinary.
    // Moves *cursor behind the delimiters after the token and returns it;
    // null (buffer untouched) when *cursor is null or empty.
    const char* NextToken(const char** cursor, const char* delimiters);

private:
    // Replaces the block by a zero-filled one of size bytes holding the text.
    void Reallocate(uint32_t size);
    // A zero-filled block of size bytes holding n bytes of text.
    void Replace(uint32_t size, const char* text, int32_t n);
};
