// The mail index by 32-bit keys and its page view (see HMailDWordRelation.h).
#include "QVObject/mail/HMailDWordRelation.h"

#include "QVObject/common/OffsetItem.h"
#include "TXTools/strings/NoCaseText.h"

const HValue* HMailDWordCollection::Call(const char* method, HArgs& args)
{
    if (CompareNoCase(method, "GetOffsetItem", -1, -1) != 0)
        return &HValue::GetNullValue();
    return GetOffsetItem(*this, args, m_answer);
}
