// HCalendarSearchCollection: the events of a date range that match the
// search text, as the shared schedule map lists them for a page (once per
// day they fall on, or once with IDCheck), the page's Rows of them after
// the first Position. Besides the events' own fields it finds an event by
// the name of its company ("CompanyID" among the search fields), and never
// shows an event of a company whose address book the user may not read.
#pragma once

#include "QVObject/schedule/HEventDateList.h"

class HCalendarSearchCollection : public HEventDateList {
public:
    using HEventDateList::HEventDateList;

    // "ItemCount": the events listed; "IsNext": 1 when the listing stopped
    // at Position + Rows (else 0); then the list's own names.
    const HValue* GetProperty(const char* name) override;
    // From the first entry after Position; HInvalidArgumentException when
    // fewer are listed.
    HIterator* GetIterator() override;
    // With "CompanyID" among the search fields: false for an event of a
    // company the user may not read, true when the company's name holds
    // the text; else as every search.
    int MatchProperty(HObject* event, const char* name, const char* text) override;
    bool ContainsEvent(uint32_t id) { return ContainsID(id) != 0; }

private:
    HValue m_answer;
};
