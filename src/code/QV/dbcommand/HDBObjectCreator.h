// HDBObjectCreator: the base of the auxiliary objects (iterators, search
// results, totaling trees, mail server settings) that a database command
// makes during a request and hands to the page as an object value. The
// page never owns them: each is registered in one list of the process when
// it is made, and the list deletes what is left in it when the process
// ends.
#pragma once

#include <memory>

class HDBObjectCreator {
public:
    virtual ~HDBObjectCreator() = default;

    // The object goes into the process's list, which deletes it at process
    // end; answers the object.
    template <class Object>
    static Object* Register(std::unique_ptr<Object> object)
    {
        Object* raw = object.get();
        AddToList(std::unique_ptr<HDBObjectCreator>(std::move(object)));
        return raw;
    }
    // Takes the object out of the list and deletes it now; an object not in
    // the list is left alone.
    static void Delete(HDBObjectCreator* object);
    // The number of objects in the list (for the tests).
    static std::size_t GetListCount();

private:
    static void AddToList(std::unique_ptr<HDBObjectCreator> object);
};

// The same base once per class, for classes that need their own base type.
template <class Object>
class HDBObjectCreatorTemplate : public HDBObjectCreator {
public:
    ~HDBObjectCreatorTemplate() override = default;
};
