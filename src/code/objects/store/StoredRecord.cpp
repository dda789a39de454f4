// Writing and checking record envelopes (see StoredRecord.h).
#include "objects/store/StoredRecord.h"

#include "objects/store/HDatabaseBuffer.h"

// Frames a record: BeginRecord, then the caller's payload, then EndRecord, which takes the stream
// position as the length and so must run while the stream stands at the payload's end.
void BeginRecord(HDatabaseBuffer& stream, uint32_t id, const char* className)
{
    stream.Rewind();
    stream.WriteInt(0);
    stream.WriteDWord(id);
    stream.WriteString(className, -1);
}

uint32_t EndRecord(HDatabaseBuffer& stream)
{
    uint32_t length = static_cast<uint32_t>(stream.GetPosition());
    stream.PatchLength(length);
    return length;
}

bool ReadRecordEnvelope(HDatabaseBuffer& stream, HRecordEnvelope& out)
{
    // Length, id and the six-byte header of an empty class name: 14 bytes.
    constexpr int32_t kSmallestEnvelope = 4 + 4 + 6;
    stream.Rewind();
    if (stream.GetRemaining() < kSmallestEnvelope)
        return false;
    out.length = stream.ReadDWord();
    if (out.length != static_cast<uint32_t>(stream.GetCapacity()))
        return false;
    out.id = stream.ReadDWord();
    stream.ReadName(out.className);
    return true;
}
