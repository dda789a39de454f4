// HNotifyMail: the reader of notification mails that other products send
// (alerts that are not ordinary mail and go to the user's notification list
// instead of the inbox). Receiving asks it about each downloaded message
// from the header block and a short body excerpt only. This base knows no
// product's format and is meant for no user, so it recognises nothing; the
// readers of the notification service derive from it.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

class HNotifyMail {
public:
    virtual ~HNotifyMail() = default;
    // True when the message is a notification mail that this reader can read;
    // the reader then keeps what it read until Reset.
    virtual bool Recognise(const char* headerBlock, uint32_t headerLength, const char* bodyExcerpt,
                           uint32_t excerptLength, time_t now, int32_t mode)
    {
        (void)headerBlock, (void)headerLength, (void)bodyExcerpt, (void)excerptLength, (void)now, (void)mode;
        return false;
    }
    // Forgets the last mail read.
    virtual void Reset() {}
    // Whether the mail last recognised is meant for the receiving user.
    virtual bool IsForUser() { return false; }
};

// The reader of one receiving run, or null when no mail is read as a
// notification; the program sets the maker (none: no reader).
using HNotifyMailMaker = std::unique_ptr<HNotifyMail> (*)();
void SetNotifyMailMaker(HNotifyMailMaker maker);
std::unique_ptr<HNotifyMail> MakeNotifyMailReader();
