// The process's list of auxiliary objects, deleted from the head on when
// the process ends.
#include "QV/dbcommand/HDBObjectCreator.h"

#include <algorithm>
#include <list>

namespace {

struct HDBObjectList {
    std::list<std::unique_ptr<HDBObjectCreator>> objects;
    ~HDBObjectList()
    {
        while (!objects.empty())
            objects.pop_front();
    }
};

HDBObjectList& ObjectList()
{
    static HDBObjectList list;
    return list;
}

} // namespace

void HDBObjectCreator::AddToList(std::unique_ptr<HDBObjectCreator> object)
{
    ObjectList().objects.push_back(std::move(object));
}

void HDBObjectCreator::Delete(HDBObjectCreator* object)
{
    auto& objects = ObjectList().objects;
    const auto found =
        std::find_if(objects.begin(), objects.end(), [object](const auto& held) { return held.get() == object; });
    if (found != objects.end())
        objects.erase(found);
}

std::size_t HDBObjectCreator::GetListCount()
{
    return ObjectList().objects.size();
}
