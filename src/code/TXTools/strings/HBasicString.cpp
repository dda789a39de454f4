// Construction and conversion of the string instances: single characters and
// UTF-16 text. UTF-16 goes through ICU, converting into the reserved buffer
// first and again into a larger one only when the estimate was short. The
// search and editing members are defined in the .inl parts included at the
// end, so that the one explicit instantiation of each instance sees them all.
#include "TXTools/strings/HBasicString.h"

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cstring>

#include "TXTools/strings/UTF8Boundary.h"

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::AssignChar(Char c)
{
    char bytes[4];
    int count = 1;
    if constexpr (Kind == 1)
        count = EncodeUTF8Text(c, bytes);
    else
        bytes[0] = c;
    this->ReserveBuffer(count + 1, true, false);
    std::memcpy(this->m_data, bytes, count);
    this->StoreLength(count);
}

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::AssignUnicode(const icu::UnicodeString& text)
{
    if (text.isEmpty()) {
        this->SetLength(0);
        return;
    }
    int32_t needed = 0;
    for (int size = text.length() + 1;; size = needed + 1) {
        HStringHeader* header = this->ReserveBuffer(size, false, false);
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8WithSub(this->m_data, header->capacity - 1, &needed, text.getBuffer(), text.length(), 0xFFFD,
                           nullptr, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            this->StoreLength(U_SUCCESS(status) ? needed : 0);
            return;
        }
    }
}

template <int Kind, typename CharType>
icu::UnicodeString HBasicString<Kind, CharType>::ToUnicode() const
    requires(Kind == 1)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(this->GetText(), this->GetLength()));
}

template <int Kind, typename CharType>
char HBasicString<Kind, CharType>::GetAtSafe(int position) const
    requires(Kind == 0)
{
    if (this->m_data == nullptr || position < 0 || position >= this->GetCapacity())
        return 0;
    return this->m_data[position];
}

#include "TXTools/strings/HBasicStringEdit.inl"
#include "TXTools/strings/HBasicStringSearch.inl"

template class HBasicString<1, int>;
template class HBasicString<0, char>;
