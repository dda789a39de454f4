// HBannerCalendarCollection: the banner events of a date range (events
// shown as a bar over several days), each once, with the date on which it
// was found, as the shared schedule map lists them for a page. The page
// draws them in lines: one line per banner, or with ViewSor set, packed,
// so that a banner joins the first line whose last banner ends before its
// date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QVObject/schedule/HEventDateList.h"

class HBannerCalendarCollection : public HEventDateList {
public:
    using HEventDateList::HEventDateList;

    // "Count": the banners; "LineCount": the lines; "IsParagraph": true
    // before the walk and after the last banner of a line, else false;
    // then the list's own names.
    const HValue* GetProperty(const char* name) override;
    HIterator* GetIterator() override;
    HObject* GetNext() override;

    // Empties the banners and their lines.
    void ResetLines(int32_t viewSor);
    // A banner found on date that ends on end; one already listed is not
    // listed again.
    void AddBanner(const HDate& date, uint32_t id, const HDate& end);

private:
    struct Line {
        size_t last;  // index of the line's last banner
        HDate end;    // the day it ends
    };

    bool IsLineEnd(size_t index) const;

    int32_t m_viewSor = 0;
    std::vector<Line> m_lines;
    // The index of the banner handed out last, or none before the walk.
    size_t m_handedOut = kNone;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    HValue m_answer;
};
