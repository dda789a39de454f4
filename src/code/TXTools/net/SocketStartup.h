// The socket layer's start-up point. POSIX sockets need no start-up or
// clean-up, so network code keeps its one call and it always succeeds.
#pragma once

// 1: sockets can be used.
inline int InitWinsock()
{
    return 1;
}
