// HNamedItems<T>: an item list whose items carry a name (T::GetName,
// T::SetName), found by name without regard to ASCII case. The first item of
// a name wins a lookup; names need not be unique.
#pragma once

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HItems.h"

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
        for (Position position = this->GetHeadPosition(); position; position = position->pNext) {
            if (HasName(position, name, length)) {
                if (out)
                    *out = position;
                return HItems<T>::ItemAt(position);
            }
        }
        if (out)
            *out = nullptr;
        return nullptr;
    }

protected:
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
};
