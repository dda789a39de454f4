// The mail size counters (see MailSizes.h).
#include "QVObject/mail/MailSizes.h"

#include "QVObject/mail/PersonalMailObject.h"
#include "objects/HObject.h"

namespace {

struct Counter {
    const char* low;
    const char* high;
    const char* older;
};

constexpr Counter kReceived{"_ReceptSizeLowPart", "_ReceptSizeHighPart", "ReceptSize"};
constexpr Counter kSent{"_SentSizeLowPart", "_SentSizeHighPart", "SentSize"};
constexpr Counter kNote{"_NoteSizeLowPart", "_NoteSizeHighPart", "NoteSize"};
constexpr uint32_t kOlderMaximum = 0x7FFFFFFF;

void Store(HObject* mail, const Counter& counter, uint64_t value)
{
    const auto low = static_cast<uint32_t>(value);
    const auto high = static_cast<uint32_t>(value >> 32);
    HValue part;
    mail->SetProperty(counter.low, part.SetInt(static_cast<int32_t>(low)));
    mail->SetProperty(counter.high, part.SetInt(static_cast<int32_t>(high)));
    mail->SetProperty(counter.older, part.SetInt(static_cast<int32_t>(high != 0 || low >= kOlderMaximum ? kOlderMaximum : low)));
}

// The parts hold unsigned values in the stored integer's 32 bits.
// A counter still in the older form moves to the 64-bit form when read.
uint64_t Read(const Counter& counter)
{
    HObject* mail = GetPersonalMailObject();
    const HValue* low = mail->GetProperty(counter.low);
    const HValue* high = mail->GetProperty(counter.high);
    if (!low->IsEmpty() && !high->IsEmpty())
        return (static_cast<uint64_t>(high->GetDWord()) << 32) | low->GetDWord();
    const uint64_t older = mail->GetProperty(counter.older)->GetDWord();
    Store(mail, counter, older);
    return older;
}

}  // namespace

uint64_t GetReceptSize() { return Read(kReceived); }
uint64_t GetSentSize() { return Read(kSent); }
uint64_t GetNoteSize() { return Read(kNote); }

void AdjustMailSize(bool isReceived, bool isSent, bool isNote, bool subtract, uint64_t size)
{
    const Counter* counter = isReceived ? &kReceived : isSent ? &kSent : isNote ? &kNote : nullptr;
    if (!counter)
        return;
    const uint64_t current = Read(*counter);
    const uint64_t next = subtract ? (size > current ? 0 : current - size) : current + size;
    Store(GetPersonalMailObject(), *counter, next);
}
