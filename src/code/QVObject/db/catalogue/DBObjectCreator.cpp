// The process's list of request objects (see DBObjectCreator.h).
#include "QVObject/db/catalogue/DBObjectCreator.h"

#include <vector>

namespace {

std::vector<std::unique_ptr<HDBObjectCreator>>& RequestObjects()
{
    static std::vector<std::unique_ptr<HDBObjectCreator>> objects;
    return objects;
}

} // namespace

void KeepRequestObject(std::unique_ptr<HDBObjectCreator> object)
{
    RequestObjects().push_back(std::move(object));
}
