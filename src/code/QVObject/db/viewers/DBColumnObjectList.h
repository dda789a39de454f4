// The owned, ordered list of a list page's column objects that the page
// template walks as a collection (interface kind 5): one walk at a time,
// restarted by GetIterator.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

template <class Column>
class HDBColumnObjectList : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection part; every other kind null.
    void* GetInterface(int kind) override { return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr; }
    int32_t GetCount() override { return static_cast<int32_t>(m_columns.size()); }
    HIterator* GetIterator() override
    {
        m_position = 0;
        return this;
    }
    int HasNext() override { return m_position < m_columns.size() ? 1 : 0; }
    // HToolsException 1 past the end or at a null element.
    HObject* GetNext() override
    {
        if (m_position >= m_columns.size() || !m_columns[m_position])
            HTHROW(HToolsException, 1);
        return m_columns[m_position++].get();
    }
    // Deletes every column.
    void RemoveAll() override
    {
        m_columns.clear();
        m_position = 0;
    }
    Column* GetAt(size_t position) const { return m_columns[position].get(); }

protected:
    // Takes the column; HToolsException 1 for none, 2 when the list cannot
    // grow.
    void Append(std::unique_ptr<Column> column)
    {
        if (!column)
            HTHROW(HToolsException, 1);
        try {
            m_columns.push_back(std::move(column));
        } catch (const std::bad_alloc&) {
            HTHROW(HToolsException, 2);
        }
    }
    // A new column; HToolsException 2 when it cannot be made.
    template <class Made, class... Arguments>
    static std::unique_ptr<Column> Make(Arguments&&... arguments)
    {
        auto* made = new (std::nothrow) Made(std::forward<Arguments>(arguments)...);
        if (!made)
            HTHROW(HToolsException, 2);
        return std::unique_ptr<Column>(made);
    }

private:
    std::vector<std::unique_ptr<Column>> m_columns;
    size_t m_position = 0;
};
