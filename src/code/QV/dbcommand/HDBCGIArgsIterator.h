// HDBCGIArgsIterator: the walk over every request parameter of one name (a
// form sends a check box's name once for each box ticked), handed to the
// page as an iterator that lives in the process's object list.
#pragma once

#include "QVObject/db/catalogue/DBObjectCreator.h"
#include "objects/model/HVector.h"

class HCGIArgs;

class HDBCGIArgsIterator : public HVectorIterator, public HDBObjectCreator {
public:
    // Sets the list's same-name cursor to the name.
    HDBCGIArgsIterator(HCGIArgs& args, const char* name);
    // 1 while another parameter of the name follows.
    int HasNext() override;
    // That parameter's value; moves on. HInvalidArgumentException at the end.
    const HValue* GetNext() override;

private:
    HCGIArgs* m_args;
};

// A new iterator over the request's parameters of that name, registered in
// the object list.
HDBCGIArgsIterator* MakeRequestArgsIterator(const char* name);
