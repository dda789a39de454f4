// The download answer (see PApiFileAnswer.h).
#include "QV/papi/PApiFileAnswer.h"

#include <fstream>
#include <iterator>
#include <string>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/PApiConventions.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

const HValue* AnswerFileInBase64(HPApiCommand& command, const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        HTHROW(HServerException, 10103);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string encoded((bytes.size() + 2) / 3 * 4, '\0');
    encoded.resize(Base64EncodeInto(encoded.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                    bytes.size(), true));
    HXmlRpcValue* result = command.NewResult();
    result->SetString(HBasicString<>(encoded.c_str(), static_cast<int>(encoded.size())));
    return &papi::ReturnValue().SetObject(result);
}
