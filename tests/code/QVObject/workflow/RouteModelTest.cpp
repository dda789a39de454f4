// The route state machine against RouteModel: seeded random routes, three
// requests live at once, random actions by random users (guests, users who
// may not read, agents, the manager), the store committed after each
// change and reopened every 25 actions. After every action the refusal
// code, the stored status, step and member results, the current types,
// every user's boxes and the users newly waiting equal the model's, a
// refusal leaves no change behind, and every request waits for someone who
// can act or is final. The requests are composed and sent as their
// applicants do, and sent again after a send-back. The routes run in
// three shards, so that they run side by side; QV_MODEL_SEED replays one
// route, QV_MODEL_ROUTES sets how many run in all (3000, three requests
// each, unless set).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "RouteModel.h"
#include "RouteTestSupport.h"
#include "objects/model/HRecord.h"

namespace {

using route_model::World;

// The list lives outside the fixture because the hook in SetUp captures nothing. Entries are
// (stored request ID, user), in the order they were announced, until TakeAnnounced empties them.
std::vector<std::pair<uint32_t, uint32_t>>& Announced()
{
    static std::vector<std::pair<uint32_t, uint32_t>> announced;
    return announced;
}

// Runs each action on the store and on the model, then compares the two as text. Index q ties the
// sides together: model.requests[q], ids[q] and forms[q] belong to the same request, so all three
// are filled in the same order and cleared together.
class RouteModelRun : public RouteTest {
public:
    void SetUp() override
    {
        RouteTest::SetUp();
        // This makes nine people. Draws with pick(8) stay among the first eight, while pick(9) can
        // also choose the manager as the acting user or as the one an agent acts for.
        people.push_back(NewUser("M"));  // the workflow manager, never a handler
        for (HTarget* person : people)
            model.users.insert(person->GetID());
        model.manager = people.back()->GetID();
        // Raw IDs are kept here because a request can be announced before WorkSend has returned
        // its ID to RunRoute. TakeAnnounced turns them into places once ids is complete.
        GetWorkFlowNoticeHooks().requestPending = [](HObject* work, uint32_t user) {
            Announced().emplace_back(work->GetID(), user);
        };
    }
    // The hooks outlive the fixture, so the callback is taken out again; otherwise later tests
    // would go on filling the list.
    void TearDown() override { GetWorkFlowNoticeHooks().requestPending = nullptr; }

    void FreshStore(int route)
    {
        // The store is closed before its file is removed. The ASSERT macros return from the
        // function they stand in, which is why FreshStore and Reopen are void.
        ASSERT_TRUE(workflow.Close(nullptr));
        std::filesystem::remove(path);
        // SQLite may keep a rollback journal beside the database. Removing a file that is not
        // there only returns false, so neither removal needs a check first.
        std::filesystem::remove(path.string() + "-journal");
        path = scratch / ("route" + std::to_string(route) + ".odbx");
        ASSERT_TRUE(workflow.Create(path.c_str(), 3, nullptr)) << workflow.GetErrorText();
        Fast();
        // The manager is set in the store's root, so each new store needs it again, whereas the
        // people themselves are kept from route to route.
        SetRootManagers({people.back()});
        ASSERT_TRUE(workflow.Commit(0));
    }
    void Reopen()
    {
        // The commit comes first so that closing loses nothing. Afterwards the objects are read
        // anew from the file, which is why RunRoute keeps request and form IDs rather than
        // pointers across actions.
        ASSERT_TRUE(workflow.Commit(0));
        ASSERT_TRUE(workflow.Close(nullptr));
        HDatabaseException error(0);
        ASSERT_TRUE(workflow.Open(path.c_str(), 3, &error, 0, nullptr));
        Fast();
    }
    void Fast() { sqlite3_exec(workflow.GetConnection(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr); }

    // A route of 1-10 steps with one decision step (Serial, Parallel or
    // Group, 1-4 handlers), omitted handlers elsewhere, Confirm steps after
    // the decision step except in one route of five.
    route_model::Request MakeRoute(std::mt19937& random, std::string& text)
    {
        // Gives 0 to n - 1 and uses up one number of the generator; n must not be 0. The sequence
        // of draws defines the route, so adding, dropping or moving a draw changes what every seed
        // stands for.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        route_model::Request request;
        const int steps = 1 + pick(10);
        const int decision = pick(steps);
        // True four times in five. Steps before the decision step then draw from the first four
        // letters of SPGEC, and those after it are all Confirm. Otherwise any of the five types
        // may stand on either side.
        const bool placed = pick(5) != 0;
        for (int i = 0; i < steps; ++i) {
            route_model::Step step;
            step.decision = i == decision;
            if (step.decision)
                step.type = pick(3);
            else if (placed)
                step.type = i < decision ? pick(4) : route_model::Confirm;
            else
                step.type = pick(5);
            // An upper bound, as repeated places are skipped below. The first draw always goes in,
            // so a step is never empty.
            const int count = 1 + pick(4);
            std::vector<int> places;
            for (int m = 0; m < count; ++m) {
                int place = 1 + pick(8);
                // Place 0 is an omitted handler. The decision step never gets one, and does not
                // even draw for it.
                if (!step.decision && pick(10) == 0)
                    place = 0;
                // Only real handlers must be unique within a step; 0 may repeat. Draws of 3, 0, 3,
                // 0 leave the places 3, 0, 0.
                if (place != 0 && std::count(places.begin(), places.end(), place))
                    continue;
                places.push_back(place);
                route_model::Member member;
                // UID(0) would look up people.at(-1) and throw, so an omitted handler gets user 0
                // directly.
                member.uid = place ? UID(place) : 0;
                step.members.push_back(member);
            }
            // Writes the same step in the form's notation, with places instead of user IDs, for
            // example "S:3,0 | D*G:1,2 | C:5". The letter is picked by the type's number, so the
            // order of SPGEC must follow the model's step types.
            text += std::string(i ? " | " : "") + (step.decision ? "D*" : "") + "SPGEC"[step.type] + ":";
            for (size_t p = 0; p < places.size(); ++p)
                text += (p ? "," : "") + std::to_string(places[p]);
            request.steps.push_back(step);
        }
        return request;
    }

    static std::string Text(HObject* object, const char* name)
    {
        // A std::string must not be built from a null pointer, so an unset text reads as empty,
        // like an untouched result in the model.
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    static int Int(HObject* object, const char* name) { return object->GetProperty(name)->GetInt(); }
    static int Count(HObject* object, const char* name)
    {
        // A missing list counts as 0, so a member whose result was never archived compares equal
        // to the model's 0.
        auto* list = InterfaceOf<HCollection>(object->GetObject(name));
        return list ? list->GetCount() : 0;
    }
    static std::vector<HObject*> Items(HObject* object, const char* name)
    {
        std::vector<HObject*> items;
        // A null object or a missing list gives no items, so callers can loop over the result
        // without checking.
        if (auto* list = InterfaceOf<HCollection>(object ? object->GetObject(name) : nullptr))
            for (HIterator* each = list->GetIterator(); each->HasNext();)
                items.push_back(each->GetNext());
        return items;
    }

    // Must print character for character what DescribeModel prints, so a field added to one has to
    // be added to the other at the same spot. A member 12 with an empty result and everything else
    // zero reads "12//0/0/0/0()" on both sides.
    std::string DescribeStore()
    {
        std::ostringstream out;
        for (size_t q = 0; q < ids.size(); ++q) {
            HWorkFlowWork* work = GetWork(ids[q]);
            out << "R" << q << " " << Text(work, "Status") << " d" << Int(work, "Decision") << " b"
                << Int(work, "SentBack") << " r" << Int(work, "ReSent") << " c" << Int(work, "Canceled") << "\n";
            for (HObject* step : Items(work, "Titles")) {
                out << " [" << Text(step, "Result") << "] c" << Int(step, "Canceled") << ":";
                for (HObject* m : Items(step, "Members")) {
                    out << " " << Int(m, "UID") << "/" << Text(m, "Result") << "/" << Int(m, "AgentUID") << "/"
                        << Int(m, "ConfirmAgent") << "/" << Int(m, "ExecuteSentBack") << "/"
                        << Count(m, "ResultHistories") << "(";
                    // One entry per replaced handler, in stored order: the user who was replaced,
                    // then + if the change is confirmed and - if not.
                    for (HObject* c : Items(m, "Histories"))
                        out << Int(c, "UID") << (Int(c, "Confirm") ? "+" : "-");
                    out << ")";
                }
                out << "\n";
            }
            // Collected in a map so that the types print by ascending user, whatever order the
            // record holds them in.
            std::map<uint32_t, int> types;
            if (auto* record = InterfaceOf<HRecord>(work->GetObject("CurrentTypes")))
                for (auto p = record->GetValueList().GetHeadPosition(); p; p = p->pNext)
                    types[HRecord::ValueList::ItemAt(p)->GetNumber()] =
                        HRecord::ValueList::ItemAt(p)->GetValue().GetInt();
            out << " types";
            for (auto [user, type] : types)
                out << " " << user << "=" << type;
            out << "\n";
        }
        for (HTarget* person : people) {
            const uint32_t user = person->GetID();
            std::ostringstream line;
            HTarget* boxes = FindWorkBoxes(user);
            // The first letter of each name is the prefix DescribeModel writes, and the boxes come
            // in the same order there.
            for (const char* box : {"Handle", "Recept", "Verify", "Sent"}) {
                std::vector<int> held;
                if (HCollection* list = FindBox(boxes, box))
                    for (HIterator* each = list->GetIterator(); each->HasNext();)
                        held.push_back(Place(each->GetNext()->GetID()));
                // The order within Handle is part of the comparison; for the other boxes only the
                // content counts. Requests 2 and 0 held in that order print as "H2 H0" in Handle
                // but "S0 S2" in Sent. An entry held twice still shows.
                if (std::strcmp(box, "Handle") != 0)
                    std::sort(held.begin(), held.end());
                for (int q : held)
                    line << " " << box[0] << q;
            }
            // People with nothing in their boxes get no line, so it makes no difference whether
            // empty boxes exist or were never created.
            if (!line.str().empty())
                out << "U" << user << line.str() << "\n";
        }
        return out.str();
    }

    // The counterpart of DescribeStore, field by field and in the same order. It only reads the
    // model, so it can also be used for failure messages.
    std::string DescribeModel()
    {
        std::ostringstream out;
        for (size_t q = 0; q < model.requests.size(); ++q) {
            const route_model::Request& r = model.requests[q];
            out << "R" << q << " " << r.status << " d" << r.decision << " b" << r.sentBack << " r" << r.reSent
                << " c" << r.canceled << "\n";
            for (const route_model::Step& step : r.steps) {
                out << " [" << step.result << "] c" << step.canceled << ":";
                for (const route_model::Member& m : step.members) {
                    out << " " << m.uid << "/" << m.result << "/" << m.agent << "/" << m.confirmAgent << "/"
                        << m.executeSentBack << "/" << m.archived << "(";
                    for (const route_model::Change& c : m.changes)
                        out << c.replaced << (c.confirmed ? "+" : "-");
                    out << ")";
                }
                out << "\n";
            }
            out << " types";
            for (auto [user, type] : r.types)
                out << " " << user << "=" << type;
            out << "\n";
        }
        for (HTarget* person : people) {
            const uint32_t user = person->GetID();
            std::ostringstream line;
            // Looked up with find, as operator[] would add an empty entry for each person just by
            // describing the model.
            auto found = model.boxes.find(user);
            if (found != model.boxes.end()) {
                for (int q : found->second.handle)
                    line << " H" << q;
                for (int q : found->second.recept)
                    line << " R" << q;
                for (int q : found->second.verify)
                    line << " V" << q;
                for (int q : found->second.sent)
                    line << " S" << q;
            }
            if (!line.str().empty())
                out << "U" << user << line.str() << "\n";
        }
        return out.str();
    }

    // An ID that is not among the route's requests gives ids.size(), which is 3 once all are sent.
    // No model request has that number, so a stray entry shows up as a difference.
    int Place(uint32_t requestID) const
    {
        return static_cast<int>(std::find(ids.begin(), ids.end(), requestID) - ids.begin());
    }
    // Empties the list, so each comparison covers only what was announced since the last one.
    // Sorting makes the order irrelevant, but a user announced twice for one request still counts
    // twice.
    std::vector<std::pair<int, uint32_t>> TakeAnnounced()
    {
        std::vector<std::pair<int, uint32_t>> taken;
        for (auto [work, user] : Announced())
            taken.emplace_back(Place(work), user);
        Announced().clear();
        std::sort(taken.begin(), taken.end());
        return taken;
    }
    std::vector<std::pair<int, uint32_t>> TakeModelNotices()
    {
        // Has to be a copy, because the model's list is cleared before the result is returned.
        auto taken = model.notices;
        model.notices.clear();
        std::sort(taken.begin(), taken.end());
        return taken;
    }

    // One route: false when it stopped at a difference.
    bool RunRoute(uint32_t seed, int route)
    {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        FreshStore(route);
        // Clears what belongs to one route. The model's users and manager stay, as the people do,
        // and resent keeps counting because the test checks its total over the whole shard.
        model.requests.clear();
        model.boxes.clear();
        model.notices.clear();
        Announced().clear();
        // The new store has not had AllowChangeRoute set, so the model starts with route changes
        // off as well.
        model.allowChange = false;
        ids.clear();
        forms.clear();
        std::vector<int> serials = {1, 2, 3};
        // Lets the order of sending differ from the order of serial numbers: with 3, 1, 2 the
        // request sent first carries the highest number.
        std::shuffle(serials.begin(), serials.end(), random);
        std::string routes;
        for (int q = 0; q < 3; ++q) {
            std::string text;
            route_model::Request request = MakeRoute(random, text);
            // Drawn from the same eight people as the handlers, so an applicant may have to handle
            // their own request.
            request.applicant = UID(1 + pick(8));
            request.serial = serials[q];
            model.requests.push_back(request);
            routes += text + "\n";
            HTarget* form = NewForm(("F" + std::to_string(q)).c_str(), nullptr);
            SetFormRoute(form, text);
            forms.push_back(form->GetID());
            As(FindRegisteredUser(request.applicant));
            // Sending takes the number after the one in the root, so the root gets one less: 2 for
            // a request that is to be number 3.
            GetRoot()->SetProperty("SerialNo", HValue().SetInt(request.serial - 1));
            WorkCreate(Parameters({{"ID", form->GetID()}}), {});
            ids.push_back(WorkSend());
            // The model has no sending step of its own. The applicant's Sent entry is made by
            // hand, then Distribute hands the request to its first handlers.
            model.boxes[request.applicant].sent.insert(q);
            model.Distribute(q);
        }
        EXPECT_TRUE(workflow.Commit(0));
        // Put in front of every failure message. The first line is the setting that replays the
        // route, followed by the three routes in the form's notation.
        const std::string trace = "QV_MODEL_SEED=" + std::to_string(seed) + "\n" + routes;
        EXPECT_EQ(DescribeStore(), DescribeModel()) << trace << "after the distribution";
        EXPECT_EQ(TakeAnnounced(), TakeModelNotices()) << trace;
        // Stops at the first difference, since store and model no longer agree from there on and
        // later messages would only be consequences.
        for (int step = 1; step <= 60 && !::testing::Test::HasFailure(); ++step) {
            std::string what;
            const int q = pick(3);
            const int kind = pick(100);
            // Of 20 rolls, 0-10 take someone who has request q in Handle, 11-12 the applicant,
            // 13-14 a guest (user 0) and 15-19 anyone of the nine. When nobody is waiting, as for
            // a finished request, rolls 0-10 fall through to the applicant.
            auto someone = [&]() -> uint32_t {
                const int roll = pick(20);
                const auto& holders = model.boxes;
                std::vector<uint32_t> waiting;
                for (const auto& [user, b] : holders)
                    if (std::count(b.handle.begin(), b.handle.end(), q))
                        waiting.push_back(user);
                if (roll < 11 && !waiting.empty())
                    return waiting[pick(static_cast<int>(waiting.size()))];
                if (roll < 13)
                    return model.requests[q].applicant;
                if (roll < 15)
                    return 0;
                return people[pick(9)]->GetID();
            };
            const uint32_t user = someone();
            As(user ? FindRegisteredUser(user) : nullptr);
            int expected = 0;
            // The two sides report success differently: ThrownCode gives -1 when nothing was
            // thrown, the model gives 0. The comparison below brings them together.
            int code = -1;
            auto run = [&](auto call) { code = ThrownCode<HToolsException>(call); };
            // Out of 100: 70 handle, 5 cancel, 7 send again, 7 add a member, 6 change a member and
            // 5 switch route changes on or off.
            if (kind < 70) {
                // Repeats set the odds: approve 2 in 7, reject and send back 1 in 7 each, confirm
                // 3 in 7. The value is later cast to HandleAction, so both enumerations must
                // number their actions alike.
                static const route_model::Action kActions[] = {route_model::Approve, route_model::Approve,
                                                                route_model::Reject,  route_model::SendBack,
                                                                route_model::ConfirmIt, route_model::ConfirmIt,
                                                                route_model::ConfirmIt};
                const route_model::Action action = kActions[pick(7)];
                // One time in seven the user acts for someone drawn at random, whether or not that
                // person made them an agent, so refusals are tried too.
                const uint32_t agentFor = pick(7) == 0 ? people[pick(9)]->GetID() : 0;
                DismissFlags flags;
                flags.resent = pick(2);
                flags.rejected = pick(2);
                flags.cancelled = pick(2);
                what = "handle " + std::to_string(action) + " by " + std::to_string(user) + " for " +
                       std::to_string(agentFor);
                expected = model.Handle(q, user, action, agentFor, flags.resent, flags.rejected, flags.cancelled);
                run([&] {
                    ProcessHandle(ids[q], static_cast<HandleAction>(action), HValue().SetString("c"), agentFor,
                                  flags);
                });
            } else if (kind < 75) {
                // The applicant two times in three, otherwise the user drawn above. The acting
                // user has to be set again, as it may have changed.
                const uint32_t canceller = pick(3) ? model.requests[q].applicant : user;
                As(canceller ? FindRegisteredUser(canceller) : nullptr);
                what = "cancel by " + std::to_string(canceller);
                expected = model.Cancel(q, canceller);
                run([&] { CancelWork(ids[q], HValue()); });
            } else if (kind < 82) {
                const uint32_t sender = pick(3) ? model.requests[q].applicant : user;
                As(sender ? FindRegisteredUser(sender) : nullptr);
                what = "resend by " + std::to_string(sender);
                expected = model.Resend(q, sender);
                // Counts by the model's answer; should the store refuse after all, the code
                // comparison fails anyway.
                resent += expected == 0;
                run([&] {
                    // The first of the three calls to throw ends the sequence and gives the code.
                    // The second Parameters call drops ID and WID again, leaving ReSend as the
                    // only value passed to WorkRouteAll.
                    WorkCreate(Parameters({{"ID", forms[q]}, {"WID", ids[q]}, {"ReSend", 1}}), {});
                    WorkRouteAll(Parameters({{"ReSend", 1}}), true);
                    WorkReSend();
                });
            } else if (kind < 95) {
                // The store is asked for step IDs while the model works with the index s, so both
                // must list the steps in the same order. One time in 20, s is -1 and the ID is one
                // meant to match no step.
                std::vector<HObject*> steps = Items(GetWork(ids[q]), "Titles");
                const int s = pick(20) == 0 ? -1 : pick(static_cast<int>(steps.size()));
                const uint32_t stepID = s < 0 ? 999999 : steps[s]->GetID();
                const uint32_t other = pick(20) == 0 ? 999999 : people[pick(8)]->GetID();
                const uint32_t changer = pick(2) ? model.requests[q].applicant : user;
                As(changer ? FindRegisteredUser(changer) : nullptr);
                if (kind < 89) {
                    what = "add " + std::to_string(other) + " at " + std::to_string(s) + " by " +
                           std::to_string(changer);
                    expected = model.AddMember(q, changer, s, other);
                    run([&] { AddWorkMember(ids[q], stepID, other, HValue()); });
                } else {
                    std::vector<HObject*> members = s < 0 ? std::vector<HObject*>{} : Items(steps[s], "Members");
                    // The check for an empty list comes first, because pick(0) would divide by
                    // zero. With no step chosen the list is empty, so m is -1 too.
                    const int m = members.empty() || pick(20) == 0 ? -1 : pick(static_cast<int>(members.size()));
                    const uint32_t memberID = m < 0 ? 999999 : members[m]->GetID();
                    what = "change " + std::to_string(m) + " at " + std::to_string(s) + " to " +
                           std::to_string(other) + " by " + std::to_string(changer);
                    expected = model.ChangeMember(q, changer, s, m, other);
                    run([&] { ChangeWorkMember(ids[q], stepID, memberID, other, HValue()); });
                }
            } else {
                // Both sides switch together and nothing can be refused, so expected stays 0 and
                // code stays -1.
                model.allowChange = !model.allowChange;
                GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(model.allowChange ? 1 : 0));
                what = "route changes " + std::to_string(model.allowChange);
            }
            const std::string where = trace + "action " + std::to_string(step) + " on R" + std::to_string(q) +
                                      ": " + what;
            EXPECT_EQ(code == -1 ? 0 : code, expected) << where;
            if (code != -1) {
                // Has to be checked before the commit below, which would write a leftover change
                // and so hide it.
                EXPECT_FALSE(workflow.HasChanges()) << where << ": the refusal left a change";
            }
            EXPECT_TRUE(workflow.Commit(0));
            // Happens after actions 25 and 50 and before the comparison, so that what is compared
            // has just been read back from the file.
            if (step % 25 == 0)
                Reopen();
            EXPECT_EQ(DescribeStore(), DescribeModel()) << where;
            EXPECT_EQ(TakeAnnounced(), TakeModelNotices()) << where;
            // Checks all three requests, not just q.
            for (int each = 0; each < 3; ++each)
                EXPECT_TRUE(model.Waits(each)) << where << ": R" << each << " waits for nobody\n" << DescribeModel();
        }
        return !::testing::Test::HasFailure();
    }

    // The composing page's parameters, with the omitted handler's label.
    HProperties& Parameters(std::initializer_list<std::pair<const char*, uint32_t>> values)
    {
        // Values of the last call must not linger: a WID or ReSend left from sending again would
        // still be there when the next new request is composed.
        host.parameters.DeleteAll();
        host.parameters.Add("Omission")->GetValue().SetString("省略");
        for (const auto& [name, value] : values)
            host.parameters.Add(name)->GetValue() = IdValue(value);
        return host.parameters;
    }

    World model;
    // Stored request IDs by q, which remain valid across Reopen.
    std::vector<uint32_t> ids;
    // Form IDs by q, needed again when a request that was sent back is composed anew.
    std::vector<uint32_t> forms;
    int resent = 0;  // resends that went through
    // Gives the first FreshStore a file to remove; after that it names the current route's store.
    std::filesystem::path path = scratch / "workflow.odbx";
};

class RouteModelShard : public RouteModelRun, public ::testing::WithParamInterface<int> {};

// Used both to divide the routes and to create the test instances, so the two cannot drift apart.
constexpr int kShards = 3;

TEST_P(RouteModelShard, StoredRoutesFollowTheModel)
{
    if (const char* seed = std::getenv("QV_MODEL_SEED")) {
        // The seed alone determines the route, so one shard replays it and the others pass without
        // doing anything. The number is read as decimal, the way the trace prints it.
        if (GetParam() == 0)
            RunRoute(static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)), 0);
        return;
    }
    const char* routes = std::getenv("QV_MODEL_ROUTES");
    // Each shard takes an equal block and a remainder is dropped: 3000 gives 1000 each, with shard
    // 1 running 1000-1999, while 100 gives 33 each, 99 in all.
    const int count = (routes ? std::atoi(routes) : 3000) / kShards;
    // The route number sets both the seed and the file name, so no two shards share either.
    for (int route = GetParam() * count; route < (GetParam() + 1) * count; ++route)
        if (!RunRoute(0x5eed0000u + static_cast<uint32_t>(route), route))
            return;
    // With 1000 routes per shard at least 51 resends must have gone through. This guards against a
    // change in the odds that leaves resending all but untested.
    EXPECT_GT(resent, count / 20) << "too few requests were sent again to test resending";
}

INSTANTIATE_TEST_SUITE_P(Shards, RouteModelShard, ::testing::Range(0, kShards));

} // namespace
