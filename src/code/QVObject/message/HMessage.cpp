// The message object (see HMessage.h).
#include "QVObject/message/HMessage.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {


const HValue* Truth(bool value)
{
    return value ? &GetTrueValue() : &GetFalseValue();
}

bool Is(const char* name, const char* computed)
{
    return StrICmp(name, computed) == 0;
}

} // namespace

bool HasReadTimes(HObject* message)
{
    return message && message->GetObject("ReadTimes") != nullptr;
}

const HValue* HMessage::GetProperty(const char* name)
{
    if (!name)
        return HTarget::GetProperty(name);
    if (Is(name, "FileAttached")) {
        auto* files = InterfaceOf<HCollection>(HTarget::GetObject("Files"));
        return files && files->GetCount() > 0 ? &GetTrueValue() : &HValue::GetNullValue();
    }
    if (Is(name, "ReadTime"))
        return ReadTime();
    if (Is(name, "IsConfirmMessage"))
        return Truth(HasReadTimes(this));
    if (Is(name, "UserCount"))
        return GetSharedIntegerValue(UserCount());
    if (Is(name, "IsMyWaiting"))
        return Truth(IsMessageWaiting(this, true));
    if (Is(name, "IsWaiting"))
        return Truth(IsMessageWaiting(this, false));
    if (Is(name, "IsPublishing"))
        return Truth(IsMessagePublishing(this));
    if (Is(name, "IsFinished"))
        return Truth(IsMessageFinished(this));
    if (Is(name, "GID"))
        return GetSharedIntegerValue(static_cast<int32_t>(m_gid));
    if (Is(name, "FID"))
        return GetSharedIntegerValue(static_cast<int32_t>(m_fid));
    if (Is(name, "GetReaderCount"))
        return GetSharedIntegerValue(ReaderCount());
    return HTarget::GetProperty(name);
}

int HMessage::SetProperty(const char* name, const HValue& value)
{
    if (name && Is(name, "GID")) {
        m_gid = value.GetDWord();
        return 1;
    }
    if (name && Is(name, "FID")) {
        m_fid = value.GetDWord();
        return 1;
    }
    return HTarget::SetProperty(name, value);
}

HObject* HMessage::GetObject(const char* name)
{
    return name && Is(name, "LastFollow") ? LastFollow() : HTarget::GetObject(name);
}

// The login user's read time (see GetMessageReadTime).
const HValue* HMessage::ReadTime()
{
    m_readTime = GetMessageReadTime(this, RequireLoginUserID());
    return &m_readTime;
}

int32_t HMessage::UserCount()
{
    if (m_userCount < 0) {
        auto* receivers = InterfaceOf<HVector>(HTarget::GetObject("UIDs"));
        m_userCount = receivers ? receivers->GetCount() : 0;
    }
    return m_userCount;
}

// Receivers, and the creator when not one, with a recorded read time (in
// "ReadTimes" alone while the status files are not bound).
int32_t HMessage::ReaderCount()
{
    if (auto count = GetMessageHooks().countReaders)
        return count(this);
    auto* receivers = InterfaceOf<HVector>(HTarget::GetObject("UIDs"));
    auto* readTimes = InterfaceOf<HRecord>(HTarget::GetObject("ReadTimes"));
    if (!receivers || !readTimes)
        return 0;
    int32_t readers = 0;
    for (int32_t i = 0; i < receivers->GetCount(); ++i)
        readers += readTimes->HasValue(receivers->GetAt(i)->GetDWord()) ? 1 : 0;
    const uint32_t creator = HTarget::GetProperty("UID")->GetDWord();
    HValue creatorKey;
    creatorKey.SetInt(static_cast<int32_t>(creator));
    if (!receivers->Contains(creatorKey) && readTimes->HasValue(creator))
        ++readers;
    return readers;
}

HObject* HMessage::LastFollow()
{
    HObject* follows = HTarget::GetObject("Follows");
    auto* set = InterfaceOf<HCollection>(follows);
    if (!set)
        return nullptr;
    HValue on;
    follows->SetProperty("CanIterate", on.SetInt(1));
    HIterator* walk = set->GetIterator();
    return walk && walk->HasNext() ? walk->GetNext() : nullptr;
}
