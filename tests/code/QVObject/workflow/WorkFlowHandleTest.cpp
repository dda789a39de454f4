// Handling, agents, cancelling and route changes of stored requests: the
// refusals (with the stores unchanged) and what each action leaves behind.
#include <gtest/gtest.h>

#include <functional>

#include "QVObject/workflow/WorkFlowMembers.h"
#include "RouteTestSupport.h"
#include "common/StoreSnapshot.h"

namespace {

// Routes written as short strings are sent through RouteTest and driven by numbered people, and
// the code each call gives is compared, with -1 standing for success. Person n is people[n - 1],
// and place 0 is a guest. The refusal tests commit their setup, take a StoreSnapshot, make the
// call and then compare the store, so that order has to be kept. RouteChanges adds one prepared
// route and wrappers that turn the exceptions of AddWorkMember and ChangeWorkMember into such
// codes. The longer tests carry one request's state from line to line, so their steps cannot be
// reordered.
TEST_F(RouteTest, TheFlagsGoByPrecedence)
{
    EXPECT_EQ(ChooseHandleAction(true, true, true, true), HandleAction::Approve);
    EXPECT_EQ(ChooseHandleAction(false, true, true, true), HandleAction::Reject);
    EXPECT_EQ(ChooseHandleAction(false, false, true, true), HandleAction::SendBack);
    EXPECT_EQ(ChooseHandleAction(false, false, false, true), HandleAction::Confirm);
    // With no flag set there is no default action; the choice itself is refused.
    EXPECT_EQ(ThrownCode<HToolsException>([] { ChooseHandleAction(false, false, false, false); }), 10201);
}

TEST_F(RouteTest, RefusalsLeaveTheStoreAsItWas)
{
    SetRootManagers({people[6]});
    HWorkFlowWork* work = Send("D*G:1,2 | C:3");
    // U1's approval is the only one the G step takes: the row in which U2 approves after him
    // expects 16319.
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    ASSERT_TRUE(workflow.Commit(0));
    // One refused call. The word picks it: 'A' approves, 'C' confirms and 'X' cancels. agentFor is
    // the place of the person acted for, 0 for nobody.
    struct Row {
        int place;  // 0: a guest
        char word;
        int agentFor;
        int code;
    };
    // The code depends on who calls as well as on the action: cancelling gives 501 to U5, 16308 to
    // the handler U3 and 16319 to the applicant U8.
    const Row rows[] = {
        {0, 'C', 0, 10102},     {5, 'C', 0, 501},   {2, 'A', 0, 16319},   {1, 'A', 0, 16319},
        {3, 'A', 0, 16319},     {2, 'C', 2, 16319},   {8, 'A', 3, 16319},
        {5, 'X', 0, 501},       {3, 'X', 0, 16308}, {8, 'X', 0, 16319},
    };
    for (const Row& row : rows) {
        // Taken anew for each row, so that a change shows up under the row that made it.
        StoreSnapshot before(workflow);
        As(row.place ? people.at(row.place - 1) : nullptr);
        const uint32_t agentFor = row.agentFor ? UID(row.agentFor) : 0;
        // At most one flag is true here, so 'A' becomes Approve and 'C' becomes Confirm; an 'X'
        // row never gets as far as choosing an action.
        const int code = ThrownCode<HToolsException>([&] {
            if (row.word == 'X')
                CancelWork(work->GetID(), HValue());
            else
                ProcessHandle(work->GetID(), ChooseHandleAction(row.word == 'A', false, false, row.word == 'C'),
                              HValue(), agentFor, DismissFlags());
        });
        EXPECT_EQ(code, row.code) << row.place << row.word << row.agentFor;
        EXPECT_TRUE(before.Unchanged()) << row.place << row.word << row.agentFor;
    }
}

// One attempt by agent to confirm for handler, both given as places. The actions in before are
// written as place and letter: "1A 2C" lets U1 approve and U2 confirm first.
struct AgentCase {
    const char* name;
    const char* route;
    const char* before;  // actions first
    int agent;
    int handler;
    int code;
};

// After "1A" the C step of U2 and U3 is reached; an empty before leaves the request at its first
// step. U6 gets 501 instead of 16319 because he cannot read the request at all.
const AgentCase kAgentCases[] = {
    {"ApplicantForAConfirmingHandler", "D*S:1 | C:2,3", "1A", 8, 2, -1},
    {"MemberOfTheSameStep", "D*S:1 | C:2,3", "1A", 3, 2, -1},
    {"TheRequestsManager", "D*S:1 | C:2,3", "1A", 7, 2, -1},
    {"HandlerOfAnotherStep", "D*S:1 | C:2,3", "1A", 1, 2, 16319},
    {"UnrelatedUserCannotRead", "D*S:1 | C:2,3", "1A", 6, 2, 501},
    {"NotForAHandlerWhoMayApprove", "D*P:1,2", "", 8, 1, 16319},
    {"NotForOneself", "D*S:1 | C:2,3", "1A", 2, 2, 16319},
    {"NotForAHandlerWhoActed", "D*S:1 | C:2,3", "1A 2C", 8, 2, 16319},
    {"NotForAStepNotReached", "D*S:1 | C:2,3", "", 8, 2, 16319},
};

class AgentCases : public RouteTest, public ::testing::WithParamInterface<AgentCase> {};

// Looks for a character that "-1" and the blank do not contain: "-1 -1" passes, "-1 16319" fails
// at its 6, and an empty string passes.
bool AllSucceeded(const std::string& codes)
{
    return codes.find_first_not_of("-1 ") == std::string::npos;
}

TEST_P(AgentCases, ConfirmOnlyWhereTheRulesAllow)
{
    const AgentCase& c = GetParam();
    // Makes U7 the manager whom TheRequestsManager names as the agent.
    SetRootManagers({people[6]});
    HWorkFlowWork* work = Send(c.route);
    ASSERT_TRUE(AllSucceeded(Run(work, c.before)));
    // The earlier actions are committed before the snapshot, so the comparison covers the agent's
    // call alone.
    ASSERT_TRUE(workflow.Commit(0));
    StoreSnapshot before(workflow);
    EXPECT_EQ(Act(work, c.agent, 'C', c.handler), c.code);
    if (c.code != -1) {
        EXPECT_TRUE(before.Unchanged());
        return;
    }
    // Step 1, member 0 is U2 in "D*S:1 | C:2,3", the handler of each case that succeeds. A new
    // succeeding case for another handler would need other indexes.
    HTarget* member = MemberAt(work, 1, 0);
    EXPECT_EQ(member->GetProperty("Result")->GetString(), std::string("Confirm"));
    EXPECT_EQ(member->GetProperty("AgentUID")->GetDWord(), UID(c.agent));
    EXPECT_EQ(member->GetProperty("AgentUser")->GetString(), "U" + std::to_string(c.agent));
    EXPECT_TRUE(Holds(c.handler, "Handle", work)) << "the handler acknowledges what the agent did";
    // The agent's confirm gives the handler no right to approve; what is left for him is his own
    // confirm.
    EXPECT_EQ(Act(work, c.handler, 'A'), 16319);
    EXPECT_EQ(Act(work, c.handler, 'C'), -1);
    // Reads 1 once the handler has confirmed too. After that he no longer holds the request, and
    // confirming again is refused.
    EXPECT_EQ(member->GetProperty("ConfirmAgent")->GetInt(), 1);
    EXPECT_FALSE(Holds(c.handler, "Handle", work));
    EXPECT_EQ(Act(work, c.handler, 'C'), 16319);
}

// The names become parts of the test names, so googletest needs them unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Agents, AgentCases, ::testing::ValuesIn(kAgentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouteTest, ActedHandlerWithAChangeToAcknowledgeGets16304)
{
    HWorkFlowWork* work = Send("D*P:1,2");
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    // A change entry naming U1 on the other member: his step is found again.
    auto* histories =
        InterfaceOf<HCollection>(GetChildObject(MemberAt(work, 0, 1), "Histories", IFACE_COLLECTION, "List"));
    auto* entry = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
    ASSERT_EQ(histories->AddTail(entry), 1);
    entry->SetProperty("UID", Id(people[0]));
    // The entry makes the difference: AgentCases expects 16319, not 16304, for a handler's second
    // confirm.
    EXPECT_EQ(Act(work, 1, 'C'), 16304);
}

TEST_F(RouteTest, CancellingLeavesEveryoneToConfirm)
{
    HWorkFlowWork* work = Send("S:1 | D*P:2,3");
    // Moves the request on to step 1, so that the cancelling meets one passed step and one current
    // step.
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    ASSERT_EQ(Act(work, 8, 'X'), -1);
    EXPECT_EQ(Status(work), "WorkCancel");
    EXPECT_EQ(work->GetProperty("Canceled")->GetInt(), 1);
    EXPECT_EQ(work->GetProperty("CancelUID")->GetDWord(), UID(8));
    EXPECT_EQ(work->GetProperty("CancelUser")->GetString(), std::string("U8"));
    EXPECT_EQ(work->GetProperty("CancelComment")->GetString(), std::string("stop"));
    // The current step is marked; the passed step 0 has no value at all, which is not the same as
    // a 0.
    EXPECT_EQ(StepAt(work, 1)->GetProperty("Canceled")->GetInt(), 1);
    EXPECT_TRUE(StepAt(work, 0)->GetProperty("Canceled")->IsEmpty());
    // Type 2 goes with a request that is only to be confirmed: below, U2's approval is refused and
    // his confirm is taken.
    EXPECT_EQ(Type(work, 2), 2);
    EXPECT_EQ(Type(work, 3), 2);
    EXPECT_EQ(Act(work, 2, 'A'), 16319);
    EXPECT_EQ(Act(work, 2, 'C'), -1);
    EXPECT_FALSE(Holds(2, "Handle", work));
    EXPECT_TRUE(Holds(2, "Recept", work));
    // After 'D' the request is not in U3's Recept list, whereas 'C' left it in U2's.
    EXPECT_EQ(Act(work, 3, 'D'), -1);
    EXPECT_FALSE(Holds(3, "Recept", work));
    EXPECT_EQ(Status(work), "WorkCancel");
    EXPECT_EQ(Act(work, 8, 'X'), 16319);
}

// One sent and committed request on which handlers are added and replaced. Both wrappers return
// the thrown code, -1 for none, and both leave the given person as the current user.
class RouteChanges : public RouteTest {
public:
    void SetUp() override
    {
        RouteTest::SetUp();
        SetRootManagers({people[6]});
        // Steps 0 to 3: U1, an omitted handler written as place 0, U2 with the decision, and U3
        // who confirms.
        work = Send("S:1 | P:0 | D*S:2 | C:3");
        ASSERT_TRUE(workflow.Commit(0));
    }
    // Place 0 calls as a guest; a negative step or an added of 0 sends 999 as an ID that names
    // nothing.
    int Add(int place, int step, int added)
    {
        As(place ? people.at(place - 1) : nullptr);
        const uint32_t stepID = step < 0 ? 999 : StepAt(work, step)->GetID();
        return ThrownCode<HToolsException>(
            [&] { AddWorkMember(work->GetID(), stepID, added ? UID(added) : 999, HValue().SetString("why")); });
    }
    // Like Add, with index picking the member within the step. A negative index sends 999 as the
    // member, while the step has to exist.
    int Change(int place, int step, int index, int replacement)
    {
        As(place ? people.at(place - 1) : nullptr);
        const uint32_t stepID = StepAt(work, step)->GetID();
        const uint32_t memberID = index < 0 ? 999 : MemberAt(work, step, index)->GetID();
        return ThrownCode<HToolsException>([&] {
            ChangeWorkMember(work->GetID(), stepID, memberID, replacement ? UID(replacement) : 999, HValue());
        });
    }
    HWorkFlowWork* work = nullptr;
};

TEST_F(RouteChanges, RefusedChangesLeaveTheStoreAsItWas)
{
    struct Row {
        const char* name;
        bool allowed;
        std::function<int(RouteChanges&)> call;
        int code;
    };
    // The last two rows succeed with -1 and still have to leave the store alone, since replacing a
    // handler by himself changes nothing.
    const Row rows[] = {
        {"route changes off", false, [](RouteChanges& t) { return t.Add(8, 1, 4); }, 16321},
        {"guest", true, [](RouteChanges& t) { return t.Add(0, 1, 4); }, 10102},
        {"unreadable", true, [](RouteChanges& t) { return t.Add(5, 1, 4); }, 501},
        {"member, not applicant", true, [](RouteChanges& t) { return t.Add(2, 1, 4); }, 16308},
        {"no form post", true,
         [](RouteChanges& t) {
             // Put back right after the call, because the fixture is shared by all rows and the
             // later ones need a form post.
             t.system.formPost = false;
             const int code = t.Add(8, 1, 4);
             t.system.formPost = true;
             return code;
         },
         14011},
        {"unknown step", true, [](RouteChanges& t) { return t.Add(8, -1, 4); }, 501},
        {"unknown user", true, [](RouteChanges& t) { return t.Add(8, 1, 0); }, 501},
        {"already a member", true, [](RouteChanges& t) { return t.Add(8, 0, 1); }, 16303},
        {"omitted handler", true, [](RouteChanges& t) { return t.Change(8, 1, 0, 4); }, 16328},
        {"unknown member", true, [](RouteChanges& t) { return t.Change(8, 2, -1, 4); }, 501},
        {"to the same user by the applicant", true, [](RouteChanges& t) { return t.Change(8, 0, 0, 1); }, -1},
        {"to himself", true, [](RouteChanges& t) { return t.Change(7, 2, 0, 2); }, -1},
    };
    for (const Row& row : rows) {
        // The setting is itself a stored change, so it is committed before the snapshot is taken.
        GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(row.allowed ? 1 : 0));
        ASSERT_TRUE(workflow.Commit(0));
        StoreSnapshot before(workflow);
        EXPECT_EQ(row.call(*this), row.code) << row.name;
        EXPECT_TRUE(before.Unchanged()) << row.name;
    }
}

TEST_F(RouteChanges, AddedAndReplacedHandlersGetTheRequest)
{
    GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
    ASSERT_EQ(Add(8, 1, 4), -1) << "replaces the omitted handler";
    // Still one member: U4 took the place of the omitted handler and was not appended after him.
    ASSERT_EQ(InterfaceOf<HCollection>(StepAt(work, 1)->GetObject("Members"))->GetCount(), 1);
    HTarget* added = MemberAt(work, 1, 0);
    EXPECT_EQ(added->GetProperty("UID")->GetDWord(), UID(4));
    EXPECT_EQ(added->GetProperty("User")->GetString(), std::string("U4"));
    // The change is recorded on the new member: who came in, who made the change, and the ID of
    // the step it happened in.
    HObject* entry = InterfaceOf<HCollection>(added->GetObject("Histories"))->GetHead();
    EXPECT_EQ(entry->GetProperty("NewUID")->GetDWord(), UID(4));
    EXPECT_EQ(entry->GetProperty("ChangeUID")->GetDWord(), UID(8));
    EXPECT_EQ(entry->GetProperty("TitleID")->GetDWord(), StepAt(work, 1)->GetID());
    EXPECT_FALSE(Holds(4, "Handle", work)) << "the step is not reached yet";
    ASSERT_EQ(Change(7, 2, 0, 5), -1) << "the manager replaces the decision handler";
    // The request keeps the decision handler's name as well, and it follows the replacement before
    // the step is reached.
    EXPECT_EQ(work->GetProperty("DecisionUser")->GetString(), std::string("U5"));
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    EXPECT_TRUE(Holds(4, "Handle", work));
    EXPECT_EQ(Add(8, 0, 6), 16328) << "the first step is evaluated";
    ASSERT_EQ(Act(work, 4, 'A'), -1);
    // U4's approval reaches step 2 and serves two people at once: U5 gets the decision with type
    // 1, and the replaced U2 gets type 2, which he can only confirm.
    EXPECT_EQ(Type(work, 5), 1);
    EXPECT_EQ(Type(work, 2), 2) << "the replaced handler acknowledges the change";
    EXPECT_EQ(Act(work, 2, 'A'), 16319);
    EXPECT_EQ(Add(8, 1, 6), 16328) << "a passed step takes no handler";
    ASSERT_EQ(Act(work, 2, 'C'), -1);
    EXPECT_FALSE(Holds(2, "Handle", work));
    EXPECT_EQ(Act(work, 2, 'C'), 16319);
    // The step is current but U5 has not acted yet, so he can still be replaced; once U6 has
    // approved, the same call gives 16328.
    ASSERT_EQ(Change(8, 2, 0, 6), -1);
    EXPECT_EQ(Act(work, 5, 'A'), 16319) << "replaced before he acted";
    EXPECT_EQ(Act(work, 6, 'A'), -1);
    EXPECT_EQ(Status(work), "WorkDecision");
    EXPECT_EQ(Change(8, 2, 0, 5), 16328) << "the handler has acted";
}

// A step the route skipped for its omitted handler has no "Result": an
// added handler replaces the omitted one there, and the request waits for
// him before it goes on. A step that was evaluated takes nobody.
TEST_F(RouteChanges, AHandlerAddedToASkippedStepReplacesTheOmittedOne)
{
    GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
    ASSERT_EQ(Act(work, 1, 'A'), -1);
    // U2 of step 2 holds the request right after U1's approval, as step 1 had nobody to wait for.
    ASSERT_TRUE(Holds(2, "Handle", work)) << "the omitted step was skipped";
    EXPECT_EQ(Add(8, 0, 6), 16328) << "evaluated";
    ASSERT_EQ(Add(8, 1, 4), -1);
    ASSERT_EQ(InterfaceOf<HCollection>(StepAt(work, 1)->GetObject("Members"))->GetCount(), 1);
    EXPECT_EQ(MemberAt(work, 1, 0)->GetProperty("UID")->GetDWord(), UID(4));
    // The request goes back from step 2 to step 1: U4 now holds it, and U2 cannot approve until U4
    // has.
    EXPECT_TRUE(Holds(4, "Handle", work));
    EXPECT_EQ(Type(work, 4), 0);
    EXPECT_EQ(Act(work, 2, 'A'), 16319) << "the added handler comes first";
    // U4 first, then U2, whose step is reached a second time and gives the decision.
    EXPECT_EQ(Run(work, "4A 2A"), "-1 -1");
    EXPECT_EQ(Status(work), "WorkDecision");
    EXPECT_EQ(Add(8, 1, 5), 16328) << "evaluated now";
}

} // namespace
