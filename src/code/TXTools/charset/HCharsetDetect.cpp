// Charset detection with ICU's detector. The detector is made once per process
// (its construction loads the recognisers) and only its input changes.
#include "TXTools/charset/HCharset.h"

#include <unicode/ucsdet.h>

namespace {

UCharsetDetector* GetDetector()
{
    static UCharsetDetector* detector = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCharsetDetector* created = ucsdet_open(&status);
        if (U_FAILURE(status))
            return static_cast<UCharsetDetector*>(nullptr);
        ucsdet_enableInputFilter(created, true);
        return created;
    }();
    return detector;
}

} // namespace

void DetectCharset(HBasicString<>& name, const char* bytes, int length)
{
    UCharsetDetector* detector = GetDetector();
    if (!detector || !bytes)
        return;
    UErrorCode status = U_ZERO_ERROR;
    ucsdet_setText(detector, bytes, length, &status);
    const UCharsetMatch* match = ucsdet_detect(detector, &status);
    if (U_FAILURE(status) || !match)
        return;
    const char* detected = ucsdet_getName(match, &status);
    if (U_SUCCESS(status) && detected)
        name.Assign(detected, -1);
}
