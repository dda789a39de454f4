// Notification conditions of a user database: which record events and
// reminders reach which users. The inner object's child "Notification"
// holds two HDBNotificationConditionList lists, "Conditions" (record
// events) and "Remind" (reminders on days computed from a date field).
// A condition stores its kind ("Type" 1 to 12), an optional value test on
// one field ("FID", "Expr", "Value"), whom it notifies inside the system
// ("InternalUIDs", "MentionUIDs": user or group ids, "All", "Worker",
// "Creator", "Modifier", "F<field id>") and by mail ("UIDs", "Addresses",
// "Creator", "Worker"), and which field values the mail shows ("FIDs").
// Recipients are users found by id in the system's "Users"; the user a
// record's field names ("F<field id>", usually a User field) is found only
// when exactly one candidate of the field has that name, and a record's
// task worker is the user the tasks bound to it (DBTaskWorkers.h). What a
// recipient may see of a record is decided for that recipient
// (DBRecipientRights.h), never for the acting user.
// Every change needs the database's design right (DBDesignRight.h).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBSearchCondition;
class HDBSearchConditionFactory;
class HVector;

// What the notification edit page sends.
struct HDBNotificationParameters {
    std::string name;
    int32_t type = 1;
    std::string fid;
    HValue value;
    std::string expr;
    // The general day count, and the reminder's own with its data.
    int32_t daySpanValue = 0;
    int32_t remindDaySpanValue = 0;
    std::string internalData;
    std::string daySpanExpr;
    int32_t dayValue = 0;
    std::string internalSubject;
    std::vector<HValue> internalUIDs;
    std::vector<HValue> mentionUIDs;
    int32_t creator = 0;
    int32_t worker = 0;
    int32_t event = 0;
    int32_t url = 0;
    int32_t record = 0;
    int32_t recordComment = 0;
    std::string subject;
    std::string footer;
    std::vector<uint32_t> uids;
    std::vector<std::string> addresses;
    std::vector<uint32_t> fids;
};

class HDBNotificationCondition : public HTarget {
public:
    static constexpr const char* kClassName = "DBNotificationCondition";
    static constexpr int32_t kTargetLimit = 100;
    enum Kind : int32_t {
        kAdded = 1,
        kEdited = 2,
        kDeleted = 3,
        kValueMatched = 8,
        kFieldChanged = 9,
        kCommented = 10,
        kWorkerAssigned = 11,
        kReminder = 12,
    };

    explicit HDBNotificationCondition(HDatabase* store);
    ~HDBNotificationCondition() override;
    const char* ClassName() const override { return kClassName; }
    // "IsValid" (IsUpToDate), "CheckAlive" (AreFieldsAlive) and
    // "CheckCondition" (ASCII case ignored) as the shared true or empty
    // value; other names the stored properties.
    const HValue* GetProperty(const char* name) override;
    using HTarget::SetProperty;

    // The notification commands keep the condition being edited as a
    // working copy in the editor's own drafts: its name goes unchecked, its
    // subject may be empty, and the design right is the command's to check
    // (the copy lies in no database's store).
    void SetWorkingCopy(bool workingCopy) { m_workingCopy = workingCopy; }
    bool IsWorkingCopy() const { return m_workingCopy; }

    std::string GetName();
    // "Type" when 1 to 12, else 1.
    int32_t GetEventType();
    uint32_t GetFID();
    std::string GetFIDText();
    const HValue& GetValue();
    // The code of "Expr" (an empty "Expr" is "EQ").
    int32_t GetOperatorCode();
    std::string GetDaySpanExpr();
    int32_t GetDaySpanValue();
    int32_t GetDayValue();
    std::string GetInternalData();
    std::string GetInternalSubject();
    std::string GetSubject();
    std::string GetFooter();
    HObject* GetQuery();
    // Each made as "Items" when missing.
    HVector* GetUIDs();
    HVector* GetAddresses();
    HVector* GetFIDs();
    HVector* GetInternalUIDs();
    HVector* GetMentionUIDs();

    // HServerException 10204 for a name that is not UTF-8, unless a
    // working copy.
    void SetName(const char* name);
    // HQVException 13897 for an empty subject, unless a working copy.
    void SetSubject(const char* subject);
    void SetType(int32_t type);
    void SetFIDText(const char* fid);
    void SetValue(const HValue& value);
    void SetExpr(const char* expr);
    void SetFlags(int32_t creator, int32_t worker);
    // An entry already listed changes nothing; HQVException 13894 once the
    // targets reach the limit.
    void AddUID(uint32_t userID);
    void AddAddress(const char* address);
    void AddFID(uint32_t fid);
    void AddInternalUID(const HValue& entry);
    void AddMentionUID(const HValue& entry);
    void RemoveUID(uint32_t userID);
    void RemoveAddress(const char* address);
    void RemoveInternalUID(const HValue& entry);
    void RemoveQuery();
    HObject* NewQuery();
    // "UIDs" + "Addresses" + "Creator" + "Worker" reach 100.
    bool IsTargetLimitReached();
    // The user and group ids leave "InternalUIDs" and "MentionUIDs" (their
    // texts stay), and "UIDs" and "Addresses" go.
    void ClearUserTargets();
    void Touch();

    // False only when the root's "ConnectTime" is later than "MTime".
    bool IsUpToDate();
    // Every "FIDs" entry names a field of the database.
    bool AreFieldsAlive();
    // Whether the kind can work on the database as it is now.
    bool CheckCondition();
    bool IsAddedKind() { return GetEventType() == kAdded; }
    bool IsEditedKind() { return GetEventType() == kEdited; }
    bool IsDeletedKind() { return GetEventType() == kDeleted; }
    bool IsCommentKind() { return GetEventType() == kCommented; }
    bool IsWorkerKind() { return GetEventType() == kWorkerAssigned; }
    // Whether the condition answers a record added, or edited with those
    // fields changed. A value test that cannot be built never passes.
    bool MatchesAdded(HObject* inner, HObject* record);
    bool MatchesEdited(HObject* inner, HObject* record, const std::vector<uint32_t>& changedFieldIDs);

    // The users to notify inside the system, appended to result in order;
    // seen keeps ids already taken and is shared between conditions. The
    // logged-in user is never among them.
    void CollectTargetUsers(HObject* inner, HObject* record, std::vector<uint32_t>& result,
                            std::set<uint32_t>& seen, bool mention);
    // The mail addresses: the creator's, the worker's and those of "UIDs"
    // (users not suspended; a user who reads notices on a smartphone by his
    // smartphone address, listed apart with his id), then "Addresses"; at
    // most 100 of each list. users null: only "Addresses". With
    // addressUserIDs, each entry of addresses gets the id of the user it
    // belongs to (0 for a fixed address), so that the mail can be cut to
    // what that user may read.
    void CollectMailAddresses(HObject* users, uint32_t creatorID, uint32_t workerID,
                              std::vector<std::string>& addresses, std::vector<std::string>& smartAddresses,
                              std::vector<uint32_t>& smartUserIDs, std::set<std::string>& seen,
                              std::vector<uint32_t>* addressUserIDs = nullptr);
    // The reminder window of today's reminders, [from, to); false when the
    // field is missing or not a date.
    bool GetRemindRange(HValue& from, HValue& to);

    // The page's settings; with rulesOnly only the parts inside the system.
    void SetFromParameters(const HDBNotificationParameters& parameters, bool rulesOnly);
    // Everything but the name into the target, through the adding
    // operations, so the target limit holds.
    void CopyTo(HDBNotificationCondition& target);

private:
    // The database's design right, except for a working copy.
    void RequireEditRight();
    HObject* Inner();
    HVector* Items(const char* name);
    void SetFlag(const char* name, int32_t flag);
    void ForgetValueTest();
    // The value test, built on first need; null when none can be built.
    HDBSearchCondition* EnsureSearchCondition();
    HDBSearchCondition* BuildSearchCondition();
    bool PassesValueTest(HObject* record);
    bool IsFIDChanged(const std::vector<uint32_t>& changed);

    bool m_workingCopy = false;
    bool m_valueTestBuilt = false;
    std::unique_ptr<HDBSearchConditionFactory> m_factory;
    HDBSearchCondition* m_valueTest = nullptr;
};

class HDBNotificationConditionList : public HContainerList {
public:
    static constexpr const char* kClassName = "DBNotificationConditionList";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    HDBNotificationCondition* NewCondition();
    HDBNotificationCondition* GetCondition(uint32_t id);
};

// "Notification" (made as "Object") and its "Conditions" or "Remind", made
// when missing (which needs the design right).
HDBNotificationConditionList* GetOrCreateNotificationConditions(HObject* inner);
HDBNotificationConditionList* GetOrCreateNotificationConditionsByDID(uint32_t did);
HDBNotificationConditionList* GetOrCreateRemindSettings(HObject* inner);
HDBNotificationConditionList* GetOrCreateRemindSettingsByDID(uint32_t did);
// The same without making anything; null when missing.
HDBNotificationConditionList* FindNotificationConditions(HObject* inner);
HDBNotificationConditionList* FindNotificationConditionsByDID(uint32_t did);
HDBNotificationConditionList* FindRemindSettings(HObject* inner);
HDBNotificationConditionList* FindRemindSettingsByDID(uint32_t did);

// HServerException 10204 for a name that is not UTF-8, HQVException 13895
// when an element of the list other than ownID has it.
void CheckConditionName(HObject* list, const char* name, uint32_t ownID);
void ClearUserTargetsOfList(HObject* list);
// Every condition of "Conditions" (or "Remind") loses its user and group
// targets (ClearUserTargets): a database made from a file of another
// installation must not notify whoever has those ids here.
void ClearConditionTargets(HObject* inner);
void ClearRemindTargets(HObject* inner);

// One user, or every member of a group, into result unless seen or the
// logged-in user; an id of neither adds nothing.
void AddTargetUser(uint32_t id, std::vector<uint32_t>& result, std::set<uint32_t>& seen);
// The user's mail address into addresses (or his smartphone address into
// smartAddresses, with his id): nothing for an unknown or suspended user, an
// empty address or one seen already. True when the list it went to holds
// more than 99 addresses.
bool AddUserMailAddress(HObject* users, uint32_t userID, std::vector<std::string>& addresses,
                        std::vector<std::string>& smartAddresses, std::vector<uint32_t>& smartUserIDs,
                        std::set<std::string>& seen, std::vector<uint32_t>* addressUserIDs = nullptr);
// The user a record's field names: the one candidate of the field
// (its "UIDs", groups by their members; every user when it lists none)
// whose "Name" is the value. 0 when none or more than one has that name.
uint32_t FindFieldUser(HObject* field, const HValue& value);
