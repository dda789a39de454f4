// HNoticeHistoryList: a user's update-notice history (class
// "NoticeHistoryList"), a recycle list of HNoticeHistory entries, newest
// last. Adding an entry for a source that already has one moves and refills
// that entry unless the list allows overlaps; a full list lets its oldest
// entries go only once they are SaveDays old. Iteration follows the stored
// order, or a sorted view when "Sort" names a kind. SaveDays, CanOverlap and
// the sort live for the request only.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HRecycleList.h"

class HNoticeHistory;

class HNoticeHistoryList : public HRecycleList {
public:
    static constexpr const char* kClassName = "NoticeHistoryList";

    enum class SortKind { kNone, kModifier, kEventTime, kSubject, kTimeStamp };

    // What one entry records, in the order AddHistory stores it.
    struct Fields {
        int32_t kind = 0;
        uint32_t oid = 0;
        const char* subject = "";
        const char* data = "";
        HValue eventTime;
        HValue timeStamp;
        HValue creationTime;
        uint32_t creatorID = 0;
        const char* creator = "";
        uint32_t modifierID = 0;
        const char* modifier = "";
        uint32_t aid1 = 0;
        uint32_t aid2 = 0;
        int32_t operation = 0;
    };

    explicit HNoticeHistoryList(HDatabase* store) : HRecycleList(store) {}
    ~HNoticeHistoryList() override = default;

    // "Sort" (text), "SaveDays" (kept only above 0), "CanOverlap" (non-zero
    // is true); everything else as HRecycleList.
    using HRecycleList::SetProperty;
    void SetProperty(const char* name, int value) override;
    void SetProperty(const char* name, const char* text) override;
    int SetProperty(const char* name, const HValue& value) override;
    const char* ClassName() const override { return kClassName; }

    // With a removed list the entry is emptied and kept; without one it is
    // deleted, except while it only moves to the end.
    int DisposeElement(HPersist* element) override;
    // With a limit reached, lets the oldest entries go while they are at
    // least SaveDays old; 0 when nothing had to be done.
    int TrimToLimit() override;

    // The stored order, or the sorted view, forward or backward by "Reverse".
    HIterator* GetIterator() override;
    int HasNext() override;
    HObject* GetNext() override;

    // Records one entry (see the class comment) and returns it.
    HNoticeHistory* AddHistory(const Fields& fields);
    // The id of the newest entry of the same source, or 0.
    uint32_t FindSameSource(int32_t kind, uint32_t oid, uint32_t aid1, uint32_t aid2);

    void SetSortKind(SortKind kind);
    SortKind GetSortKind() const { return m_sortKind; }
    static SortKind ParseSortKind(const char* text);
    void SetSaveDays(int32_t days);
    int32_t GetSaveDays() const { return m_saveDays; }
    void SetCanOverlap(bool canOverlap) { m_canOverlap = canOverlap; }

private:
    bool IsSorted() const { return m_sortKind != SortKind::kNone; }
    void SetReverse(bool reverse);
    void PrepareSortedView();
    // Steps the sorted-view position past entries that left the list.
    void SkipDeparted();

    int32_t m_saveDays = 1;
    bool m_canOverlap = false;
    bool m_reverse = false;
    bool m_moving = false;
    SortKind m_sortKind = SortKind::kNone;
    bool m_viewBuilt = false;
    bool m_viewSorted = false;
    std::vector<HNoticeHistory*> m_view;
    // Position in m_view; -1 or m_view.size() when done.
    int64_t m_viewPosition = -1;
};

void RegisterNoticeHistoryListClass();
