// The process's list of request objects (see DBObjectCreator.h).
#include "QVObject/db/catalogue/DBObjectCreator.h"

#include <algorithm>
#include <list>

namespace {

// Holds the request's heap objects in one process-wide list that owns them. An object is deleted
// either early through DeleteRequestObject or when the static list is destroyed at process end.
struct RequestObjectList {
    std::list<std::unique_ptr<HDBObjectCreator>> objects;
    ~RequestObjectList()
    {
        // Popping from the front fixes the oldest-first order, which std::list's own destructor
        // does not promise.
        while (!objects.empty())
            objects.pop_front();
    }
};

RequestObjectList& RequestObjects()
{
    static RequestObjectList list;
    return list;
}

} // namespace

void KeepRequestObject(std::unique_ptr<HDBObjectCreator> object)
{
    RequestObjects().objects.push_back(std::move(object));
}

void DeleteRequestObject(HDBObjectCreator* object)
{
    auto& objects = RequestObjects().objects;
    const auto found =
        std::find_if(objects.begin(), objects.end(), [object](const auto& held) { return held.get() == object; });
    if (found != objects.end())
        objects.erase(found);
}

std::size_t CountRequestObjects()
{
    return RequestObjects().objects.size();
}
