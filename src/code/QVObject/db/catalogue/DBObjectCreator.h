// HDBObjectCreator: objects the database application makes for the page
// scripts of one request. They are made on the heap and handed to the
// process's object list, which deletes them when the process ends; one
// process serves one request, so nothing outlives the request and no page
// needs to free what it was given.
#pragma once

#include <memory>
#include <utility>

class HDBObjectCreator {
public:
    virtual ~HDBObjectCreator() = default;
};

void KeepRequestObject(std::unique_ptr<HDBObjectCreator> object);

// Takes the object into the process's list and answers it.
template <class T>
T* RecordRequestObject(std::unique_ptr<T> object)
{
    T* kept = object.get();
    KeepRequestObject(std::move(object));
    return kept;
}
