/*
 * Makes the objects that tell date and time viewers their format code and keeps them in one
 * process-wide factory. Both Create calls hand the new source to Keep, which stores it and returns
 * a plain pointer. Nothing here removes a stored source, so that pointer stays good as long as the
 * factory lives.
 */
#include "QVObject/db/viewers/DBDateTimeValueFormats.h"

#include <new>

#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HException.h"

const char* HDBRecordDateTimeValueFormat::GetFormat()
{
    const HValue* code = m_field ? m_field->GetProperty("ViewFormat") : nullptr;
    return code ? code->GetString() : nullptr;
}

HDBRecordInfoDateTimeValueFormat::HDBRecordInfoDateTimeValueFormat(HDBView* view, uint32_t kind)
{
    HObject* entry = view ? view->GetInfoFormat(kind) : nullptr;
    const HValue* code = entry ? entry->GetProperty("Type") : nullptr;
    const char* text = code ? code->GetString() : nullptr;
    // Without a text m_found stays false and GetFormat answers null; a text of length zero still
    // counts as found.
    if (text) {
        m_code = text;
        m_found = true;
    }
}

HDBDateTimeValueFormat* HDBDateTimeValueFormatFactory::Keep(std::unique_ptr<HDBDateTimeValueFormat> format)
{
    try {
        m_made.push_back(std::move(format));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
    // Growing the vector moves only the owning pointers, not the sources, so pointers given out
    // earlier stay valid.
    return m_made.back().get();
}

HDBDateTimeValueFormat* HDBDateTimeValueFormatFactory::CreateRecordDateTimeFormat(HObject* field)
{
    try {
        return Keep(std::make_unique<HDBRecordDateTimeValueFormat>(field));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
}

HDBDateTimeValueFormat* HDBDateTimeValueFormatFactory::CreateRecordInfoDateTimeFormat(HDBView* view, uint32_t kind)
{
    try {
        return Keep(std::make_unique<HDBRecordInfoDateTimeValueFormat>(view, kind));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, 2);
    }
}

HDBDateTimeValueFormatFactory& GetDBDateTimeValueFormatFactory()
{
    static HDBDateTimeValueFormatFactory factory;
    return factory;
}
