// The record of the text key maps (see TextMapRecord.h).
#include "objects/btree/TextMapRecord.h"

namespace {

// The high half of the format marker that starts the current record form.
constexpr uint32_t kFormatMarker = 0xFFFE;
constexpr int16_t kFormatVersion = 1;

} // namespace

bool ReadTextMapRecord(HDatabaseBuffer& stream, HTextMapRecord& record)
{
    const int32_t first = stream.ReadInt();
    record.rootID = stream.ReadDWord();
    if (static_cast<uint32_t>(first) >> 16 != kFormatMarker) {
        record.count = first;
        return false;
    }
    record.count = stream.ReadInt();
    record.normalization = static_cast<uint16_t>(stream.ReadShort());
    record.kind = static_cast<uint16_t>(stream.ReadShort());
    return true;
}

void WriteTextMapRecord(HDatabaseBuffer& stream, const HTextMapRecord& record)
{
    stream.WriteShort(kFormatVersion);
    stream.WriteShort(static_cast<int16_t>(kFormatMarker));
    stream.WriteDWord(record.rootID);
    stream.WriteInt(record.count);
    stream.WriteShort(static_cast<int16_t>(record.normalization));
    stream.WriteShort(static_cast<int16_t>(record.kind));
}
