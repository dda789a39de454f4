// Test helper: what an action throws, as one comparable line: "server <code>"
// for an HServerException (and its subclasses), "tools <code>" for another
// HToolsException, "none" when it throws nothing.
#pragma once

#include <functional>
#include <string>

#include "TXTools/process/HException.h"

inline std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HServerException& e) {
        return "server " + std::to_string(e.GetCode());
    } catch (const HToolsException& e) {
        return "tools " + std::to_string(e.GetCode());
    }
    return "none";
}
