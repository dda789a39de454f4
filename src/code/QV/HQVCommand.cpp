// The rows of the module table, tested in order.
#include "QV/HQVCommand.h"

#include "TXTools/ZeroTerminatedText.h"

HObject* HQVCommand::GetObject(const char* name)
{
    const struct {
        const char* name;
        HObject* object;
    } rows[] = {
        {"String", &m_string},
        {"Math", &m_math},
        {"JSON", &m_json},
    };
    for (const auto& row : rows) {
        if (StrICmp(name, row.name) == 0)
            return row.object;
    }
    return nullptr;
}
