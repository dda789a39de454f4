// The personal-folder stored classes and their registration (see
// MyFolderClasses.h).
#include "QVObject/myfolder/MyFolderClasses.h"

#include <cstdint>

#include "QVObject/common/OffsetItem.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/SharedValues.h"

namespace {

// A null name matches nothing, so the property getters can pass their argument on unchecked. Case
// is ignored.
bool IsName(const char* name, const char* wanted)
{
    return name && CompareNoCase(name, wanted, -1, -1) == 0;
}

}  // namespace

const HValue* HMyFolderElement::GetProperty(const char* name)
{
    if (!IsName(name, "SizeKB"))
        return HTarget::GetProperty(name);
    const HValue* size = HTarget::GetProperty("Size");
    if (size->GetTag() == HValue::kEmpty)
        return &HValue::GetNullValue();
    const int64_t bytes = size->GetInt();
    // Rounds up to whole kilobytes: 1024 bytes give 1023 / 1024 + 1 = 1, and 1025 give 1024 / 1024
    // + 1 = 2. A size of 0 also gives 1, because -1 / 1024 truncates to 0.
    return GetSharedIntegerValue(static_cast<int32_t>((bytes - 1) / 1024 + 1));
}

const HValue* HMyFolderCollection::Call(const char* method, HArgs& args)
{
    if (CompareNoCase(method, "GetOffsetItem", -1, -1) != 0)
        return &HValue::GetNullValue();
    return GetOffsetItem(*this, args, m_answer);
}

const HValue* HMyGroup::GetProperty(const char* name)
{
    return IsName(name, "IsMyGroup") ? &GetTrueValue() : HTarget::GetProperty(name);
}

void RegisterMyFolderClasses()
{
    // Function-local statics are built on the first call only, so a repeated call finds them done.
    // HMyFolderCollection has no entry here because HMyFolderRelation holds it as a plain member.
    static const HObjectRegister<HMyFolder> folder;
    static const HObjectRegister<HMyFolderElement> element;
    static const HObjectRegister<HMyFolderMap> map;
    static const HObjectRegister<HMyFolderRelation> relation;
    static const HObjectRegister<HMyGroup> group;
    static const HObjectRegister<HMyGroups> groups;
}
