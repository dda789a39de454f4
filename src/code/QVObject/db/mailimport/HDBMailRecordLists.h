// The two small lists of a database's mail-to-record settings: which mail
// header goes into which field ("FieldHeaders", items "FID" and "Header" in
// insertion order) and who may send mail that becomes records ("Admitted",
// items holding a groupware user id "UID" or a sender address "Address").
// A sender is admitted only by its whole address, compared without regard
// to ASCII case: a listed text that merely occurs inside a sender address
// (a domain, or "a@b.c" inside "xa@b.c.evil") admits nobody.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBMailRecordFieldConf : public HTarget {
public:
    static constexpr const char* kClassName = "DBMailRecordFieldConf";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
};

class HDBMailRecordFieldConfList : public HContainerList {
public:
    static constexpr const char* kClassName = "DBMailRecordFieldConfList";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    // Appends an item with "FID" and "Header"; the caller checks the field.
    HDBMailRecordFieldConf* AddFieldHeader(uint32_t fieldID, const char* header);
    // The "Header" of the first item of that field; null when none.
    const char* GetHeader(uint32_t fieldID);
};

class HDBMailRecordAdmitted : public HTarget {
public:
    static constexpr const char* kClassName = "DBMailRecordAdmitted";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    uint32_t GetUserID() { return GetProperty("UID")->GetDWord(); }
    // A user item matches its user's "Mail", and only while user items are
    // trusted (userEntriesValid); an address item its "Address".
    virtual bool Match(const char* sender, bool userEntriesValid);
};

class HDBMailRecordAdmittedList : public HContainerList {
public:
    static constexpr const char* kClassName = "DBMailRecordAdmittedList";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    // True at the first item that matches.
    virtual bool IsAdmitted(const char* sender, bool userEntriesValid);
    // The item of that user, appended when there is none: HServerException
    // 501 for a user the system does not have, HQVException 13688 for a
    // user without a mail address.
    HDBMailRecordAdmitted* AddUser(uint32_t userID);
    // The item of that address (ASCII case ignored), appended when there is
    // none; HQVException 13689 for a null or blank text.
    HDBMailRecordAdmitted* AddAddress(const char* address);
    // Takes out every user item.
    void RemoveUserEntries();
};

// The mail address of a sender text: the part in angle brackets of
// "Name <a@b.c>", else the text itself, trimmed of ASCII white space.
HBasicString<> SenderAddressOf(const char* sender);
// Whether two sender texts name one mail address: their addresses are
// equal, ignoring ASCII case; an empty address equals nothing.
bool IsSameMailAddress(const char* sender, const char* address);
// The "Mail" of the system's user of that id, trimmed; empty when there is
// no such user (or no user list).
HBasicString<> UserMailAddress(uint32_t userID);
// Whether the system's user list holds that user.
bool HasSystemUser(uint32_t userID);
