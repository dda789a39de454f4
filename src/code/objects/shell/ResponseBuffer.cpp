// The response buffer (see ResponseBuffer.h); built on first use.
#include "objects/shell/ResponseBuffer.h"

HBasicString<0, char>& GetResponseBuffer()
{
    static HBasicString<0, char> s_buffer;
    return s_buffer;
}

void ClearResponseBuffer()
{
    GetResponseBuffer().Empty();
}
