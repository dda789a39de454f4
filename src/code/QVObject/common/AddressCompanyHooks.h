// AddressCompanyHooks: what the reports need of the address book's companies
// (their report links, a company found by its number, its book and name),
// bound at start-up by the program when the address book is there, so that
// the reports never depend on the address book itself. Unbound, every entry
// is null and a report names no company.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDate;
class HObject;

struct HAddressCompanyHooks {
    // A link from the company to the report on the date; 0 for a missing
    // company, HServerException 10401 for an invalid date.
    int (*addCompanyReport)(uint32_t companyID, const HDate& date, int32_t reportID) = nullptr;
    // The company's link to the report, or null.
    HObject* (*findCompanyReport)(uint32_t companyID, int32_t reportID) = nullptr;
    // Whether a link was removed.
    bool (*removeCompanyReport)(uint32_t companyID, int32_t reportID) = nullptr;
    // The company of that number (retrying zero-padded forms), or null.
    HObject* (*findCompanyBySign)(const char* sign, bool retry) = nullptr;
    // The company or null; its book's id to bookID, readable cleared when
    // the logged-in user may not read it.
    HObject* (*getCompanyAndBook)(uint32_t companyID, uint32_t& bookID, int& readable) = nullptr;
    // The name shown for the company (name and section).
    void (*companyDisplayName)(HObject* company, std::string& text) = nullptr;
    // Whether the user may read the address book of that id.
    bool (*canUseAddressBook)(uint32_t bookID, uint32_t userID) = nullptr;
    // The user ids of the company card's "Users" to ids; false, ids left
    // alone, for a missing company or one without the list.
    bool (*companyUsers)(uint32_t companyID, std::vector<uint32_t>& ids) = nullptr;
};

inline HAddressCompanyHooks& AddressCompanyHookSlot()
{
    static HAddressCompanyHooks hooks;
    return hooks;
}

inline void SetAddressCompanyHooks(const HAddressCompanyHooks& hooks)
{
    AddressCompanyHookSlot() = hooks;
}

inline const HAddressCompanyHooks& GetAddressCompanyHooks()
{
    return AddressCompanyHookSlot();
}

// Whether a company card of that id is there for the logged-in user: none
// (id 0, no card, or no address book bound), readable or denied; the card
// goes to company when asked.
enum class CompanyCard { kNone, kReadable, kDenied };
inline CompanyCard LookUpCompanyCard(uint32_t companyID, HObject** company = nullptr)
{
    const auto& hooks = GetAddressCompanyHooks();
    if (companyID == 0 || !hooks.getCompanyAndBook)
        return CompanyCard::kNone;
    uint32_t bookID = 0;
    int readable = 1;
    HObject* card = hooks.getCompanyAndBook(companyID, bookID, readable);
    if (company)
        *company = card;
    if (!card)
        return CompanyCard::kNone;
    return readable ? CompanyCard::kReadable : CompanyCard::kDenied;
}
