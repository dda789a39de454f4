// The growable byte array of the mail protocol client: growth in large steps
// (64 KiB by default, one step for any larger single append) so that a big
// message is copied rarely; the block always keeps one byte for a terminator.
#include "TXTools/collections/ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// realloc keeps the old block when it fails, which is the buffer's promise.
bool Resize(ByteBuffer& buffer, uint64_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return false;
    void* block = std::realloc(buffer.data, size);
    if (!block)
        return false;
    buffer.data = static_cast<unsigned char*>(block);
    return true;
}

}  // namespace

void ByteBuffer::Init()
{
    growthStep = kDefaultGrowthStep;
    data = nullptr;
    length = 0;
    capacity = 0;
    error = NoError;
    addressStart = 0;
    addressEnd = 0;
    encoded = 0;
}

void ByteBuffer::SetGrowthStep(uint32_t step)
{
    growthStep = step > kDefaultGrowthStep ? step : kDefaultGrowthStep;
}

bool ByteBuffer::Append(const void* bytes, uint32_t count)
{
    error = NoError;
    const uint64_t step = count >= growthStep ? uint64_t(count) + 1 : growthStep;
    if (!data || uint64_t(length) + count + 1 >= capacity) {
        const uint64_t size = data ? capacity + step : step;
        if (!Resize(*this, size)) {
            error = AllocationFailed;
            return false;
        }
        capacity = static_cast<uint32_t>(size);
    }
    if (count)
        std::memcpy(data + length, bytes, count);
    length += count;
    return true;
}

bool ByteBuffer::AppendText(const char* text)
{
    return Append(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

bool ByteBuffer::Shrink(uint32_t count)
{
    if (count > length) {
        error = ShrinkTooFar;
        return false;
    }
    length -= count;
    return true;
}

bool ByteBuffer::Reserve(uint32_t size)
{
    if (capacity >= size)
        return false;
    if (!Resize(*this, uint64_t(size) + 1)) {
        error = AllocationFailed;
        return false;
    }
    capacity = size;
    return true;
}

bool ByteBuffer::Terminate()
{
    if (!data) {
        error = NothingToTerminate;
        return false;
    }
    if (length >= capacity) {
        error = AllocationFailed;
        return false;
    }
    data[length] = 0;
    return true;
}

void ByteBuffer::Clear()
{
    Free();
    error = NoError;
    encoded = 0;
}

void ByteBuffer::Free()
{
    std::free(data);
    data = nullptr;
    length = 0;
    capacity = 0;
}

bool AppendToPointerArray(void**& array, uint32_t& count, void* pointer)
{
    void** grown = static_cast<void**>(std::malloc((size_t(count) + 1) * sizeof(void*)));
    if (!grown)
        return false;
    if (count)
        std::memcpy(grown, array, count * sizeof(void*));
    std::free(array);
    grown[count] = pointer;
    array = grown;
    ++count;
    return true;
}
