// ByteBuffer: the growable byte array that the mail protocol client passes
// around instead of the system string. A plain record (Init/Free, no
// constructor) so that it can sit inside other plain records; failures are
// reported by result and error field, never thrown. HByteBuffer owns one.
#pragma once

#include <cstdint>

struct ByteBuffer {
    enum Error : int32_t { NoError = 0, AllocationFailed = 1, NothingToTerminate = 2, ShrinkTooFar = 3 };
    static constexpr uint32_t kDefaultGrowthStep = 65536;

    uint32_t growthStep;
    unsigned char* data;  // owned; null until the first append
    uint32_t length;
    uint32_t capacity;    // after a successful append always > length, room for Terminate
    int32_t error;
    // Where the mail address proper lies in an address entry (set by the address parser).
    int32_t addressStart;
    int32_t addressEnd;
    // 1 once the content has been encoded for a header.
    int32_t encoded;

    void Init();
    // growth step = max(step, 65536)
    void SetGrowthStep(uint32_t step);
    // Appends count bytes (which may contain zero bytes); on failure error 1
    // and the old content is kept.
    bool Append(const void* bytes, uint32_t count);
    bool AppendText(const char* text);
    // length -= count; error 3 and nothing changed when count > length.
    bool Shrink(uint32_t count);
    // Grows the block to hold size bytes and a terminator; false (without an
    // error) when it is already large enough.
    bool Reserve(uint32_t size);
    // Writes a zero byte behind the data: error 2 without data, 1 without room.
    bool Terminate();
    // Frees the data; the growth step and the address positions stay.
    void Clear();
    void Free();

    const char* Text() const { return reinterpret_cast<const char*>(data); }
};

// An owned ByteBuffer for C++ callers.
class HByteBuffer : public ByteBuffer {
public:
    HByteBuffer() { Init(); }
    ~HByteBuffer() { Free(); }
    HByteBuffer(const HByteBuffer&) = delete;
    HByteBuffer& operator=(const HByteBuffer&) = delete;
};

// Appends pointer to a heap array of count pointers (grown one element at a
// time, released with free); false on allocation failure, array and count unchanged.
bool AppendToPointerArray(void**& array, uint32_t& count, void* pointer);

template <class T>
bool AppendToPointerArray(T**& array, uint32_t& count, T* pointer)
{
    void** untyped = reinterpret_cast<void**>(array);
    const bool appended = AppendToPointerArray(untyped, count, pointer);
    array = reinterpret_cast<T**>(untyped);
    return appended;
}
