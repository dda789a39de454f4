// The maker of the notification mail reader that receiving runs use.
#include "QVObject/mail/HNotifyMail.h"

namespace {

HNotifyMailMaker g_maker = nullptr;

}  // namespace

void SetNotifyMailMaker(HNotifyMailMaker maker) { g_maker = maker; }

std::unique_ptr<HNotifyMail> MakeNotifyMailReader() { return g_maker != nullptr ? g_maker() : nullptr; }
