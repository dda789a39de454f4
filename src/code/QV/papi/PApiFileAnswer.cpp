// The download answer (see PApiFileAnswer.h).
#include "QV/papi/PApiFileAnswer.h"

#include <cstring>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/collections/ByteBuffer.h"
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

uint32_t PApiDraftFileFromBase64(const char* text, const char* name)
{
    if (!IsBase64Text(text, std::strlen(text)))
        PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
    HByteBuffer bytes;
    Base64Decode(bytes, text, static_cast<uint32_t>(std::strlen(text)));
    const uint32_t fileID = AddDraftFileFromData(LoginUserID(), bytes.Text(), bytes.length, name ? name : "");
    if (fileID == 0)
        HTHROW(HServerException, 101);
    return fileID;
}
