// The bytes of a file in the fixtures/ folder of the test program that
// includes this header: the kept outputs that tests compare with.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#ifdef QV_TEST_SOURCE_DIR
// Empty when the file cannot be read.
inline std::string FixtureFile(const std::string& name)
{
    std::ifstream in(QV_TEST_SOURCE_DIR "/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
#endif
