// HCalendarFollowNotifyList: the signed-in user's notifications about
// comments on schedule events, newest "MTime" first, gathered from the
// user's follow list and the "Schedule" notifications. "DataCount" answers
// how many of them the user has not read yet.
#pragma once

#include "QVObject/notify/WhatsNewMerge.h"
#include "TXTools/values/HValue.h"

class HCalendarFollowNotifyList : public HWhatsNewList {
public:
    const HValue* GetProperty(const char* name) override;
    // 0: both sources; any other value: the notifications only. A new mode
    // makes the next walk gather afresh.
    void SetMode(int32_t mode);

protected:
    void Gather(std::vector<HObject*>& rows) override;

private:
    int32_t UnreadCount();

    int32_t m_mode = 0;
    uint32_t m_countedLoad = 0;
    int32_t m_unread = 0;
};

namespace HAlertLogic {

// The process's follow notification list, set to the mode.
HCalendarFollowNotifyList* GetCalendarFollowNotifyList(int32_t mode);

} // namespace HAlertLogic
