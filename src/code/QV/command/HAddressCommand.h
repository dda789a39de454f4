// HAddressCommand: the command object "Address", the script face of the
// address book: person and company cards, address books and their rights,
// person groups, moves and bulk deletion, the cards' item definitions, the
// person and company drafts, saved queries, the CSV imports, the personal
// view settings and the address lists of the mail draft. Each method reads
// its arguments and the request's parameters and calls one operation of
// the address book logic, which checks who may do it before anything
// changes.
#pragma once

#include "QV/command/HCommandBase.h"

class HAddressCommand : public HCommandBase {
public:
    HAddressCommand();
    ~HAddressCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* ModifyPerson(HArgs& args);
    const HValue* ModifyCompany(HArgs& args);
    const HValue* ChangeCompany(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* DeleteCompany(HArgs& args);
    const HValue* ChangeGroup(HArgs& args);
    const HValue* ChangeGroups(HArgs& args);
    const HValue* OpenToPublic(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* DeleteMulti(HArgs& args);
    const HValue* DeleteAllPersonal(HArgs& args);
    const HValue* AddGroup(HArgs& args);
    const HValue* ModifyGroup(HArgs& args);
    const HValue* DeleteGroup(HArgs& args);
    const HValue* AddCompanyItem(HArgs& args);
    const HValue* ModifyCompanyItem(HArgs& args);
    const HValue* DeleteCompanyItem(HArgs& args);
    const HValue* ModifyCompanyFixedItem(HArgs& args);
    const HValue* AddPersonItem(HArgs& args);
    const HValue* ModifyPersonItem(HArgs& args);
    const HValue* DeletePersonItem(HArgs& args);
    const HValue* ModifyPersonFixedItem(HArgs& args);
    const HValue* AddUserItem(HArgs& args);
    const HValue* ModifyUserItem(HArgs& args);
    const HValue* DeleteUserItem(HArgs& args);
    const HValue* ModifyUser(HArgs& args);
    const HValue* ImportCSV(HArgs& args);
    const HValue* ImportCompanyCSV(HArgs& args);
    const HValue* SetPersonalView(HArgs& args);
    const HValue* SetPersonalUserView(HArgs& args);
    const HValue* SetPersonalInfo(HArgs& args);
    const HValue* SetPersonalArgument(HArgs& args);
    const HValue* InitMailDraft(HArgs& args);
    const HValue* InitMailDraftAddress(HArgs& args);
    const HValue* GetAddressByMail(HArgs& args);
    const HValue* FormatMailAddress(HArgs& args);
    const HValue* AccessRead(HArgs& args);
    const HValue* SetCompanyUsers(HArgs& args);
    const HValue* AddQuery(HArgs& args);
    const HValue* ModifyQuery(HArgs& args);
    const HValue* DeleteQuery(HArgs& args);
    const HValue* IsManager(HArgs& args);
    const HValue* AccessManager(HArgs& args);
    const HValue* IsBookManager(HArgs& args);
    const HValue* NormalizeCompanyName(HArgs& args);
    const HValue* InitDraft(HArgs& args);
    const HValue* UpdateDraft(HArgs& args);
    const HValue* GetDraftPerson(HArgs& args);
    const HValue* GetDraftCompany(HArgs& args);
    const HValue* AddFromDraft(HArgs& args);
    const HValue* ClearCompanyDraft(HArgs& args);
    const HValue* InitDraftCompany(HArgs& args);
    const HValue* UpdateDraftCompany(HArgs& args);
    const HValue* AddFromDraftCompany(HArgs& args);
    const HValue* GetGeneralItem(HArgs& args);
    const HValue* AddressBookAdd(HArgs& args);
    const HValue* AddressBookModify(HArgs& args);
    const HValue* AddressBookDelete(HArgs& args);
    const HValue* SetAddressBookAccessManager(HArgs& args);
    const HValue* IsBookReadAccess(HArgs& args);
    const HValue* MovePersons(HArgs& args);
    const HValue* MoveCompanies(HArgs& args);
};
