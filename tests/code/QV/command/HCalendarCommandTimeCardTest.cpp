// The "Calendar" command's time card, phone memos and presence through a
// real root object: who may stamp, edit and read whose card, that the
// request's "Admin" parameter alone never makes an administrator's change,
// and that a refusal leaves the cards as they were.
#include <gtest/gtest.h>

#include <cstdio>

#include "CalendarRequestFixture.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "objects/model/HMap.h"

namespace {

// The card of the date "yyyy/mm/dd" without making one (a read-only store
// makes none).
HObject* LookupCard(HObject* map, const char* date)
{
    int year = 0, month = 0, day = 0;
    std::sscanf(date, "%d/%d/%d", &year, &month, &day);
    HDate key = HDate::None();
    key.Set(year, month, day);
    auto* dates = map ? static_cast<HMap*>(map->GetInterface(IFACE_MAP)) : nullptr;
    return dates ? dates->Lookup(HValue().SetDate(key)) : nullptr;
}

// The card tests change cards in one request and read them back in another, so what they compare
// is what was stored, not what the command answered.
class CalendarTimeCard : public CalendarRequestFixture {
protected:
    // "PIn POut Out In Memo" of the card of that date, read by the
    // administrator through the command, as a card page reads another
    // user's card.
    std::string Card(Actor owner, const char* date)
    {
        const uint32_t id = Id(owner);
        return Read(
            [&](HCalendarCommand& command, TestRootSystem&) {
                CommandArgs args({IntegerValue(static_cast<int32_t>(id))});
                HObject* map = command.Call("GetUserTimeCard", args)->GetObject();
                // A user without cards gives the same five bars as a card whose five fields are
                // empty, so this text cannot tell a missing card from a blank one.
                if (!map)
                    return std::string("|||||");
                HObject* card = LookupCard(map, date);
                // One field and its bar are added per name, so a field keeps its place even when
                // it is empty: 9:00, 18:30 and the memo "edited" give
                // "tm.9.0.0|tm.18.30.0|||edited|".
                std::string text;
                for (const char* name : {"PIn", "POut", "Out", "In", "Memo"})
                    text += std::string(card ? card->GetProperty(name)->GetString() : "") + "|";
                CommandArgs none({});
                command.Call("CloseUserTimeCard", none);
                return text;
            },
            Actor::kAdministrator);
    }
    // The card day of the request's moment, as "yyyy/mm/dd".
    std::string CardDay()
    {
        // A card's day begins at the day start hour, not at midnight, so the hours are taken off
        // before the date is read. With a start hour of 5, for example, 02:00 on 3 November
        // becomes 21:00 on 2 November, and the card is "2026/11/02".
        return Read([](HCalendarCommand&, TestRootSystem&) {
            HDateTime moment;
            moment.SetTimeT(GetRequestDateTime().GetTimeT() - GetDayStartHour() * 3600);
            char text[16];
            std::snprintf(text, sizeof text, "%04d/%02d/%02d", moment.date.year, moment.date.month, moment.date.day);
            return std::string(text);
        });
    }
    // Tests change these entries by position, so their order must stay: 4 and 5 are the hour and
    // minute of "PIn", 6 and 7 those of "POut", 8 is the memo and 9 "Admin". "Out" and "In" are
    // not sent and stay empty in the expected cards.
    RequestList Edit(Actor target, const char* admin)
    {
        return {{"UID", std::to_string(Id(target))}, {"Date.Year", "2026"}, {"Date.Month", "11"},
                {"Date.Day", "2"}, {"PIn.Hour", "9"}, {"PIn.Minute", "0"}, {"POut.Hour", "18"},
                {"POut.Minute", "30"}, {"Memo", "edited"}, {"Admin", admin}};
    }
    // Locks stamped times ("TW" of the calendar's root).
    void LockTimes()
    {
        ASSERT_EQ(Run(Actor::kAdministrator, {},
                      [](HCalendarCommand&, TestRootSystem& system) {
                          system.GetObject("Calendar")->SetProperty("TW", 1);
                      }),
                  0);
    }
};

TEST_F(CalendarTimeCard, SetTimeCardStampsTheFirstKindPresent)
{
    // Both kinds are sent with "In" ahead, so a command that followed the request's order would
    // fill the fourth field instead of the first.
    ASSERT_EQ(Call(Actor::kOwner, "SetTimeCard", {}, {{"In", "1"}, {"PIn", "1"}}), 0);
    // The stamped time is not known beforehand, so only its place is checked. A bar at position 0
    // would mean an empty "PIn"; from the first bar on, exactly five bars must follow, which
    // leaves the other four fields empty.
    const std::string card = Card(Actor::kOwner, CardDay().c_str());
    // "PIn" comes first in the order of the kinds, whatever the request's.
    EXPECT_NE(card.rfind("|", 0), 0U) << card;
    EXPECT_EQ(card.substr(card.find('|')), "|||||") << card;
    // Without any kind nothing is stamped.
    ASSERT_EQ(Call(Actor::kSecondUser, "SetTimeCard", {}, {{"Memo", "x"}}), 0);
    EXPECT_EQ(Card(Actor::kSecondUser, CardDay().c_str()), "|||||");
}

TEST_F(CalendarTimeCard, ModifyTimeCardAccess)
{
    // The refused rows must stay ahead of the row that writes the owner's card. All rows send the
    // same values, so once the owner's edit is stored, a refused edit that got through would leave
    // the text unchanged and go unnoticed.
    const struct {
        Actor actor;
        Actor target;
        int code;
    } cases[] = {
        {Actor::kGuest, Actor::kOwner, 10102},
        {Actor::kSecondUser, Actor::kOwner, 10103},
        {Actor::kAdministratorWithoutForm, Actor::kOwner, 14011},
        {Actor::kOwner, Actor::kOwner, 0},
        {Actor::kAdministrator, Actor::kSecondUser, 0},
    };
    for (const auto& c : cases) {
        const std::string before = Card(c.target, "2026/11/02");
        // "Admin" is "0" in every row, so the administrator may edit another user's card without
        // it as long as the times are not locked.
        EXPECT_EQ(Call(c.actor, "ModifyTimeCard", {}, Edit(c.target, "0")), c.code) << static_cast<int>(c.actor);
        const std::string after = Card(c.target, "2026/11/02");
        if (c.code != 0)
            EXPECT_EQ(after, before) << static_cast<int>(c.actor);
        else
            EXPECT_EQ(after, "tm.9.0.0|tm.18.30.0|||edited|") << static_cast<int>(c.actor);
    }
}

TEST_F(CalendarTimeCard, OnlyTheSessionsAdministratorOverridesLockedTimes)
{
    // This edit has to come before the lock: it stores the 9:00 and 18:30 that the later requests
    // then meet as locked times.
    ASSERT_EQ(Call(Actor::kOwner, "ModifyTimeCard", {}, Edit(Actor::kOwner, "0")), 0);
    LockTimes();
    RequestList later = Edit(Actor::kOwner, "1");
    // "PIn" becomes 10:15 and the memo "late". "POut" is sent again as 18:30, so "PIn" alone shows
    // whether the lock held.
    later[4].second = "10";
    later[5].second = "15";
    later[8].second = "late";
    // The owner's "Admin" asks for what only an administrator may do: the
    // locked times stay, only the memo changes.
    ASSERT_EQ(Call(Actor::kOwner, "ModifyTimeCard", {}, later), 0);
    // A locked time does not refuse the request. The code is 0 and the memo is stored, while the
    // sent 10:15 is dropped without an error.
    EXPECT_EQ(Card(Actor::kOwner, "2026/11/02"), "tm.9.0.0|tm.18.30.0|||late|");
    // The administrator without "Admin" keeps them too; with it he rewrites.
    later[8].second = "admin";
    // The new memo proves that this request was carried out, so the unchanged 9:00 comes from the
    // lock and not from a request that did nothing.
    later[9].second = "0";
    ASSERT_EQ(Call(Actor::kAdministrator, "ModifyTimeCard", {}, later), 0);
    EXPECT_EQ(Card(Actor::kOwner, "2026/11/02"), "tm.9.0.0|tm.18.30.0|||admin|");
    later[9].second = "1";
    ASSERT_EQ(Call(Actor::kAdministrator, "ModifyTimeCard", {}, later), 0);
    EXPECT_EQ(Card(Actor::kOwner, "2026/11/02"), "tm.10.15.0|tm.18.30.0|||admin|");
}

TEST_F(CalendarTimeCard, GetUserTimeCardOpensAnotherUsersCardForTheAdministratorOnly)
{
    ASSERT_EQ(Call(Actor::kOwner, "ModifyTimeCard", {}, Edit(Actor::kOwner, "0")), 0);
    const std::string owner = std::to_string(Id(Actor::kOwner));
    const struct {
        Actor actor;
        int code;
    } cases[] = {
        {Actor::kGuest, 10102},
        {Actor::kSecondUser, 10103},
        {Actor::kOwner, 0},
        {Actor::kAdministrator, 0},
    };
    for (const auto& c : cases) {
        // Run returns the request's code, so the lambda passes what it read to the test through
        // Note, and LastNote fetches it afterwards.
        const int code = Run(c.actor, {}, [&](HCalendarCommand& command, TestRootSystem&) {
            CommandArgs args({IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))});
            HObject* map = command.Call("GetUserTimeCard", args)->GetObject();
            HObject* card = LookupCard(map, "2026/11/02");
            Note(card ? card->GetProperty("Memo")->GetString() : "(none)");
        });
        EXPECT_EQ(code, c.code) << static_cast<int>(c.actor);
        if (c.code == 0) {
            EXPECT_EQ(LastNote(), "edited") << static_cast<int>(c.actor);
        }
    }
    // A user who never had a personal store has no card to show.
    EXPECT_EQ(Run(Actor::kAdministrator, {},
                  [&](HCalendarCommand& command, TestRootSystem&) {
                      CommandArgs args({IntegerValue(static_cast<int32_t>(Id(Actor::kSecondUser)))});
                      Note(command.Call("GetUserTimeCard", args)->GetObject() ? "cards" : "none");
                  }),
              0);
    // Having no store is not an error: the request ends with 0 and the answer holds no object, the
    // case that Card turns into five bars.
    EXPECT_EQ(LastNote(), "none");
}

TEST_F(CalendarTimeCard, PhoneMemoReadStateAndPrivateMemoUsers)
{
    const std::string owner = std::to_string(Id(Actor::kOwner));
    // Call leaves the text of the method's answer as the last note, which is how the status word
    // can be checked after the code.
    EXPECT_EQ(Call(Actor::kOwner, "GetTelMemosStatus", {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}), 0);
    EXPECT_EQ(LastNote(), "None");
    // "UID" names the receiver, while the session decides the writer. It matters that the second
    // user writes this memo, because at the end only its writer still sees it.
    ASSERT_EQ(Call(Actor::kSecondUser, "EntryMemo", {},
                   {{"UID", owner}, {"Whom", "Suzuki"}, {"Tel", "03-1234"}, {"Memo", "call back"}}),
              0);
    EXPECT_EQ(Call(Actor::kOwner, "GetTelMemosStatus", {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}), 0);
    EXPECT_EQ(LastNote(), "Unread");
    EXPECT_EQ(Call(Actor::kGuest, "GetTelMemosStatus", {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}),
              10102);
    // Keeping memos private is the administrator's, from his form.
    const struct {
        Actor actor;
        int code;
    } cases[] = {
        {Actor::kGuest, 10102},
        {Actor::kOwner, 10104},
        {Actor::kAdministratorWithoutForm, 14011},
        {Actor::kAdministrator, 0},
    };
    // The administrator's row comes last, so the setting takes hold only after the refusals. The
    // owner is refused even for his own memos, and with 10104 rather than the 10103 given for
    // another user's data.
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.actor, "SetPrivateTelMemoUser", {}, {{"UID", owner}}), c.code) << static_cast<int>(c.actor);
    // Now the second user sees only the memos he wrote himself: his one memo.
    EXPECT_EQ(Call(Actor::kAdministrator, "GetTelMemosStatus",
                   {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}),
              0);
    // The memo is still there and unread. The administrator did not write it, so he gets the same
    // word as for a user who has no memos.
    EXPECT_EQ(LastNote(), "None");
    EXPECT_EQ(Call(Actor::kSecondUser, "GetTelMemosStatus", {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}),
              0);
    EXPECT_EQ(LastNote(), "Unread");
}

TEST_F(CalendarTimeCard, ContactMemoAndForwardingAreTheUsersOwn)
{
    const std::string owner = std::to_string(Id(Actor::kOwner));
    const RequestList where{{"UID", owner}, {"Place", "会議室"}, {"Detail", "3F"}, {"Memo", "内線 201"}};
    const struct {
        Actor actor;
        int code;
    } cases[] = {
        {Actor::kGuest, 10102},
        {Actor::kSecondUser, 10103},
        {Actor::kOwner, 0},
    };
    // This reads the user's entry directly instead of through the command, and tells apart no
    // entry, an entry without a place and a full one. The request's "Memo" is found again as
    // "Contact", while "Place" and "Detail" sit in the object "Where".
    auto stored = [&] {
        return Read([&](HCalendarCommand&, TestRootSystem&) {
            HObject* entry = FindCalendarUserEntry(Id(Actor::kOwner));
            HObject* place = entry ? entry->GetObject("Where") : nullptr;
            if (!entry)
                return std::string("(none)");
            // "MTime" is checked by its kind only, since its moment differs from run to run.
            return std::string(entry->GetProperty("Contact")->GetString()) + "|" +
                   (place ? std::string(place->GetProperty("Place")->GetString()) + "|" +
                                place->GetProperty("Detail")->GetString() + "|" +
                                (place->GetProperty("MTime")->GetTag() == HValue::kTimeStamp ? "stamped" : "-")
                          : std::string("(no place)"));
        });
    };
    // The owner comes last because the refused rows expect "(none)", which also proves that a
    // refusal leaves no empty entry behind. Once the owner's row has made the entry, that could
    // not be checked any more.
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.actor, "SetContactMemo", {}, where), c.code) << static_cast<int>(c.actor);
        EXPECT_EQ(stored(), c.code ? "(none)" : "内線 201|会議室|3F|stamped") << static_cast<int>(c.actor);
    }

    // Forwarding: a guest has none to set; an address is at most 100 bytes.
    EXPECT_EQ(Call(Actor::kGuest, "SetUserMemoForward", {}, {{"MemoForward", "1"}}), 10102);
    // The 90 letters and the 11 bytes of "@example.jp" make 101, one over the limit.
    EXPECT_EQ(Call(Actor::kOwner, "SetUserMemoForward", {},
                   {{"MemoForward", "1"}, {"MemoForwardType", "address"},
                    {"MemoForwardAddress", std::string(90, 'a') + "@example.jp"}}),
              10201);
    ASSERT_EQ(Call(Actor::kOwner, "SetUserMemoForward", {},
                   {{"MemoForward", "1"}, {"MemoForwardType", "address"}, {"MemoForwardAddress", "taro@example.jp"}}),
              0);
    EXPECT_EQ(Read([&](HCalendarCommand&, TestRootSystem&) {
                  // The owner's contact memo above has already made this entry, so the lookup
                  // relies on that earlier step.
                  HObject* entry = FindCalendarUserEntry(Id(Actor::kOwner));
                  return std::string(entry->GetProperty("MemoForward")->GetString()) + " " +
                         entry->GetProperty("MemoForwardAddress")->GetString();
              }),
              "1 taro@example.jp");
    // No mail route is bound here: forwarding is not possible, and the
    // answer is the shared false value rather than null.
    EXPECT_EQ(Call(Actor::kOwner, "IsValidTelMemoForward", {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner)))}),
              0);
    EXPECT_EQ(LastNote(), "0");
}

// The event going on now, for its owner and for another user: another
// user's private event answers as if absent, whatever the page asks.
TEST_F(CalendarTimeCard, CurrentEventHidesAnotherUsersPrivateEvent)
{
    ASSERT_EQ(Run(Actor::kAdministrator, {},
                  [](HCalendarCommand&, TestRootSystem& system) {
                      system.GetObject("Calendar")->SetProperty("Private", 1);
                  }),
              0);
    std::string now;
    ASSERT_EQ(Run(Actor::kOwner, {},
                  [&](HCalendarCommand&, TestRootSystem&) {
                      const HDateTime moment = GetRequestDateTime();
                      // The event runs from 10 minutes before this request's moment to an hour
                      // after it. The rows below ask in later requests with moments of their own,
                      // and the hour leaves room for them. SetTimeT also moves the date, so a
                      // start before midnight falls on the day before.
                      HDateTime start = moment, end = moment;
                      start.SetTimeT(moment.GetTimeT() - 600);
                      end.SetTimeT(moment.GetTimeT() + 3600);
                      HNewEvent entry;
                      entry.users = {Id(Actor::kOwner)};
                      entry.detail = "面談";
                      entry.isPrivate = true;
                      AddEvent(start, end, entry, false);
                  }),
              0);
    const struct {
        Actor actor;
        int hidePrivate;
        const char* expected;
    } cases[] = {
        {Actor::kOwner, 0, "面談"},
        {Actor::kOwner, 1, "面談"},
        {Actor::kSecondUser, 0, "(none)"},
        {Actor::kSecondUser, 1, "(none)"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.actor, {},
                      [&](HCalendarCommand& command, TestRootSystem&) {
                          const HDateTime moment = GetRequestDateTime();
                          CommandArgs args({IntegerValue(static_cast<int32_t>(Id(Actor::kOwner))),
                                            HValue().SetDate(moment.date), HValue().SetTime(moment.time),
                                            IntegerValue(c.hidePrivate), IntegerValue(0), IntegerValue(0)});
                          HObject* event = command.Call("GetCurrentEvent", args)->GetObject();
                          Note(event ? event->GetProperty("Detail")->GetString() : "(none)");
                      }),
                  0);
        EXPECT_EQ(LastNote(), c.expected) << static_cast<int>(c.actor) << " " << c.hidePrivate;
    }
    // The guest sends null values for the date and time and still gets 10102, so the refusal does
    // not depend on usable arguments.
    EXPECT_EQ(Call(Actor::kGuest, "GetCurrentEvent",
                   {IntegerValue(static_cast<int32_t>(Id(Actor::kOwner))), HValue(), HValue(), IntegerValue(0),
                    IntegerValue(0), IntegerValue(0)}),
              10102);
}

} // namespace
