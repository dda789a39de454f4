// The fixed set of reaction marks a simple reply may carry: the empty mark
// (none), "good", "ok", "smile" and "sad", compared without regard to ASCII
// case.
#pragma once

bool IsSimpleReplyMark(const char* name);
