// The reaction marks (see SimpleReplyMarks.h).
#include "QVObject/SimpleReplyMarks.h"

#include "TXTools/ZeroTerminatedText.h"

// Compares the name with each mark in turn; a null name is treated as the empty mark and therefore
// accepted.
bool IsSimpleReplyMark(const char* name)
{
    static constexpr const char* kMarks[] = {"", "good", "ok", "smile", "sad"};
    const char* text = name ? name : "";
    for (const char* mark : kMarks) {
        if (StrICmp(text, mark) == 0)
            return true;
    }
    return false;
}
