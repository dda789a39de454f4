/*
 * Walks the request's parameters of one name through the cursor HCGIArgs itself keeps, so setting
 * another name on that list during the walk redirects it.
 */
#include "QV/dbcommand/HDBCGIArgsIterator.h"

#include "QV/server/HCGIArgs.h"

HDBCGIArgsIterator::HDBCGIArgsIterator(HCGIArgs& args, const char* name) : m_args(&args)
{
    m_args->SetFindName(name);
}

int HDBCGIArgsIterator::HasNext()
{
    return m_args->FindNextNamed();
}

const HValue* HDBCGIArgsIterator::GetNext()
{
    return &m_args->GetNextNamed()->GetValue();
}

HDBCGIArgsIterator* MakeRequestArgsIterator(const char* name)
{
    return RecordRequestObject(std::make_unique<HDBCGIArgsIterator>(GetRequestArgs(), name));
}
