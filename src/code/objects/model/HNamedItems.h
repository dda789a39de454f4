// HNamedItems<T>: an item list whose items carry a name (T::GetName,
// T::SetName), found by name without regard to ASCII case. The first item of
// a name wins a lookup; names need not be unique. A long list is searched
// through a name index kept beside it (HNameIndex), so an item's name is
// set when it is linked and not changed afterwards.
#pragma once

#include <cstring>
#include <memory>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HItems.h"
#include "objects/model/HNameIndex.h"

template <class T>
class HNamedItems : public HPersistItems<T> {
public:
    using Position = typename HItems<T>::Position;
    using HPersistItems<T>::Add;

    // A new item with that name and an empty value, appended.
    virtual T* Add(const char* name)
    {
        T* item = this->AddNew();
        item->SetName(name);
        return item;
    }
    // The first item of that name, and its position when asked; null when
    // there is none.
    virtual T* Find(const char* name, Position* out = nullptr) const
    {
        // Lengths first: names of another length cost no letter comparison.
        const int length = name != nullptr ? static_cast<int>(std::strlen(name)) : 0;
        Position found = nullptr;
        if (this->GetCount() >= kIndexedCount) {
            if (!m_index)
                m_index = std::make_unique<HNameIndex<HNamedItems>>();
            found = m_index->Find(*this, name, length,
                                  [name, length](Position position) { return HasName(position, name, length); });
        } else {
            for (Position position = this->GetHeadPosition(); position && !found; position = position->pNext)
                if (HasName(position, name, length))
                    found = position;
        }
        if (out)
            *out = found;
        return found ? HItems<T>::ItemAt(found) : nullptr;
    }

protected:
    // Below this many items a walk is as quick as the index.
    static constexpr int32_t kIndexedCount = 12;

    static bool HasName(Position position, const char* name)
    {
        return StrICmp(HItems<T>::ItemAt(position)->GetName().GetText(), name) == 0;
    }
    // The same for a name of length bytes.
    static bool HasName(Position position, const char* name, int length)
    {
        const auto& itemName = HItems<T>::ItemAt(position)->GetName();
        if (itemName.GetLength() != length)
            return false;
        // Names of a series (field1, field2, ...) differ in their last letter.
        const char* text = itemName.GetText();
        return length == 0 || (FoldAsciiCase(static_cast<unsigned char>(text[length - 1])) ==
                                   FoldAsciiCase(static_cast<unsigned char>(name[length - 1])) &&
                               StrNICmp(text, name, length) == 0);
    }

private:
    mutable std::unique_ptr<HNameIndex<HNamedItems>> m_index;
};
