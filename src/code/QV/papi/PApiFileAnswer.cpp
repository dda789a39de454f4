// The download answer (see PApiFileAnswer.h).
#include "QV/papi/PApiFileAnswer.h"

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/PApiConventions.h"
#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

const HValue* AnswerFileInBase64(HPApiCommand& command, const char* path)
{
    HBasicString<> encoded;
    if (!papi::ReadFileBase64(path, encoded))
        HTHROW(HServerException, 10103);
    HXmlRpcValue* result = command.NewResult();
    result->SetString(encoded);
    return &papi::ReturnValue().SetObject(result);
}
