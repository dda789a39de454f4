// Seeded random routes through the real workflow operations (composing and
// sending, approving, rejecting, sending back, confirming for oneself and
// as an agent, cancelling, resending with or without a new choice of
// handlers, adding and replacing handlers, omitted handlers), checked after
// every action by invariants that read the stored requests with a small
// reading of their own, taken from the route rules' text:
//  - a request that is not finished waits for someone who can act: sent
//    back, its applicant holds it with the resend type 3; otherwise the
//    open handlers of its current step hold it, and one of them can act
//    (tried, then rolled back);
//  - nobody stands twice in a step;
//  - nothing archived is lost: every archived result and change entry ever
//    seen stays, saying what it said, and "ChangedMembers" keeps reaching
//    every change entry;
//  - a refusal leaves the store as it was.
// QV_INVARIANT_SEED replays one seed; QV_INVARIANT_SEEDS sets how many run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "RouteTestSupport.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

constexpr int kGroup = 2, kEnq = 3;
constexpr int kHandlers = 6;  // U1..U6 handle and apply; U7 manages; U8 never appears

std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

std::vector<HObject*> Listed(HObject* owner, const char* name)
{
    std::vector<HObject*> items;
    if (auto* list = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr))
        for (HIterator* each = list->GetIterator(); each->HasNext();)
            if (HObject* item = each->GetNext())
                items.push_back(item);
    return items;
}

uint32_t IdOf(HObject* object)
{
    return InterfaceOf<HPersist>(object)->GetID();
}

// How a step reads by the route rules: its members up to the first omitted
// handler, which counts as passed; a Group step passes at its first
// approval, any other when every member read has acted; an "Enq" step has
// nobody who could act and so never holds the route. Once the decision
// step is passed, the steps after it only ask to confirm: they pass when
// everyone read has confirmed.
struct StepReading {
    bool passed = false;
    std::vector<uint32_t> open;
};

StepReading Read(HObject* step, bool decided)
{
    StepReading reading;
    const int type = step->GetProperty("ParallelType")->GetInt();
    bool omitted = false, approved = false, read = false;
    for (HObject* member : Listed(step, "Members")) {
        const uint32_t uid = member->GetProperty("UID")->GetDWord();
        if (uid == 0) {
            omitted = true;
            break;
        }
        read = true;
        const std::string result = Text(member, "Result");
        if (result.empty())
            reading.open.push_back(uid);
        approved = approved || result == "Approve";
    }
    if (type == kEnq)
        reading.passed = true;
    else if (type == kGroup && !decided)
        reading.passed = approved || omitted;
    else
        reading.passed = reading.open.empty() && (read || omitted);
    return reading;
}

class RouteInvariants : public RouteTest {
public:
    void SetUp() override
    {
        RouteTest::SetUp();
        ASSERT_TRUE(main.Commit(0));
        for (HSQLiteDatabase* store : {&main, &workflow})
            sqlite3_exec(store->GetConnection(), "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY", nullptr,
                         nullptr, nullptr);
    }

    // The form's route: 1-4 steps, one decision step (Serial, Parallel or
    // Group), other steps of any type or a lone omitted handler.
    std::string MakeRoute(std::mt19937& random)
    {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int steps = 1 + pick(4);
        const int decision = pick(steps);
        std::string route;
        for (int i = 0; i < steps; ++i) {
            route += i ? " | " : "";
            if (i == decision)
                route += std::string("D*") + "SPG"[pick(3)] + ":";
            else
                route += std::string(1, "SPGEC"[pick(5)]) + ":";
            if (i != decision && pick(6) == 0) {
                route += "0";
                continue;
            }
            std::vector<int> places;
            for (int m = 1 + pick(3); m > 0; --m) {
                const int place = 1 + pick(kHandlers);
                if (std::find(places.begin(), places.end(), place) == places.end())
                    places.push_back(place);
            }
            for (size_t p = 0; p < places.size(); ++p)
                route += (p ? "," : "") + std::to_string(places[p]);
        }
        return route;
    }

    HProperties& Parameters(const std::vector<std::pair<std::string, uint32_t>>& values)
    {
        host.parameters.DeleteAll();
        host.parameters.Add("Omission")->GetValue().SetString("省略");
        for (const auto& [name, value] : values)
            host.parameters.Add(name.c_str())->GetValue() = IdValue(value);
        return host.parameters;
    }

    // --- the invariants ----------------------------------------------------

    // Some action of the user goes through; the store is rolled back after.
    bool CanAct(uint32_t requestID, uint32_t user)
    {
        EXPECT_TRUE(workflow.Commit(0));
        As(FindRegisteredUser(user));
        for (HandleAction action : {HandleAction::Approve, HandleAction::Confirm}) {
            if (ThrownCode<HToolsException>([&] { ProcessHandle(requestID, action, HValue(), 0, {}); }) == -1) {
                // Forget the action, then load the root again.
                workflow.Reset();
                EXPECT_TRUE(workflow.CommitAndReload(0));
                return true;
            }
            EXPECT_FALSE(workflow.HasChanges()) << "a refused probe left a change";
        }
        return false;
    }

    // Empty when the request waits as it should, else what is wrong.
    std::string WaitFault(uint32_t requestID)
    {
        HWorkFlowWork* work = GetWork(requestID);
        const std::string status = Text(work, "Status");
        if (status == "WorkApprove" || status == "WorkReject" || status == "WorkCancel")
            return "";
        const uint32_t applicant = work->GetProperty("UID")->GetDWord();
        if (work->GetProperty("SentBack")->GetInt() != 0) {
            if (!BoxHolds(applicant, "Handle", requestID) || GetCurrentType(work, applicant) != 3)
                return "sent back, but its applicant does not hold it to send it again";
            return "";
        }
        HObject* current = nullptr;
        StepReading reading;
        bool decided = false;
        for (HObject* step : Listed(work, "Titles")) {
            reading = Read(step, decided);
            if (!reading.passed) {
                current = step;
                break;
            }
            decided = decided || step->GetProperty("Decision")->GetInt() != 0;
        }
        if (!current)
            return "every step is passed, but it is " + status;
        if (reading.open.empty())
            return "its current step has nobody open";
        for (uint32_t user : reading.open)
            if (!BoxHolds(user, "Handle", requestID))
                return "open handler " + std::to_string(user) + " does not hold it";
        for (uint32_t user : reading.open)
            if (CanAct(requestID, user))
                return "";
        return "none of its open handlers can act";
    }

    // Empty when no step holds a handler twice.
    std::string TwiceFault(uint32_t requestID)
    {
        for (HObject* step : Listed(GetWork(requestID), "Titles")) {
            std::set<uint32_t> seen;
            for (HObject* member : Listed(step, "Members")) {
                const uint32_t uid = member->GetProperty("UID")->GetDWord();
                if (uid != 0 && !seen.insert(uid).second)
                    return "user " + std::to_string(uid) + " stands twice in step " + std::to_string(IdOf(step));
            }
        }
        return "";
    }

    // Every archived result and change entry of the request by id, with
    // what it says; the change entries "ChangedMembers" reaches.
    void Archive(uint32_t requestID, std::map<uint32_t, std::string>& kept, std::set<uint32_t>& listed)
    {
        HWorkFlowWork* work = GetWork(requestID);
        for (HObject* step : Listed(work, "Titles"))
            for (HObject* member : Listed(step, "Members")) {
                for (HObject* entry : Listed(member, "ResultHistories"))
                    kept[IdOf(entry)] = "result " + std::to_string(entry->GetProperty("UID")->GetDWord()) + " " +
                                        Text(entry, "Result");
                for (HObject* entry : Listed(member, "Histories"))
                    kept[IdOf(entry)] = "change " + std::to_string(entry->GetProperty("UID")->GetDWord()) + ">" +
                                        std::to_string(entry->GetProperty("NewUID")->GetDWord());
            }
        auto* map = dynamic_cast<HTimeStampMap*>(work->GetRelation("ChangedMembers", RELATION_MAP, nullptr));
        if (!map)
            return;
        HBTreeFlagsScope<HTimeStampItem> flags(map);
        map->SetCanIterate(1);
        for (HIterator* each = map->Iterate(); each->HasNext();)
            if (HObject* entry = each->GetNext())
                listed.insert(IdOf(entry));
    }

    std::string ArchiveFault(uint32_t requestID, std::map<uint32_t, std::string>& ledger, std::set<uint32_t>& changes)
    {
        std::map<uint32_t, std::string> now;
        std::set<uint32_t> listed;
        Archive(requestID, now, listed);
        for (const auto& [id, said] : ledger) {
            auto found = now.find(id);
            if (found == now.end())
                return "lost " + said + " (" + std::to_string(id) + ")";
            if (found->second != said)
                return "entry " + std::to_string(id) + " said " + said + ", now " + found->second;
        }
        for (uint32_t id : changes)
            if (!listed.count(id))
                return "ChangedMembers lost entry " + std::to_string(id);
        for (const auto& [id, said] : now) {
            ledger[id] = said;
            if (said.rfind("change", 0) == 0 && !listed.count(id))
                return "change entry " + std::to_string(id) + " is not in ChangedMembers";
            if (said.rfind("change", 0) == 0)
                changes.insert(id);
        }
        return "";
    }

    // --- the driver ----------------------------------------------------------

    // One seed: false when an invariant failed.
    bool RunSeed(uint32_t seed)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        // The seeds share the store: a request's route is its own, and
        // each seed sets the root's modes.
        const bool open = seed % 2 == 0;  // the default manager mode, or U7 named
        GetRoot()->RemoveProperty("Authorize");
        SetIds(GetRoot(), "Managers", {});
        if (!open)
            SetRootManagers({people[6]});
        GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
        std::ostringstream trace;
        trace << "QV_INVARIANT_SEED=" << seed << (open ? " (open mode)" : "") << "\n";
        std::vector<uint32_t> ids, forms, applicants;
        for (int q = 0; q < 2; ++q) {
            const std::string route = MakeRoute(random);
            HTarget* form = NewForm(("F" + std::to_string(q)).c_str(), nullptr);
            SetFormRoute(form, route);
            forms.push_back(form->GetID());
            applicants.push_back(UID(1 + pick(kHandlers)));
            As(FindRegisteredUser(applicants.back()));
            trace << "R" << q << " of " << applicants.back() << ": " << route << "\n";
            uint32_t sent = 0;
            EXPECT_EQ(ThrownCode<HToolsException>([&] {
                          WorkCreate(Parameters({{"ID", form->GetID()}}), {});
                          sent = WorkSend();
                      }),
                      -1)
                << trace.str();
            if (sent == 0)
                return false;
            ids.push_back(sent);
        }
        EXPECT_TRUE(workflow.Commit(0));
        std::vector<std::map<uint32_t, std::string>> ledgers(2);
        std::vector<std::set<uint32_t>> changes(2);
        for (int action = 1; action <= 40; ++action) {
            const int q = pick(2);
            const uint32_t id = ids[q];
            auto someone = [&]() -> uint32_t {
                std::vector<uint32_t> holders;
                for (int p = 1; p <= kHandlers; ++p)
                    if (BoxHolds(UID(p), "Handle", id))
                        holders.push_back(UID(p));
                const int roll = pick(10);
                if (roll < 6 && !holders.empty())
                    return holders[pick(static_cast<int>(holders.size()))];
                if (roll < 8)
                    return applicants[q];
                return UID(1 + pick(7));
            };
            const uint32_t user = someone();
            As(FindRegisteredUser(user));
            std::vector<HObject*> steps = Listed(GetWork(id), "Titles");
            HObject* step = steps[pick(static_cast<int>(steps.size()))];
            const uint32_t other = UID(1 + pick(kHandlers));
            std::ostringstream what;
            std::function<void()> call;
            const int kind = pick(100);
            if (kind < 55) {
                const int word = pick(4);
                const uint32_t agentFor = word == 3 && pick(4) == 0 ? other : 0;
                DismissFlags flags;
                flags.resent = flags.rejected = flags.cancelled = pick(3) == 0;
                what << "handle " << "ARBC"[word] << " by " << user << (agentFor ? " for " : "")
                     << (agentFor ? std::to_string(agentFor) : "") << (flags.resent ? " dismissing" : "");
                call = [=] { ProcessHandle(id, static_cast<HandleAction>(word), HValue(), agentFor, flags); };
            } else if (kind < 60) {
                As(FindRegisteredUser(applicants[q]));
                what << "cancel";
                call = [=] { CancelWork(id, HValue()); };
            } else if (kind < 75) {
                As(FindRegisteredUser(applicants[q]));
                // Sometimes the applicant chooses the step's handlers anew
                // (an omitted handler on a step that is not deciding).
                std::vector<std::pair<std::string, uint32_t>> chosen = {{"ReSend", 1}};
                std::string choice;
                if (pick(3) == 0) {
                    const bool omit = pick(4) == 0 && step->GetProperty("Decision")->GetInt() == 0;
                    const int count = omit ? 1 : 1 + pick(3);
                    for (int i = 0; i < count; ++i) {
                        const uint32_t handler = omit ? 0 : UID(1 + pick(kHandlers));
                        chosen.emplace_back("In" + std::to_string(IdOf(step)), handler);
                        choice += " " + std::to_string(handler);
                    }
                }
                what << "resend" << (choice.empty() ? "" : " choosing") << choice;
                const uint32_t form = forms[q];
                call = [=, this] {
                    WorkCreate(Parameters({{"ID", form}, {"WID", id}, {"ReSend", 1}}), {});
                    // The draft's steps have ids of their own: the choice
                    // names the draft step standing for the request's.
                    std::vector<std::pair<std::string, uint32_t>> named;
                    for (const auto& [name, value] : chosen) {
                        if (name.rfind("In", 0) == 0)
                            for (HObject* draftStep : Listed(GetEditingWork(), "Titles"))
                                if ("In" + std::to_string(draftStep->GetProperty("srcTID")->GetDWord()) == name)
                                    named.emplace_back("In" + std::to_string(IdOf(draftStep)), value);
                        if (name.rfind("In", 0) != 0)
                            named.emplace_back(name, value);
                    }
                    WorkRouteAll(Parameters(named), true);
                    WorkReSend();
                };
            } else if (kind < 97) {
                const uint32_t changer = pick(3) ? applicants[q] : open ? user : UID(7);
                As(FindRegisteredUser(changer));
                const uint32_t stepID = IdOf(step);
                if (kind < 86) {
                    what << "add " << other << " to step " << stepID << " by " << changer;
                    call = [=] { AddWorkMember(id, stepID, other, HValue()); };
                } else {
                    std::vector<HObject*> members = Listed(step, "Members");
                    const uint32_t memberID = IdOf(members[pick(static_cast<int>(members.size()))]);
                    what << "change member " << memberID << " of step " << stepID << " to " << other << " by "
                         << changer;
                    call = [=] { ChangeWorkMember(id, stepID, memberID, other, HValue()); };
                }
            } else {
                const bool allow = GetRoot()->GetProperty("AllowChangeRoute")->GetInt() == 0;
                GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(allow ? 1 : 0));
                what << "route changes " << (allow ? "on" : "off");
            }
            const int code = call ? ThrownCode<HToolsException>(call) : -1;
            trace << action << ". R" << q << " " << what.str() << ": " << code << "\n";
            if (code != -1) {
                EXPECT_FALSE(workflow.HasChanges()) << trace.str() << "the refusal left a change";
            }
            EXPECT_TRUE(workflow.Commit(0));
            EXPECT_TRUE(main.Commit(0));
            for (int each = 0; each < 2; ++each) {
                for (const std::string& fault : {TwiceFault(ids[each]), ArchiveFault(ids[each], ledgers[each], changes[each]),
                                                 WaitFault(ids[each])})
                    EXPECT_EQ(fault, "") << trace.str() << "R" << each;
            }
            if (::testing::Test::HasFailure())
                return false;
        }
        return true;
    }

};

TEST_F(RouteInvariants, HoldOverRandomRoutes)
{
    if (const char* seed = std::getenv("QV_INVARIANT_SEED")) {
        RunSeed(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)));
        return;
    }
    const char* seeds = std::getenv("QV_INVARIANT_SEEDS");
    const int count = seeds ? std::atoi(seeds) : 600;
    for (int seed = 0; seed < count; ++seed)
        if (!RunSeed(0x1a7e0000u + static_cast<uint32_t>(seed)))
            return;
}

} // namespace
