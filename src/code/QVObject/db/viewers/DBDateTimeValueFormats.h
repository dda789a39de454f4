// Where a date, time or date-and-time viewer takes its format code from:
// the field's "ViewFormat", or the "Type" of a view's record-information
// format entry. The process's factory owns every source it made, so a
// viewer holds its source without owning it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HDBView;
class HObject;

class HDBDateTimeValueFormat {
public:
    virtual ~HDBDateTimeValueFormat() = default;
    // The code, or null for the default form.
    virtual const char* GetFormat() = 0;
};

// Read at each call, so a changed field shows at once.
class HDBRecordDateTimeValueFormat : public HDBDateTimeValueFormat {
public:
    explicit HDBRecordDateTimeValueFormat(HObject* field) : m_field(field) {}
    const char* GetFormat() override;

private:
    HObject* m_field;
};

// Looked up once; null when the view or its entry of the kind is missing.
class HDBRecordInfoDateTimeValueFormat : public HDBDateTimeValueFormat {
public:
    HDBRecordInfoDateTimeValueFormat(HDBView* view, uint32_t kind);
    const char* GetFormat() override { return m_found ? m_code.GetText() : nullptr; }

private:
    HBasicString<> m_code;
    bool m_found = false;
};

class HDBDateTimeValueFormatFactory {
public:
    // HToolsException 2 when the source cannot be made.
    HDBDateTimeValueFormat* CreateRecordDateTimeFormat(HObject* field);
    HDBDateTimeValueFormat* CreateRecordInfoDateTimeFormat(HDBView* view, uint32_t kind);

private:
    HDBDateTimeValueFormat* Keep(std::unique_ptr<HDBDateTimeValueFormat> format);

    std::vector<std::unique_ptr<HDBDateTimeValueFormat>> m_made;
};

HDBDateTimeValueFormatFactory& GetDBDateTimeValueFormatFactory();
