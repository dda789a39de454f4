// The calendar array makers (see DBCalendarArrayFactories.h).
#include "QVObject/db/views/DBCalendarArrayFactories.h"

#include <new>

#include "TXTools/process/HException.h"

namespace {

// Builds calendar record-id arrays on request and hands out plain pointers to them. Both Create
// methods pass their arguments to Keep, which constructs the array, moves it into the factory's
// m_made and returns its address. The factory stays the owner, so a caller must not delete what it
// gets.
constexpr int kNoMemory = 2;

// Keeps what was made; the array is built before it is kept, so a failed
// build keeps nothing.
template <class Array, class... Args>
Array* Keep(std::vector<std::unique_ptr<Array>>& made, Args&&... args)
{
    try {
        // If push_back runs out of memory while growing the vector, the local unique_ptr still
        // owns the array and frees it.
        auto array = std::make_unique<Array>(std::forward<Args>(args)...);
        made.push_back(std::move(array));
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, kNoMemory);
    }
    // Growing the vector moves the unique_ptrs, not the arrays, so pointers given out earlier stay
    // valid.
    return made.back().get();
}

} // namespace

HDBCalendarRecordIDArrayFactory& HDBCalendarRecordIDArrayFactory::Get()
{
    static HDBCalendarRecordIDArrayFactory factory;
    return factory;
}

HDBCalendarRecordIDArray* HDBCalendarRecordIDArrayFactory::Create(uint32_t did, HObject* query, uint32_t viewID,
                                                                  const HDate& date, const char* sortText)
{
    return Keep(m_made, did, query, viewID, date, sortText);
}

HDBCalendarListRecordIDArrayFactory& HDBCalendarListRecordIDArrayFactory::Get()
{
    static HDBCalendarListRecordIDArrayFactory factory;
    return factory;
}

HDBCalendarListRecordIDArray* HDBCalendarListRecordIDArrayFactory::Create(uint32_t did, HObject* query,
                                                                          uint32_t viewID, const HDate& date,
                                                                          const char* sortText, int32_t monthCount)
{
    return Keep(m_made, did, query, viewID, date, sortText, monthCount);
}
