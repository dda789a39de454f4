// HDBObjectCreator: objects the database application makes for the page
// scripts of one request (iterators, search results, totaling trees, mail
// server settings). They are made on the heap and handed to the process's
// object list, which deletes them, from the oldest on, when the process
// ends; one process serves one request, so nothing outlives the request and
// no page needs to free what it was given.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class HDBObjectCreator {
public:
    virtual ~HDBObjectCreator() = default;
};

// The same base once per class, for classes that need a base of their own.
template <class Object>
class HDBObjectCreatorTemplate : public HDBObjectCreator {
public:
    ~HDBObjectCreatorTemplate() override = default;
};

void KeepRequestObject(std::unique_ptr<HDBObjectCreator> object);
// Takes the object out of the list and deletes it now; an object the list
// does not hold is left alone.
void DeleteRequestObject(HDBObjectCreator* object);
// The number of objects in the list.
std::size_t CountRequestObjects();

// Takes the object into the process's list and answers it.
template <class T>
T* RecordRequestObject(std::unique_ptr<T> object)
{
    T* kept = object.get();
    KeepRequestObject(std::move(object));
    return kept;
}
