// The route state machine on stored requests: the places where a literal
// reading leaves a request stuck or decides it too early, the step results,
// the current types and the order of the "Handle" box.
#include <gtest/gtest.h>

#include "RouteTestSupport.h"
#include "objects/model/HRecord.h"

namespace {

// One request played from sending to the last action of its script. In a route " | " separates the
// steps, "D*" marks the decision step, the letter before the colon is the step type, and the
// numbers are the places of its members, with 0 for an omitted handler.
struct RouteCase {
    const char* name;
    const char* route;
    // A place and a letter: A approves, R rejects, B sends back, C confirms and X cancels. Place 8
    // is the applicant, so "8X" is his cancellation.
    const char* script;  // "<place><word>" separated by blanks
    const char* codes;   // per action: -1 success, else the refusal
    const char* status;
    int decision;
};

// A parallel decision step waits for its members: on "S:1 | D*P:2,3 | C:4" the script "1A 2A"
// leaves the request at WorkSend, and a following 3R makes it WorkReject. A group step decides at
// its first approval, so on "D*G:1,2" the second member's approval is refused with 16319. The type
// E does not hold the route up: user 3 may approve although user 2 could do nothing.
const RouteCase kRouteCases[] = {
    {"LastGroupOfAnOmittedHandlerCompletes", "S:1 | D*S:2 | G:0", "1A 2A", "-1 -1", "WorkApprove", 1},
    {"GroupReachedThroughAnOmittedHandlerPasses", "D*S:1 | G:2,0 | S:3", "1A 3C", "-1 -1", "WorkApprove", 1},
    {"DecisionStepWaitsForAllItsMembers", "S:1 | D*P:2,3 | C:4", "1A 2A", "-1 -1", "WorkSend", 0},
    {"LaterRejectionOfTheDecisionStepIsRead", "S:1 | D*P:2,3 | C:4", "1A 2A 3R", "-1 -1 -1", "WorkReject", 0},
    {"LaterSendBackOfTheDecisionStepIsRead", "S:1 | D*P:2,3 | C:4", "1A 2A 3B", "-1 -1 -1", "WorkSend", 0},
    {"GroupDecisionStepDecidesAtItsFirstApproval", "D*G:1,2 | C:3", "1A 2A", "-1 16319", "WorkDecision", 1},
    {"ParallelAfterTheDecisionOnlyConfirms", "D*S:1 | P:2,3", "1A 2A 2C 3C", "-1 16319 -1 -1", "WorkApprove", 1},
    {"GroupAfterTheDecisionCompletesByConfirms", "D*S:1 | G:2,3", "1A 2C 3C", "-1 -1 -1", "WorkApprove", 1},
    {"EnqStepIsPassed", "S:1 | E:2 | D*S:3", "1A 2C 3A", "-1 16319 -1", "WorkApprove", 1},
    {"NoApprovalWhileSentBack", "D*G:1,2", "1B 2A 2R 2B", "-1 16319 16319 16319", "WorkSend", 0},
    {"AMemberConfirmsWhileSentBackOnlyToDismiss", "D*G:1,2 | C:3", "1B 2C 3A", "-1 -1 16319", "WorkSend", 0},
    {"ConfirmWhereOneMayApproveIsRefused", "D*S:1", "1C", "16319", "WorkSend", 0},
    {"ActingTwiceFindsNoStep", "S:1 | D*S:2", "1A 1A", "-1 16319", "WorkSend", 0},
    {"LaterStepWaitsForTheEarlierOne", "S:1 | D*S:2", "2A", "16319", "WorkSend", 0},
    {"RejectedRequestIsConfirmedByTheOthers", "D*P:1,2", "1R 2C", "-1 -1", "WorkReject", 0},
    {"CancelInDecisionIsRefused", "D*S:1 | C:2", "1A 8X", "-1 16319", "WorkDecision", 1},
};

// A class of its own carries the parameter, so that the plain TEST_F tests below can go on using
// RouteTest.
class RouteCases : public RouteTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCases, EndAsTheSoundRulesSay)
{
    const RouteCase& c = GetParam();
    HWorkFlowWork* work = Send(c.route);
    // A refusal does not stop the script: its code takes its place in the text and the next action
    // is tried. "1A 2A 2C 3C" can therefore give "-1 16319 -1 -1".
    EXPECT_EQ(Run(work, c.script), c.codes);
    EXPECT_EQ(Status(work), c.status);
    EXPECT_EQ(work->GetProperty("Decision")->GetInt(), c.decision);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, RouteCases, ::testing::ValuesIn(kRouteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rejection by user 2 ends the request, and the later actions of users 3 and 4 must not open
// it again. User 3 keeps it in neither box and has no current type, and "LastUser" still names the
// user who rejected it.
TEST_F(RouteTest, ARequestHandedBackAfterItsEndDoesNotReturn)
{
    HWorkFlowWork* work = Send("S:1 | D*P:2,3,4");
    EXPECT_EQ(Run(work, "1A 2R 3D 4C"), "-1 -1 -1 -1");
    EXPECT_FALSE(Holds(3, "Handle", work));
    EXPECT_FALSE(Holds(3, "Recept", work));
    EXPECT_EQ(Type(work, 3), -1);
    EXPECT_TRUE(Holds(8, "Verify", work));
    EXPECT_EQ(work->GetProperty("LastUser")->GetString(), std::string("U2"));
}

// The numbers seen here are 0 for the handler of a serial step, 1 for a group member who may still
// approve, 2 for a user who may only confirm, and -1 for one with nothing to do. The test follows
// them as the route moves on.
TEST_F(RouteTest, CurrentTypesFollowWhatEachUserMayDo)
{
    HWorkFlowWork* work = Send("S:1 | D*G:2,3 | E:5 | C:4");
    EXPECT_EQ(Type(work, 1), 0);
    EXPECT_EQ(Type(work, 2), -1);
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    EXPECT_EQ(Type(work, 1), -1);
    EXPECT_EQ(Type(work, 2), 1);
    EXPECT_EQ(Type(work, 3), 1);
    // This one approval decides the group step, so user 3 drops from type 1 to type 2 without
    // having acted.
    ASSERT_EQ(Act(work, 2, 'A'), -1);
    EXPECT_EQ(Status(work), "WorkDecision");
    EXPECT_EQ(Type(work, 3), 2) << "the Group step is passed: its other member only confirms";
    EXPECT_EQ(Type(work, 4), 2);
    // The user of the E step receives the request but has nothing to handle.
    EXPECT_TRUE(Holds(5, "Recept", work));
    EXPECT_FALSE(Holds(5, "Handle", work));
    EXPECT_TRUE(Holds(8, "Verify", work));
    ASSERT_EQ(Act(work, 2, 'B'), 16319) << "the deciding member has acted";
    ASSERT_EQ(Act(work, 4, 'C'), -1);
    EXPECT_EQ(Status(work), "WorkApprove") << "the Group step was passed before its last member confirmed";
    EXPECT_EQ(Type(work, 3), 2);
    EXPECT_EQ(Act(work, 3, 'C'), -1);
    EXPECT_FALSE(Holds(3, "Handle", work));
    EXPECT_EQ(Status(work), "WorkApprove");
}

TEST_F(RouteTest, SendBackArchivesAndHandsTheRequestToItsApplicant)
{
    HWorkFlowWork* work = Send("S:1 | D*P:2,3");
    // The name is set by hand so that the check further down can tell that sending back clears the
    // result and the comment but leaves the user's name.
    MemberAt(work, 0, 0)->SetProperty("User", "U1");
    ASSERT_EQ(Run(work, "1A 2A 3B"), "-1 -1 -1");
    EXPECT_EQ(work->GetProperty("SentBack")->GetInt(), 1);
    EXPECT_EQ(Type(work, 8), 3);
    EXPECT_TRUE(Holds(8, "Handle", work));
    EXPECT_EQ(Type(work, 2), -1);
    // The tuples hold the step, the member's index and whether that member sent the request back.
    // User 3, at step 1 and index 1, is the one with the mark. For the three members the result
    // has to be gone from the member and kept once in its history.
    for (auto [step, index, sender] : {std::tuple{0, 0, 0}, {1, 0, 0}, {1, 1, 1}}) {
        HTarget* member = MemberAt(work, step, index);
        EXPECT_TRUE(member->GetProperty("Result")->IsEmpty());
        EXPECT_TRUE(member->GetProperty("Comment")->IsEmpty());
        EXPECT_EQ(member->GetProperty("ExecuteSentBack")->GetInt(), sender);
        auto* archive = InterfaceOf<HCollection>(member->GetObject("ResultHistories"));
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(archive->GetCount(), 1);
        EXPECT_FALSE(archive->GetHead()->GetProperty("Result")->IsEmpty());
    }
    EXPECT_EQ(MemberAt(work, 0, 0)->GetProperty("User")->GetString(), std::string("U1"));
    EXPECT_EQ(Act(work, 8, 'C'), 16319) << "the applicant cannot dismiss what waits for him";
    // Another user may dismiss the returned request from his box, while the applicant has to act
    // on it, here by cancelling. The cancellation also clears the "SentBack" mark.
    EXPECT_EQ(Act(work, 2, 'C'), -1);
    EXPECT_FALSE(Holds(2, "Recept", work));
    EXPECT_EQ(Act(work, 8, 'X'), -1);
    EXPECT_FALSE(Holds(8, "Handle", work));
    EXPECT_EQ(Type(work, 8), -1);
    EXPECT_EQ(Status(work), "WorkCancel");
    EXPECT_TRUE(work->GetProperty("SentBack")->IsEmpty());
}

TEST_F(RouteTest, StepResultsFollowTheEvaluation)
{
    struct Row {
        const char* route;
        const char* script;
        const char* result;
    };
    // One approval leaves a parallel step without a result, while a group step is at "Next" with
    // its other member still to come. A rejection by one parallel member is enough for "Done". In
    // "D*S:1,0,2" the omitted second handler lets the step finish at the first approval.
    const Row rows[] = {
        {"D*G:1,2", "1A", "Next"}, {"D*P:1,2", "1A", ""},      {"D*P:1,2", "1A 2A", "Done"},
        {"D*P:1,2", "2R", "Done"}, {"D*P:1,2", "2B", "SentBack"}, {"D*S:1,0,2", "1A", "Done"},
    };
    for (const Row& row : rows) {
        HWorkFlowWork* work = Send(row.route);
        Run(work, row.script);
        // The text may be null when no result is set, and a std::string must not be built from
        // null.
        const char* result = StepAt(work, 0)->GetProperty("Result")->GetString();
        EXPECT_EQ(std::string(result ? result : ""), row.result) << row.route << " " << row.script;
    }
}

// The requests are sent with the serial numbers 30, 10 and 20, so a box kept in order of arrival
// would fail. Taking out the middle one must leave the others in order.
TEST_F(RouteTest, HandleBoxKeepsSerialOrder)
{
    HWorkFlowWork* third = Send("D*S:1", 8, 30);
    HWorkFlowWork* first = Send("D*S:1", 8, 10);
    HWorkFlowWork* second = Send("D*S:1", 8, 20);
    EXPECT_EQ(BoxIds(1, "Handle"), (std::vector<uint32_t>{first->GetID(), second->GetID(), third->GetID()}));
    ASSERT_TRUE(workflow.Commit(0));
    ASSERT_EQ(Act(second, 1, 'A'), -1);
    EXPECT_EQ(BoxIds(1, "Handle"), (std::vector<uint32_t>{first->GetID(), third->GetID()}));
}

// The step put at the head has no members and carries "UID" itself. While it has no result it is
// the current step, and user 1 behind it finds nothing. Its approval opens user 1's step, but the
// decision is still to come, so the status stays WorkSend.
TEST_F(RouteTest, OlderStepsHoldTheirHandlerThemselves)
{
    HWorkFlowWork* work = NewWork(people[7], "D*S:1");
    HObject* titles = work->GetObject("Titles");
    auto* old = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
    ASSERT_EQ(InterfaceOf<HCollection>(titles)->AddHead(old), 1);
    old->SetProperty("UID", Id(people[1]));
    EXPECT_EQ(FindStepForUser(titles, UID(2)), old);
    EXPECT_EQ(FindStepForUser(titles, UID(1)), nullptr);
    EXPECT_EQ(FindCurrentStep(titles), old);
    old->SetProperty("Result", "Approve");
    EXPECT_EQ(FindStepForUser(titles, UID(1)), StepAt(work, 1));
    EXPECT_EQ(ComputeStatus(work), "WorkSend");
}

TEST_F(RouteTest, QueriesNameTheWaitingUsers)
{
    // With no managers at the root, people[6], who is neither the applicant nor on the route, can
    // be refused with 501 below.
    SetRootManagers({});
    HWorkFlowWork* work = Send("D*P:1,2,3,4,5");
    for (int i = 0; i < 5; ++i)
        MemberAt(work, 0, i)->SetProperty("User", ("U" + std::to_string(i + 1)).c_str());
    As(people[7]);
    // The second argument is the number of names shown: 3 of the five waiting users end in "...",
    // while 5 shows them all without it.
    EXPECT_EQ(GetCurrentUserName(work->GetID(), 3), "U1, U2, U3...");
    EXPECT_EQ(GetCurrentUserName(work->GetID(), 5), "U1, U2, U3, U4, U5");
    EXPECT_FALSE(IsCurrentUserMyself(work->GetID()));
    EXPECT_TRUE(TitlesContainsUser(work->GetID(), UID(4), true));
    EXPECT_FALSE(TitlesContainsUser(work->GetID(), UID(6), false));
    As(people[6]);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetCurrentUserName(work->GetID(), 3); }), 501);
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { IsInHandleBox(work->GetID()); }), 10102);
    As(people[0]);
    EXPECT_TRUE(IsInHandleBox(work->GetID()));
    // Starts as true so that the false expected below proves that the call wrote it.
    bool history = true, agent = false;
    EXPECT_EQ(GetCurrentMember(work->GetID(), StepAt(work, 0)->GetID(), UID(1), history, agent),
              MemberAt(work, 0, 0)->GetID());
    EXPECT_FALSE(history);
}

TEST_F(RouteTest, CurrentTypesNeedARecord)
{
    HWorkFlowWork* work = NewWork(people[7], "D*S:1");
    SetCurrentType(work, 5, 1);
    SetCurrentType(work, 6, 0);
    // Replaces the types of the users already recorded, so both 1 and 0 become 2. Clearing one
    // user afterwards makes his type read as -1.
    SetAllCurrentTypes(work, 2);
    EXPECT_EQ(GetCurrentType(work, 5), 2);
    EXPECT_EQ(GetCurrentType(work, 6), 2);
    ClearCurrentType(work, 5);
    EXPECT_EQ(GetCurrentType(work, 5), -1);
    HWorkFlowWork* other = NewWork(people[7], "D*S:1");
    // Puts a list where a record is expected, so that setting a type has to fail with 502.
    GetChildObject(other, "CurrentTypes", 0, "List");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetCurrentType(other, 5, 1); }), 502);
    EXPECT_EQ(GetCurrentTypeFor(0, true, false, true), 1);
    EXPECT_EQ(GetCurrentTypeFor(4, false, false, false), 2);
    EXPECT_EQ(GetCurrentTypeFor(1, false, false, true), 3);
    EXPECT_EQ(GetCurrentTypeFor(1, true, true, false), 2);
}

TEST_F(RouteTest, NewlyWaitingUsersAreAnnouncedOnce)
{
    // Static, so that the hook can reach it without a capture. It outlives the test, hence the
    // clearing before use.
    static std::vector<uint32_t> announced;
    announced.clear();
    GetWorkFlowNoticeHooks().requestPending = [](HObject*, uint32_t user) { announced.push_back(user); };
    HWorkFlowWork* work = Send("S:1 | D*P:2,3");
    // Nothing has changed since the request was sent, so this second update must not announce user
    // 1 again. Users 2 and 3 follow when the approval brings their step up.
    UpdateReceivers(work);
    EXPECT_EQ(announced, std::vector<uint32_t>{UID(1)});
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    EXPECT_EQ(announced, (std::vector<uint32_t>{UID(1), UID(2), UID(3)}));
    // The hooks are shared beyond this test, so ours is taken out before later tests send
    // requests.
    GetWorkFlowNoticeHooks().requestPending = nullptr;
}

} // namespace
