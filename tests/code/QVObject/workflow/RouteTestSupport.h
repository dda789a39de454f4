// Helpers of the route tests: acting on a request as one of the fixture's
// people by a short word ("A" approve, "R" reject, "B" send back, "C"
// confirm, "D" confirm that dismisses where it may, "X" cancel) and reading
// the boxes and types back.
#pragma once

#include <string>
#include <vector>

#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "objects/model/HIterator.h"

class RouteTest : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(8);
    }
    // A sent request of people[applicant - 1], handed to its first handlers.
    HWorkFlowWork* Send(const std::string& route, int applicant = 8, int32_t serial = 1)
    {
        HWorkFlowWork* work = NewWork(people.at(applicant - 1), route);
        work->SetProperty("SerialNo", HValue().SetInt(serial));
        UpdateReceivers(work);
        return work;
    }
    uint32_t UID(int place) const { return people.at(place - 1)->GetID(); }
    // The code the word's action gives as people[place - 1]; -1 for success.
    int Act(HWorkFlowWork* work, int place, char word, int agentForPlace = 0)
    {
        As(people.at(place - 1));
        const uint32_t agentFor = agentForPlace ? UID(agentForPlace) : 0;
        const uint32_t id = work->GetID();
        return ThrownCode<HToolsException>([&] {
            if (word == 'X') {
                CancelWork(id, HValue().SetString("stop"));
                return;
            }
            DismissFlags dismiss;
            dismiss.resent = dismiss.rejected = dismiss.cancelled = word == 'D';
            const HandleAction action = ChooseHandleAction(word == 'A', word == 'R', word == 'B',
                                                           word == 'C' || word == 'D');
            ProcessHandle(id, action, HValue().SetString("ok"), agentFor, dismiss);
        });
    }
    // Runs "1A 2R ..." and collects the codes ("-1" for success).
    std::string Run(HWorkFlowWork* work, const std::string& script)
    {
        std::string codes;
        for (size_t i = 0; i + 1 < script.size(); i += 3) {
            const int place = script[i] - '0';
            codes += (codes.empty() ? "" : " ") + std::to_string(Act(work, place, script[i + 1]));
        }
        return codes;
    }
    std::string Status(HWorkFlowWork* work) { return work->GetProperty("Status")->GetString(); }
    bool Holds(int place, const char* box, HWorkFlowWork* work) { return BoxHolds(UID(place), box, work->GetID()); }
    int Type(HWorkFlowWork* work, int place) { return GetCurrentType(work, UID(place)); }
    std::vector<uint32_t> BoxIds(int place, const char* box)
    {
        std::vector<uint32_t> ids;
        if (HCollection* list = FindBox(FindWorkBoxes(UID(place)), box))
            for (HIterator* each = list->GetIterator(); each->HasNext();)
                ids.push_back(each->GetNext()->GetID());
        return ids;
    }
    HObject* StepAt(HWorkFlowWork* work, int index)
    {
        HIterator* each = InterfaceOf<HCollection>(work->GetObject("Titles"))->GetIterator();
        for (int i = 0; i < index; ++i)
            each->GetNext();
        return each->GetNext();
    }
    HTarget* MemberAt(HWorkFlowWork* work, int step, int index)
    {
        HIterator* each = InterfaceOf<HCollection>(StepAt(work, step)->GetObject("Members"))->GetIterator();
        for (int i = 0; i < index; ++i)
            each->GetNext();
        return InterfaceOf<HTarget>(each->GetNext());
    }
};
