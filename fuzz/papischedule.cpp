// The Schedule service's readers of follows, candidates, members, the
// free-time search and operations over any SOAP body: none crashes, a
// reader that finds nothing leaves its outputs as they were, counts are
// never negative, and a candidate's bound fails only with 19106.
#include <cstdint>
#include <ctime>
#include <string>

#include "FuzzSupport.h"
#include "QV/papi/HPApiScheduleParamsFinder.h"
#include "QV/papi/PApiEnvelope.h"
#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

// One finder serves all the reads. Outputs used more than once are set back before the next read,
// because an earlier reader may have found something and changed them.
void ReadSchedule(HXPathDocument& document, int32_t i, const std::string& name)
{
    HPApiScheduleParamsFinder f(&document);
    uint32_t id = 7;
    if (!f.GetFollowEventId(i, id))
        FUZZ_CHECK(id == 7);
    HBasicString<> text("unchanged");
    if (!f.GetFollowContent(i, text))
        FUZZ_CHECK(std::string(text.GetText()) == "unchanged");
    // A full date is the marker here, so a change to the year, month or day alone shows. The
    // parentheses in the check keep the commas inside the braces from splitting the macro's
    // arguments.
    HDate date{1999, 9, 9};
    if (!f.GetFollowDate(i, date))
        FUZZ_CHECK(date == (HDate{1999, 9, 9}));
    // Both halves of the key must stay at 7 unless the whole key is found.
    uint32_t event = 7, follow = 7;
    if (!f.GetFollowId(i, event, follow))
        FUZZ_CHECK(event == 7 && follow == 7);
    FUZZ_CHECK(f.CountCandidates() >= 0);
    FUZZ_CHECK(f.CountMembers() >= 0);
    id = 7;
    if (!f.GetCandidateEventId(i, id))
        FUZZ_CHECK(id == 7);
    id = 7;
    if (!f.GetCandidateFacilityId(i, id))
        FUZZ_CHECK(id == 7);
    for (const char* bound : {"start", "end"}) {
        try {
            // The bound has two outputs, a local time that starts invalid and an instant that
            // starts at 7. When nothing is found neither may be set, so no caller sees one without
            // the other.
            HDateTime local = HDateTime::None();
            time_t instant = 7;
            if (!f.GetCandidateBound(i, bound, local, instant))
                FUZZ_CHECK(instant == 7 && !local.IsValid());
        } catch (const HQVException& e) {
            FUZZ_CHECK(e.GetCode() == 19106);
        }
    }
    // The input's own name is tried beside the three fixed kinds.
    for (const char* kind : {"user", "organization", "facility", name.c_str()}) {
        id = 7;
        if (!f.GetMemberId(i, kind, id))
            FUZZ_CHECK(id == 7);
    }
    int32_t minutes = 7;
    if (!f.GetSearchTime(minutes))
        FUZZ_CHECK(minutes == 7);
    text = "unchanged";
    if (!f.GetSearchCondition(text))
        FUZZ_CHECK(std::string(text.GetText()) == "unchanged");
    for (const char* attribute : {"type", "date", "event_id", name.c_str()}) {
        text = "unchanged";
        if (!f.GetOperationText(i, attribute, text))
            FUZZ_CHECK(std::string(text.GetText()) == "unchanged");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The position is 1, 2 or 3: a byte of 8 gives 1 + 8 % 3 = 3.
    const int32_t i = 1 + input.TakeByte() % 3;
    const std::string name = input.TakePart();
    const std::string body = input.TakeRest();
    HXPathDocument document;
    if (ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) != 0)
        return 0;
    ReadSchedule(document, i, name);
    return 0;
}
