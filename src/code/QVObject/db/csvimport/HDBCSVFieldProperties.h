// HDBCSVFieldProperties: what the rows of a CSV file showed about each field
// while they were imported into a new database, from which the new fields'
// settings are adapted afterwards (decimals, aliases, text input of dates,
// the options of choice fields). One entry per field, made on first use.
#pragma once

#include <cstdint>

#include "TXTools/strings/HStringList.h"
#include "objects/model/HItems.h"

struct HDBCSVFieldProperty {
    // Distinct choice texts kept per field; later ones are not collected.
    static constexpr int32_t kMaxItems = 500;

    uint32_t fieldID = 0;
    // The most digits a Number or Calc cell had after its first ".".
    int32_t decimals = 0;
    // 1 once a URL cell had a label after its ",".
    int32_t alias = 0;
    // 1 once a date lay outside the years the date pickers offer.
    int32_t textInput = 0;
    HStringList items;

    // Appends the text unless it is there or the list is full.
    void AddItem(const char* text);
};

class HDBCSVFieldProperties : public HItems<HDBCSVFieldProperty> {
public:
    // The field's entry, a zeroed one appended when there is none.
    HDBCSVFieldProperty& GetOrAdd(uint32_t fieldID);
    // Null when the field has no entry.
    HDBCSVFieldProperty* Find(uint32_t fieldID) const;
};
