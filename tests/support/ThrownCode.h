// Test helper: the code of the HToolsException (or the cause of the
// HFileException) that an action throws; -1 when it throws none.
#pragma once

#include <type_traits>

#include "TXTools/process/HException.h"

template <class E, class Action>
int ThrownCode(Action action)
{
    try {
        action();
    } catch (const E& e) {
        if constexpr (std::is_base_of_v<HToolsException, E>)
            return e.GetCode();
        else
            return e.GetCause();
    }
    return -1;
}
