// The cursor interface over a sequence of bytes (T = unsigned char) or code
// points (T = int) that parsers read through, whatever holds the data: a
// string or a file walked through a window. Results are 32-bit; for bytes
// the value lies in the low 8 bits and 0xFF also stands for "no byte".
#pragma once

#include <cstdint>

template <typename T>
class HBasicInputIterator {
public:
    virtual ~HBasicInputIterator() = default;
    // There is a current item: the position lies in 0 .. length - 1.
    virtual bool IsValid() const = 0;
    virtual bool IsAtStart() const = 0;
    virtual bool IsAtEnd() const = 0;
    virtual int64_t GetPosition() const = 0;
    virtual int64_t GetLength() const = 0;
    // The item before or after the current one, without moving.
    virtual uint32_t PeekPrevious() = 0;
    virtual uint32_t PeekNext() = 0;
    virtual HBasicInputIterator& operator++() = 0;
    virtual HBasicInputIterator& operator--() = 0;
    // The current item; the "no item" value when not IsValid.
    virtual uint32_t operator*() const = 0;
};
