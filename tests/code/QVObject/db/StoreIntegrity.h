// Test helper: what Python's own sqlite3 module (a reader we did not
// write) answers to PRAGMA integrity_check on a store file ("ok" when sound).
#pragma once

#include <cstdio>
#include <string>

#include "PythonReference.h"

inline std::string IntegrityInPython(const std::string& path)
{
    const std::string command = "/usr/bin/python3 -c \"import sqlite3,sys; "
                                "print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])\" '" +
                                path + "' 2>&1";
    return CommandOutput(command);
}
