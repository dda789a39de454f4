// HNoticeHistory: one entry of a user's update-notice history (class
// "NoticeHistory"). The History* names are stored on the entry itself;
// every other name a page or builder sets goes to the child "Parameters",
// from which "URLParameter" makes the query of the link back to the source.
// A few names are computed on read: the kind flags ("IsMail", ...), the
// sort position "HistoryIndex" and "HistoryCheckTimeStamp".
#pragma once

#include <cstdint>

#include "objects/model/HTarget.h"

// The sources an entry can describe (its "HistoryDataType").
enum HNoticeHistoryKind : int32_t {
    NOTICE_MEMO = 0,
    NOTICE_WORKFLOW = 1,
    NOTICE_MESSAGE = 2,
    NOTICE_MAIL = 3,
    NOTICE_REPORT = 4,
    NOTICE_FORUM = 5,
    NOTICE_FILE = 6,
    NOTICE_CALENDAR = 7,
    NOTICE_PROJECT = 8,
    NOTICE_AGENT = 9,
    NOTICE_NOTIFY = 10,
    NOTICE_LIBRARY = 11,
};

class HNoticeHistory : public HTarget {
public:
    static constexpr const char* kClassName = "NoticeHistory";
    // An entry counts as recent this many seconds after it was recorded.
    static constexpr int32_t kRecentSeconds = 432000;

    explicit HNoticeHistory(HDatabase* store) : HTarget(store) {}
    ~HNoticeHistory() override = default;

    const HValue* GetProperty(const char* name) override;
    // Every typed overload makes its value and goes through the HValue form.
    void SetProperty(const char* name, const char* text, int32_t length) override;
    void SetProperty(const char* name, const HDateTime& value) override;
    void SetProperty(const char* name, const HTime& value) override;
    void SetProperty(const char* name, const HDate& value) override;
    void SetProperty(const char* name, const time_t& stamp) override;
    void SetProperty(const char* name, double value) override;
    void SetProperty(const char* name, uint32_t value) override;
    void SetProperty(const char* name, int value) override;
    void SetProperty(const char* name, const HBasicString<>& text) override;
    void SetProperty(const char* name, const char* text) override;
    int SetProperty(const char* name, const HValue& value) override;
    // "OwnWorkFlowParameter" (name): the stored property of that name on the
    // entry itself, never a parameter; anything else the empty value.
    const HValue* Call(const char* method, HArgs& args) override;
    const char* ClassName() const override { return kClassName; }

    // Removes every stored property and every parameter (both objects
    // marked modified), so the entry can be filled anew.
    void Empty();

    int32_t GetKind();
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    // The seconds of a time-stamp property, 0 for any other value.
    int32_t GetStampSeconds(const char* name);
    // The parameter of that name, or the empty value.
    const HValue& GetParameter(const char* name);

    // True for the names stored on the entry rather than in "Parameters".
    static bool IsReservedName(const char* name);
    // The first 100 characters followed by "..." when the text is longer.
    static HBasicString<> CutText(const char* text);

private:
    HTarget* Parameters(bool create);
    const HValue* URLParameter();

    int32_t m_index = 0;
};

// Both stored classes of the notice history.
void RegisterNoticeHistoryClasses();
