// The record source of a run (see DBTotalingSourceArgs.h).
#include "QV/dbcommand/DBTotalingSourceArgs.h"

#include "QV/command/HCommandBase.h"

// The source keeps bare pointers, so a given text is copied into a member string first and the
// pointer taken from that member; the temporary that CommandArgText returns is gone at the end of
// its statement.
DBTotalingSourceArgs::DBTotalingSourceArgs(HArgs& args, int first)
{
    if (!CommandArgIsEmpty(args, first)) {
        m_draftKey = CommandArgText(args, first).GetText();
        m_source.draftKey = m_draftKey.c_str();
    } else if (!CommandArgIsEmpty(args, first + 1) && CommandArg(args, first + 1).GetTag() != HValue::kString) {
        m_source.queryID = CommandArgID(args, first + 1);
    } else if (!CommandArgIsEmpty(args, first + 2)) {
        m_keyword = CommandArgText(args, first + 2).GetText();
        m_source.keyword = m_keyword.c_str();
    }
    const uint32_t access = CommandArgID(args, 7);
    m_source.access = access != 0 ? access : 1;
}
