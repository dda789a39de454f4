// The growable array shared by HDWordArray, HPtrArray, HStringArray and
// HValueArray. Elements live in one heap block and are moved by copying their
// bytes: a string or a value is a buffer reference whose ownership moves with
// the bytes. Places between size and capacity hold zero bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TXTools/process/HException.h"

template <class T>
class HArray {
public:
    HArray() = default;
    HArray(const HArray&) = delete;
    HArray& operator=(const HArray&) = delete;
    virtual ~HArray() { SetSize(0); }

    // Grows (new places constructed empty) or shrinks (dropped elements
    // destructed) to n elements; n < 0 throws HInvalidArgumentException.
    void SetSize(int32_t n);
    int32_t GetSize() const { return m_nSize; }
    int32_t GetCapacity() const { return m_nMaxSize; }

    // The element at 0 <= i < size; any other index throws HInvalidArgumentException.
    T& ElementAt(int32_t i) { return m_pData[CheckedIndex(i)]; }
    const T& GetAt(int32_t i) const { return m_pData[CheckedIndex(i)]; }

    // Stores x at i, growing the array to i + 1 first when needed; i < 0 throws.
    void SetAtGrow(int32_t i, T x);
    // Appends x and answers its index.
    int32_t Add(T x);
    // Stores count copies of x from i, moving the elements from i up; an i
    // beyond the end grows the array to i + count. A negative i or count throws.
    void InsertAt(int32_t i, T x, int32_t count = 1);
    // Inserts copies of every element of other at i (nothing when other has
    // no block or is this array).
    void InsertAt(int32_t i, const HArray& other);
    // Removes up to count elements from i and answers the new size; an i
    // outside the elements or a count <= 0 removes nothing.
    int32_t RemoveAt(int32_t i, int32_t count = 1);
    // Shrinks the block to exactly the size (no block for size 0).
    void FreeExtra();

protected:
    // The element at i >= 0, growing the array to i + 1 first when needed.
    T& GrowTo(int32_t i);
    static void ConstructElements(T* place, int32_t count)
    {
        std::memset(static_cast<void*>(place), 0, sizeof(T) * count);
        for (int32_t i = 0; i < count; ++i)
            new (place + i) T();
    }
    static void DestructElements(T* place, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            place[i].~T();
        std::memset(static_cast<void*>(place), 0, sizeof(T) * count);
    }
    // Calls append(piece) for every non-empty piece of a zero-terminated text
    // cut at separator; answers how many times append answered true.
    template <class Append>
    static int32_t SplitText(const char* text, char separator, Append append);

private:
    int32_t CheckedIndex(int32_t i) const
    {
        if (i < 0 || i >= m_nSize)
            throw HInvalidArgumentException();
        return i;
    }
    // i + count as a size; a sum beyond the 32-bit range cannot be allocated.
    static int32_t EndIndex(int32_t i, int32_t count)
    {
        if (int64_t(i) + count > INT32_MAX)
            HTHROW(HBadAllocException);
        return i + count;
    }
    void Reallocate(int32_t capacity);
    // Makes count constructed empty places from i: the elements from i move
    // up, or the array grows to i + count when i is beyond the end.
    void MakeRoom(int32_t i, int32_t count);

    T* m_pData = nullptr;
    int32_t m_nSize = 0;
    int32_t m_nMaxSize = 0;
};

template <class T>
void HArray<T>::Reallocate(int32_t capacity)
{
    // realloc moves the bytes exactly as a copy into a fresh block would, and
    // lets large blocks grow in place.
    void* block = std::realloc(static_cast<void*>(m_pData), sizeof(T) * static_cast<size_t>(capacity));
    if (!block)
        HTHROW(HBadAllocException);
    m_pData = static_cast<T*>(block);
    if (capacity > m_nMaxSize)
        std::memset(static_cast<void*>(m_pData + m_nMaxSize), 0, sizeof(T) * (capacity - m_nMaxSize));
    m_nMaxSize = capacity;
}

template <class T>
void HArray<T>::SetSize(int32_t n)
{
    if (n < 0)
        HTHROW(HInvalidArgumentException);
    // Size 0 frees the block even when the array is empty already: removing
    // every element keeps it.
    if (n == 0) {
        if (m_pData)
            DestructElements(m_pData, m_nSize);
        std::free(m_pData);
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
        return;
    }
    if (n == m_nSize)
        return;
    if (n < m_nSize) {
        DestructElements(m_pData + n, m_nSize - n);
        m_nSize = n;
        return;
    }
    if (n > m_nMaxSize) {
        int64_t shortfall = int64_t(n) - m_nMaxSize;
        int64_t step = shortfall < 8 ? 8 : std::max<int64_t>(shortfall, std::min<int64_t>(m_nSize / 8, 128));
        if (m_nMaxSize + step > INT32_MAX)
            HTHROW(HBadAllocException);
        Reallocate(static_cast<int32_t>(m_nMaxSize + step));
    }
    ConstructElements(m_pData + m_nSize, n - m_nSize);
    m_nSize = n;
}

template <class T>
void HArray<T>::SetAtGrow(int32_t i, T x)
{
    if (i < 0)
        HTHROW(HInvalidArgumentException);
    GrowTo(i) = x;
}

template <class T>
T& HArray<T>::GrowTo(int32_t i)
{
    if (i >= m_nSize)
        SetSize(EndIndex(i, 1));
    return m_pData[i];
}

template <class T>
int32_t HArray<T>::Add(T x)
{
    int32_t index = m_nSize;
    SetAtGrow(index, x);
    return index;
}

template <class T>
void HArray<T>::MakeRoom(int32_t i, int32_t count)
{
    if (i >= m_nSize) {
        SetSize(EndIndex(i, count));
        return;
    }
    int32_t oldSize = m_nSize;
    SetSize(EndIndex(oldSize, count));
    // The places just constructed at the end hold no buffers, so moving the
    // tail over them loses nothing.
    std::memmove(static_cast<void*>(m_pData + i + count), static_cast<const void*>(m_pData + i),
                 sizeof(T) * (oldSize - i));
    ConstructElements(m_pData + i, count);
}

template <class T>
void HArray<T>::InsertAt(int32_t i, T x, int32_t count)
{
    if (i < 0 || count < 0)
        HTHROW(HInvalidArgumentException);
    MakeRoom(i, count);
    for (int32_t k = 0; k < count; ++k)
        m_pData[i + k] = x;
}

template <class T>
void HArray<T>::InsertAt(int32_t i, const HArray& other)
{
    if (i < 0)
        HTHROW(HInvalidArgumentException);
    if (!other.m_pData || &other == this)
        return;
    int32_t count = other.m_nSize;
    MakeRoom(i, count);
    for (int32_t k = 0; k < count; ++k)
        m_pData[i + k] = other.m_pData[k];
}

template <class T>
int32_t HArray<T>::RemoveAt(int32_t i, int32_t count)
{
    if (i < 0 || i >= m_nSize || count <= 0)
        return m_nSize;
    int32_t removed = std::min(count, m_nSize - i);
    DestructElements(m_pData + i, removed);
    std::memmove(static_cast<void*>(m_pData + i), static_cast<const void*>(m_pData + i + removed),
                 sizeof(T) * (m_nSize - i - removed));
    m_nSize -= removed;
    std::memset(static_cast<void*>(m_pData + m_nSize), 0, sizeof(T) * removed);
    return m_nSize;
}

template <class T>
void HArray<T>::FreeExtra()
{
    if (m_nMaxSize == m_nSize)
        return;
    if (m_nSize == 0) {
        std::free(m_pData);
        m_pData = nullptr;
        m_nMaxSize = 0;
        return;
    }
    Reallocate(m_nSize);
}

template <class T>
template <class Append>
int32_t HArray<T>::SplitText(const char* text, char separator, Append append)
{
    int32_t appended = 0;
    if (!text)
        return 0;
    const char* piece = text;
    for (const char* p = text;; ++p) {
        if (*p != separator && *p != '\0')
            continue;
        if (p > piece && append(piece, static_cast<int32_t>(p - piece)))
            ++appended;
        if (*p == '\0')
            return appended;
        piece = p + 1;
    }
}
