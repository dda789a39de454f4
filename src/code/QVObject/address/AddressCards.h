// The two address cards, companies and persons: stored records whose
// content is all properties, relations and numbered item values, with a few
// computed properties (display names, search texts, read permission) that
// the pages, the search and the access checks ask for by name.
#pragma once

#include <cstdint>
#include <string>

#include "objects/model/HRecord.h"

class HAddressCompany : public HRecord {
public:
    static constexpr const char* kClassName = "AddressCompany";
    using HRecord::HRecord;
    const char* ClassName() const override { return kClassName; }
    // "Readable", "SearchCompany", "LongName" (any letter case) are computed;
    // other names read the stored property.
    const HValue* GetProperty(const char* name) override;
    // "Search" leaves the property map without marking the card modified:
    // it is removed only together with texts that are written anyway.
    void RemoveProperty(const char* name) override;
};

class HAddressPerson : public HRecord {
public:
    static constexpr const char* kClassName = "AddressPerson";
    using HRecord::HRecord;
    const char* ClassName() const override { return kClassName; }
    // "Name", "Yomi", "Readable", "TimeStamp", "SearchPerson" (any letter
    // case) are computed; other names read the stored property.
    const HValue* GetProperty(const char* name) override;
};

// The company's "Name"; then, unless the company field "Section" is switched
// off (its "Disable" non-zero), one blank and the "Section".
void GetCompanyDisplayName(HObject* company, std::string& text);

// The acting address owner: while a user's private persons are removed on
// that user's behalf, whose cards count as readable. 0 outside such a scope.
uint32_t GetActingAddressOwner();

// Sets the acting address owner for one scope and restores the previous one
// on leaving it, also when an exception leaves it.
class HActingAddressOwner {
public:
    explicit HActingAddressOwner(uint32_t userID);
    ~HActingAddressOwner();
    HActingAddressOwner(const HActingAddressOwner&) = delete;
    HActingAddressOwner& operator=(const HActingAddressOwner&) = delete;

private:
    uint32_t m_previous;
};
