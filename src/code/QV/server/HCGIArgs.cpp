// The request parameter list, its same-name walk and the dates and times
// composed from their parts when the request is read.
#include "QV/server/HCGIArgs.h"

#include <cstring>
#include <string>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/ScriptNames.h"

const HValue& HCGIArgs::GetValue(const char* name) const
{
    const HProperty* item = Find(name);
    return item ? item->GetValue() : HValue::GetNullValue();
}

HProperty* HCGIArgs::FindOrAdd(const char* name)
{
    HProperty* item = Find(name);
    return item ? item : Add(name);
}

int HCGIArgs::Remove(const char* name)
{
    Position position = nullptr;
    if (!Find(name, &position))
        return 0;
    if (!position)
        HTHROW(HInvalidArgumentException);
    DeleteAt(position);
    return 1;
}

void HCGIArgs::SetFindName(const char* name)
{
    m_hasFindName = name != nullptr;
    m_findName = name ? name : "";
    m_findCursor = GetHeadPosition();
}

int HCGIArgs::FindNextNamed()
{
    if (!m_hasFindName)
        return 0;
    for (; m_findCursor; m_findCursor = m_findCursor->pNext) {
        if (StrICmp(ItemAt(m_findCursor)->GetName().GetText(), m_findName.GetText()) == 0)
            return 1;
    }
    return 0;
}

HProperty* HCGIArgs::GetNextNamed()
{
    if (!m_findCursor)
        HTHROW(HInvalidArgumentException);
    HProperty* item = ItemAt(m_findCursor);
    m_findCursor = m_findCursor->pNext;
    return item;
}

void ComposeDateTimeArgs(HCGIArgs& args)
{
    for (HCGIArgs::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const char* name = HCGIArgs::ItemAt(position)->GetName().GetText();
        const char* dot = std::strchr(name, '.');
        if (!dot || (StrNICmp(dot + 1, "Year", 4) != 0 && StrNICmp(dot + 1, "Hour", 4) != 0))
            continue;
        const std::string bare(name, static_cast<size_t>(dot - name));
        HValue composed;
        try {
            GetDateTimeFromParts(args, bare.c_str(), composed);
        } catch (const HException&) {
            // Parts that spell no time leave no value of that name, and the
            // groups after them stay as sent.
            if (!bare.empty())
                args.Remove(bare.c_str());
            return;
        }
    }
}

HCGIArgs& GetRequestArgs()
{
    static HCGIArgs* const args = new HCGIArgs;  // lives for the process, like the request
    return *args;
}
