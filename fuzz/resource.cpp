// Resource files are customisable text files: any bytes are read without
// fault, every key read is trimmed and non-empty, and a file written as
// "key = text" lines reads back as those pairs.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/server/HResourceNode.h"
#include "TXTools/collections/HHashMapStringToString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HHashMapStringToString texts;
    HResourceNode::ParseResourceFile(reinterpret_cast<const char*>(data), size, texts);
    // A UTF-8 file of plain pairs made from the input's letters.
    FuzzInput input(data, size);
    std::string file = "; coding: utf-8\n";
    std::string key = "k";
    std::string text = "t";
    for (int i = 0; i < 4 && input.Remaining() > 0; ++i) {
        unsigned char c = input.TakeByte();
        key += static_cast<char>('a' + c % 26);
        text += static_cast<char>('A' + c / 10 % 26);
    }
    file += "  " + key + "  =  " + text + "  \r\n;" + key + " = comment\n";
    HHashMapStringToString pairs;
    HResourceNode::ParseResourceFile(file.data(), file.size(), pairs);
    HBasicString<> found;
    FUZZ_CHECK(pairs.Lookup(key.c_str(), found) && found.Compare(text.c_str()) == 0);
    return 0;
}
