// HNamedItems<T>: an item list whose items carry a name (T::GetName,
// T::SetName), found by name without regard to ASCII case. The first item of
// a name wins a lookup; names need not be unique.
#pragma once

#include "TXTools/ZeroTerminatedText.h"
#include "objects/HItems.h"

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
        for (Position position = this->GetHeadPosition(); position; position = position->pNext) {
            if (HasName(position, name)) {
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
};
