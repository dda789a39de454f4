// The download answer (see PApiFileAnswer.h).
#include "QV/papi/PApiFileAnswer.h"

#include <cctype>
#include <cstring>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

namespace {

// Moves file contents between base64 text and stored files. Downloads read a path into the
// command's result; uploads are measured by RequireAttachableSize and stored by
// PApiDraftFileFromBase64. The two upload steps are separate, and storing does not check the limit
// itself.
constexpr int kFileTooLarge = 14906;

// The bytes a base64 text stands for: six bits a digit, the padding and
// anything outside the alphabet not counted.
int64_t DecodedBase64Size(const char* text)
{
    int64_t digits = 0;
    for (const char* p = text; *p; ++p) {
        // isalnum needs a value in the unsigned char range; a negative char would be undefined
        // behaviour.
        const unsigned char c = static_cast<unsigned char>(*p);
        digits += std::isalnum(c) || c == '+' || c == '/';
    }
    // Multiplying first keeps the remainder: "QUI=" has 3 digits, and 3 * 3 / 4 gives 2 bytes.
    return digits * 3 / 4;
}

} // namespace

void RequireAttachableSize(const char* base64)
{
    const int64_t limit = HCabinetLogic::GetFileSizeLimit(true);
    // A limit of zero or below means no limit, and a file of exactly the limit passes.
    if (limit > 0 && DecodedBase64Size(base64) > limit)
        HTHROW(HQVException, kFileTooLarge);
}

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
    // The text must not be null, since its length is taken here. A null name is accepted and
    // becomes an empty one.
    if (!IsBase64Text(text, std::strlen(text)))
        PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
    HByteBuffer bytes;
    Base64Decode(bytes, text, static_cast<uint32_t>(std::strlen(text)));
    const uint32_t fileID = AddDraftFileFromData(LoginUserID(), bytes.Text(), bytes.length, name ? name : "");
    if (fileID == 0)
        HTHROW(HServerException, 101);
    return fileID;
}
