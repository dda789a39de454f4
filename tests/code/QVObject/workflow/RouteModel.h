// RouteModel: an independent model of a sent request's route, written from
// the tables of the route and of its actions, with the rules where the
// literal reading leaves a request stuck or decides it too early:
//  - an omitted handler ("UID" 0) ends a step's reading and counts as a
//    member who passed; a Group step passes with it (literally: a Group step
//    of only an omitted handler never completes);
//  - a step is decided only when complete by its type: Serial and Parallel
//    when every member read has acted, Group at its first approval
//    (literally: a multi-member decision step decides at its first approval);
//  - steps after the decision step only ask for confirmation, whatever their
//    type, and complete when every member has a result (literally: Parallel
//    gives state -1 and Group waits for an approval nobody may give);
//  - "Enq" steps are passed; their members get "Recept" only;
//  - while "SentBack" is set every member may only confirm, and a confirm
//    only dismisses; the applicant cannot dismiss what waits for him;
//  - a resent request is dismissed only by a user it does not wait for
//    (literally the flag alone dismisses, so the handler it waits for
//    could drop it);
//  - nobody is handed the request once it is decided, rejected, cancelled or
//    sent back (literally: a confirm hands it out again);
//  - an agent confirms only for an open confirm-only handler, being the
//    applicant, a handler of the same step or the request's manager; what
//    he did is acknowledged by a confirm only;
//  - a handler is added only to a step not yet evaluated, also to one the
//    route skipped for its omitted handler;
//  - the decision follows the status (decision or last step passed);
//  - a request sent back is sent again by its applicant only; its steps
//    take the handlers from before any change made on each member (a
//    handler added later ends a step's list, or is the omitted handler as
//    his first member; a Serial step keeps one), each in the member it
//    came from; a member left over hands its change entries and archived
//    results to the member of its handler (else the first) and goes, so
//    nobody stands twice and nothing archived is lost; a handler
//    acknowledges the change entries naming him; the step results are
//    cleared and it is handed out afresh.
// It never calls the code it checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace route_model {

enum Type { Serial = 0, Parallel = 1, Group = 2, Enq = 3, Confirm = 4 };
enum Action { Approve = 0, Reject = 1, SendBack = 2, ConfirmIt = 3 };
inline const char* const kWords[] = {"Approve", "Reject", "SentBack", "Confirm"};

struct Change {
    uint32_t replaced = 0;  // 0 for an added handler
    bool confirmed = false;
    bool moved = false;  // handed over by a member that left at a resend
};

struct Member {
    uint32_t uid = 0;
    std::string result;
    uint32_t agent = 0;
    bool confirmAgent = false;
    bool executeSentBack = false;
    int archived = 0;
    std::vector<Change> changes;
};

struct Step {
    int type = Serial;
    bool decision = false;
    bool canceled = false;
    std::string result;
    std::vector<Member> members;  // omitted handlers included
};

struct Boxes {
    std::vector<int> handle;  // request numbers, by serial
    std::set<int> recept, verify, sent;
};

struct Request {
    uint32_t applicant = 0;
    int serial = 0;
    std::vector<Step> steps;
    std::string status = "WorkSend";
    bool decision = false, sentBack = false, reSent = false, canceled = false;
    std::map<uint32_t, int> types;
};

struct World {
    std::vector<Request> requests;
    std::map<uint32_t, Boxes> boxes;
    std::set<uint32_t> users;  // existing users
    uint32_t manager = 0;      // the one workflow manager
    bool allowChange = false;
    std::vector<std::pair<int, uint32_t>> notices;  // (request, user) newly waiting

    // --- reading a step -------------------------------------------------
    static std::vector<const Member*> Read(const Step& step, bool* omitted = nullptr)
    {
        std::vector<const Member*> read;
        if (omitted)
            *omitted = false;
        for (const Member& member : step.members) {
            if (member.uid == 0) {
                if (omitted)
                    *omitted = true;
                break;
            }
            read.push_back(&member);
        }
        return read;
    }
    enum Progress { Open, Passed, Rejected, SentBackP };
    static Progress ProgressOf(const Step& step)
    {
        if (step.type == Enq)
            return Passed;
        bool omitted = false;
        auto read = Read(step, &omitted);
        bool open = false, approved = false;
        for (const Member* m : read) {
            if (m->result == "Reject")
                return Rejected;
            if (m->result == "SentBack")
                return SentBackP;
            open = open || m->result.empty();
            approved = approved || m->result == "Approve";
        }
        if (step.type == Group && (approved || omitted))
            return Passed;
        if (!open && (omitted || !read.empty()))
            return Passed;
        return Open;
    }
    static bool Approved(const Step& step)
    {
        for (const Member* m : Read(step))
            if (m->result == "Approve")
                return true;
        return false;
    }
    static bool ConfirmOnly(const Request& r, int s)
    {
        if (r.steps[s].type == Confirm)
            return true;
        for (int i = 0; i < s; ++i)
            if (r.steps[i].decision)
                return true;
        return false;
    }
    static int CurrentStep(const Request& r)
    {
        for (int i = 0; i < static_cast<int>(r.steps.size()); ++i)
            if (ProgressOf(r.steps[i]) != Passed || r.steps[i].canceled)
                return i;
        return -1;
    }
    static bool Pending(const Member& m, uint32_t user)
    {
        for (const Change& c : m.changes)
            if (c.replaced == user && !c.confirmed)
                return true;
        return false;
    }
    static int StepForUser(const Request& r, uint32_t user)
    {
        for (int i = 0; i < static_cast<int>(r.steps.size()); ++i) {
            const Step& step = r.steps[i];
            if (step.type == Enq)
                continue;
            for (const Member* m : Read(step)) {
                if (Pending(*m, user))
                    return i;
                if (m->uid == user && (m->result.empty() || (m->agent != 0 && !m->confirmAgent)))
                    return i;
            }
            if (ProgressOf(step) != Passed)
                return -1;
        }
        return -1;
    }
    static bool Final(const Request& r)
    {
        return r.canceled || r.status == "WorkCancel" || r.status == "WorkApprove" || r.status == "WorkReject";
    }
    static int State(const Request& r, int s, uint32_t user)
    {
        const Step& step = r.steps[s];
        for (const Member* m : Read(step)) {
            if (Pending(*m, user))
                return 2;
            if (m->uid != user)
                continue;
            if (!m->result.empty())
                return -1;
            if (r.canceled)
                return 2;
            if (step.type == Enq || step.type < 0 || step.type > Confirm)
                return -1;
            if (Final(r) || r.sentBack || r.decision || ConfirmOnly(r, s))
                return 2;
            if (step.type == Group && ProgressOf(step) == Passed)
                return 2;
            return 0;
        }
        return -1;
    }
    static std::string Status(const Request& r)
    {
        bool decided = false;
        for (const Step& step : r.steps) {
            switch (ProgressOf(step)) {
            case Rejected:
                return "WorkReject";
            case SentBackP:
                return "WorkSend";
            case Open:
                return decided ? "WorkDecision" : "WorkSend";
            case Passed:
                decided = decided || step.decision;
            }
        }
        return "WorkApprove";
    }
    bool Readable(int q, uint32_t user) const
    {
        const Request& r = requests[q];
        if (user == 0)
            return false;
        if (r.applicant == user || user == manager)
            return true;
        for (const Step& step : r.steps)
            for (const Member& m : step.members) {
                if (m.uid == user)
                    return true;
                for (const Change& c : m.changes)
                    if (c.replaced == user)
                        return true;
            }
        auto type = r.types.find(user);
        return type != r.types.end() && type->second >= 0;
    }

    // --- boxes ------------------------------------------------------------
    void GiveHandle(int q, uint32_t user, int stepType, bool decision, bool confirmOnly, bool resend)
    {
        Request& r = requests[q];
        auto& handle = boxes[user].handle;
        const bool added = std::find(handle.begin(), handle.end(), q) == handle.end();
        if (added) {
            auto place = std::find_if(handle.begin(), handle.end(),
                                      [&](int other) { return requests[other].serial > r.serial; });
            handle.insert(place, q);
            notices.emplace_back(q, user);
        }
        confirmOnly = confirmOnly || r.status == "WorkCancel" || r.status == "WorkReject";
        int type = 0;
        if (confirmOnly || stepType == Confirm)
            type = 2;
        else if (decision)
            type = 1;
        else if (resend)
            type = 3;
        r.types[user] = type;
    }
    void Take(int q, uint32_t user, bool fromRecept)
    {
        auto& b = boxes[user];
        b.handle.erase(std::remove(b.handle.begin(), b.handle.end(), q), b.handle.end());
        if (fromRecept)
            b.recept.erase(q);
    }
    void Distribute(int q)
    {
        Request& r = requests[q];
        if (Final(r) || r.sentBack)
            return;
        for (int i = 0; i < static_cast<int>(r.steps.size()); ++i) {
            const Step& step = r.steps[i];
            bool omitted = false;
            auto read = Read(step, &omitted);
            if (step.type == Enq) {
                for (const Member* m : read)
                    boxes[m->uid].recept.insert(q);
                continue;
            }
            if (read.empty() && !omitted)
                return;
            const bool passed = ProgressOf(step) == Passed;
            const bool confirmOnly = passed || ConfirmOnly(r, i);
            bool anyOpen = false;
            for (const Member* m : read) {
                if (!m->result.empty())
                    continue;
                anyOpen = true;
                GiveHandle(q, m->uid, step.type, step.decision, confirmOnly, false);
                boxes[m->uid].recept.insert(q);
            }
            if (anyOpen)
                for (const Member& m : step.members)
                    for (const Change& c : m.changes)
                        if (c.replaced != 0 && !c.confirmed) {
                            GiveHandle(q, c.replaced, -1, false, true, false);
                            boxes[c.replaced].recept.insert(q);
                        }
            if (!passed || step.canceled)
                return;
        }
    }

    // --- actions (0 or the refusal's code) ---------------------------------
    int Handle(int q, uint32_t user, Action action, uint32_t agentFor, bool resentConfirm, bool rejectConfirm,
               bool cancelConfirm)
    {
        if (user == 0)
            return 10102;
        if (!Readable(q, user))
            return 501;
        Request& r = requests[q];
        const bool agent = agentFor != 0;
        if (agent && (action != ConfirmIt || agentFor == user))
            return 16319;
        const bool dismissal = (r.reSent && resentConfirm && StepForUser(r, user) < 0) ||
                               (r.status == "WorkReject" && rejectConfirm) ||
                               (r.status == "WorkCancel" && cancelConfirm) || r.sentBack;
        if (action == ConfirmIt && dismissal) {
            if (agent || (r.sentBack && r.applicant == user))
                return 16319;
            r.types.erase(user);
            Take(q, user, true);
            return 0;
        }
        const uint32_t acting = agent ? agentFor : user;
        const int s = StepForUser(r, acting);
        if (s < 0)
            return 16319;
        Step& step = r.steps[s];
        if (agent) {
            bool open = false, same = false;
            for (const Member* m : Read(step)) {
                open = open || (m->uid == agentFor && m->result.empty());
                same = same || m->uid == user;
            }
            if (!open || State(r, s, agentFor) != 2 || !(r.applicant == user || same || user == manager))
                return 16319;
        }
        const int state = State(r, s, acting);
        Member* own = nullptr;
        std::vector<Member*> acknowledged;
        std::vector<Change*> changes;
        for (Member& m : step.members) {
            if (m.uid == 0)
                break;
            if (m.uid == acting) {
                if (!m.result.empty()) {
                    if (agent)
                        continue;
                    if (m.agent == 0)
                        return 16304;
                    if (action != ConfirmIt)
                        return 16319;
                    acknowledged.push_back(&m);
                    continue;
                }
                if (state != (action == ConfirmIt ? 2 : 0))
                    return 16319;
                own = &m;
                continue;
            }
            if (agent)
                continue;
            for (Change& c : m.changes)
                if (c.replaced == acting && !c.confirmed) {
                    if (action != ConfirmIt)
                        return 16319;
                    changes.push_back(&c);
                }
        }
        if (!own && acknowledged.empty() && changes.empty())
            return 16319;
        if (own) {
            own->result = kWords[action];
            if (agent)
                own->agent = user;
        }
        for (Member* m : acknowledged)
            m->confirmAgent = true;
        for (Change* c : changes)
            c->confirmed = true;
        if (!agent)
            Take(q, user, false);
        r.types.erase(acting);
        const Progress progress = ProgressOf(step);
        if (progress == Passed && step.type == Group && Approved(step))
            step.result = "Next";
        else if (progress == SentBackP)
            step.result = "SentBack";
        else if (progress == Passed || progress == Rejected)
            step.result = "Done";
        if (!r.canceled)
            r.status = Status(r);
        const std::string status = r.canceled ? "WorkCancel" : r.status;
        if (action != SendBack)
            Distribute(q);
        if (action == Reject) {
            for (auto& t : r.types)
                t.second = 2;
        } else if (action == SendBack) {
            r.reSent = false;
            r.sentBack = true;
            for (Step& each : r.steps)
                for (Member& m : each.members) {
                    if (m.uid == 0)
                        break;
                    if (m.result.empty())
                        continue;
                    const bool sender = m.result == "SentBack";
                    m = Member{m.uid, "", 0, false, sender, m.archived + 1, m.changes};
                }
            for (auto& t : r.types)
                t.second = 2;
            r.types.erase(r.applicant);
            GiveHandle(q, r.applicant, -1, false, false, true);
        }
        if (status != "WorkCancel" && !r.decision) {
            if (status == "WorkApprove" || status == "WorkDecision") {
                r.decision = true;
                boxes[r.applicant].verify.insert(q);
            } else if (action == Reject) {
                boxes[r.applicant].verify.insert(q);
            }
        }
        return 0;
    }

    // 0 when the user is the request's applicant, else the refusal.
    int ApplicantRefusal(int q, uint32_t user) const
    {
        if (user == 0)
            return 10102;
        if (!Readable(q, user))
            return 501;
        return requests[q].applicant == user ? 0 : 16308;
    }

    int Cancel(int q, uint32_t user)
    {
        if (int refusal = ApplicantRefusal(q, user))
            return refusal;
        Request& r = requests[q];
        if (r.status != "WorkSend" || r.canceled)
            return 16319;
        const int s = CurrentStep(r);
        if (s >= 0)
            r.steps[s].canceled = true;
        r.status = "WorkCancel";
        r.canceled = true;
        if (r.sentBack) {
            Take(q, user, false);
            r.types.erase(user);
        }
        r.sentBack = r.reSent = false;
        for (auto& t : r.types)
            t.second = 2;
        return 0;
    }

    int RouteChangeRefusal(int q, uint32_t user) const
    {
        if (user == 0)
            return 10102;
        if (!allowChange)
            return 16321;
        if (!Readable(q, user))
            return 501;
        const Request& r = requests[q];
        if (r.applicant != user && user != manager)
            return 16308;
        if (r.canceled || (r.status != "WorkSend" && r.status != "WorkDecision"))
            return 16319;
        return 0;
    }

    // s or m out of range stands for an unknown id.
    int AddMember(int q, uint32_t user, int s, uint32_t added)
    {
        if (int refusal = RouteChangeRefusal(q, user))
            return refusal;
        Request& r = requests[q];
        if (s < 0 || s >= static_cast<int>(r.steps.size()) || !users.count(added))
            return 501;
        Step& step = r.steps[s];
        if (!step.result.empty())
            return 16328;
        for (const Member& m : step.members)
            if (m.uid != 0 && m.uid == added)
                return 16303;
        for (Member& m : step.members)
            if (m.uid != 0)
                for (Change& c : m.changes)
                    if (c.replaced == added)
                        c.confirmed = true;
        step.members.erase(std::remove_if(step.members.begin(), step.members.end(),
                                          [](const Member& m) { return m.uid == 0; }),
                           step.members.end());
        Member member;
        member.uid = added;
        member.changes.push_back(Change{0, false});
        step.members.push_back(member);
        Distribute(q);
        return 0;
    }

    int ChangeMember(int q, uint32_t user, int s, int mi, uint32_t replacement)
    {
        if (int refusal = RouteChangeRefusal(q, user))
            return refusal;
        Request& r = requests[q];
        if (s < 0 || s >= static_cast<int>(r.steps.size()))
            return 501;
        Step& step = r.steps[s];
        if (mi < 0 || mi >= static_cast<int>(step.members.size()) || !users.count(replacement))
            return 501;
        Member& member = step.members[mi];
        if (member.uid == replacement)
            return 0;
        if (member.uid == 0 || !member.result.empty())
            return 16328;
        for (const Member& m : step.members)
            if (&m != &member && m.uid != 0 && m.uid == replacement)
                return 16303;
        for (Member& m : step.members)
            if (m.uid != 0)
                for (Change& c : m.changes)
                    if (c.replaced == replacement)
                        c.confirmed = true;
        member.changes.push_back(Change{member.uid, false});
        member.uid = replacement;
        Distribute(q);
        return 0;
    }

    // The step's handlers as a resend takes them: each member's handler
    // from before any change made on it, up to a handler added later (the
    // omitted handler when he is the first); a Serial step keeps one. Each
    // keeps the member it came from; a member left over hands its change
    // entries and archived results to the member of its handler, else to
    // the first, and goes. A handler then acknowledges the step's change
    // entries that name him.
    static void RebuildForResend(Step& step)
    {
        struct Drafted {
            uint32_t uid;
            size_t source;
        };
        std::vector<Drafted> drafted;
        for (size_t i = 0; i < step.members.size(); ++i) {
            const Member& m = step.members[i];
            const Change* first = nullptr;
            for (const Change& c : m.changes)
                if (!first && !c.moved)
                    first = &c;
            if (i > 0 && first && first->replaced == 0)
                break;
            drafted.push_back({first ? first->replaced : m.uid, i});
            if (step.type == Serial)
                break;
        }
        std::vector<bool> used(step.members.size());
        std::vector<Member> members;
        for (const Drafted& d : drafted) {
            used[d.source] = true;
            members.push_back(step.members[d.source]);
            members.back().uid = d.uid;
        }
        for (size_t i = 0; i < step.members.size(); ++i) {
            if (used[i])
                continue;
            Member& left = step.members[i];
            Member* heir = &members.front();
            for (Member& m : members)
                if (m.uid == left.uid) {
                    heir = &m;
                    break;
                }
            for (Change c : left.changes) {
                c.moved = true;
                heir->changes.push_back(c);
            }
            heir->archived += left.archived;
        }
        for (Member& holder : members)
            for (Change& c : holder.changes)
                for (const Member& m : members)
                    if (c.replaced != 0 && m.uid == c.replaced)
                        c.confirmed = true;
        step.members = members;
    }

    int Resend(int q, uint32_t user)
    {
        if (int refusal = ApplicantRefusal(q, user))
            return refusal;
        Request& r = requests[q];
        if (!r.sentBack)
            return 501;  // the draft is for a new request, naming none to send again
        for (Step& step : r.steps) {
            RebuildForResend(step);
            step.result.clear();
        }
        r.status = "WorkSend";
        Take(q, user, false);
        r.types.erase(user);
        r.sentBack = false;
        r.reSent = true;
        Distribute(q);
        return 0;
    }

    // A request waits for someone who can act on it, or is final.
    bool Waits(int q) const
    {
        const Request& r = requests[q];
        if (Final(r))
            return true;
        if (r.sentBack) {
            auto t = r.types.find(r.applicant);
            auto b = boxes.find(r.applicant);
            return t != r.types.end() && t->second == 3 && b != boxes.end() &&
                   std::count(b->second.handle.begin(), b->second.handle.end(), q) == 1;
        }
        for (const auto& [user, b] : boxes) {
            if (std::find(b.handle.begin(), b.handle.end(), q) == b.handle.end())
                continue;
            const int s = StepForUser(r, user);
            if (s < 0)
                continue;
            const int state = State(r, s, user);
            if (state == 0 || state == 2)
                return true;
            for (const Member* m : Read(r.steps[s]))
                if (m->uid == user && !m->result.empty() && m->agent != 0 && !m->confirmAgent)
                    return true;
        }
        return false;
    }
};

} // namespace route_model
