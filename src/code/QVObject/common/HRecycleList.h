// HRecycleList: a stored id list with a length limit that keeps what falls
// out of it. Elements trimmed or removed go to a second list, the owner's
// child "RemovedList", and the next element asked for is taken back from
// there, so a long-lived history keeps a fixed set of stored objects and
// their ids. The limit and the removed list live for the request only: the
// owner sets both after each load. Subclasses decide what letting an
// element go means through DisposeElement.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HContainerList.h"

class HRecycleList : public HContainerList {
public:
    static constexpr const char* kClassName = "RecycleList";

    explicit HRecycleList(HDatabase* store) : HContainerList(store) {}
    ~HRecycleList() override = default;

    // "Limit" (any letter case) sets the limit (0 or less: none), not
    // stored; every other name as HContainerList.
    using HContainerList::SetProperty;
    void SetProperty(const char* name, int value) override;
    int SetProperty(const char* name, const HValue& value) override;
    const char* ClassName() const override { return kClassName; }

    // Called for every element that leaves the list; the recycle list keeps
    // it as it is (1). A subclass may empty it, or refuse with 0.
    virtual int DisposeElement(HPersist* element);
    // Makes room for one more element: with a limit and at least that many
    // elements, removes the oldest until limit - 1 remain (1); else 0.
    virtual int TrimToLimit();
    // The element to fill next, never null: the member of existingID moved
    // to the end, else (after trimming) the last of the removed list moved
    // here, else a new object of the class appended. HServerException 502
    // when the element is not a stored object or cannot be made or moved.
    virtual HPersist* NewElement(const char* className, uint32_t existingID);
    // Appends the element at the end, taken out of source when that holds
    // any element, else out of this list after DisposeElement (its refusal:
    // HServerException 501). 502 when it is not where it is taken from or
    // cannot be appended.
    virtual void PutElement(HPersist* element, HContainerList* source);
    // Without a removed list as HContainerList (the element stays stored).
    // With one, the element moves there (1); HServerException 501 when it
    // is not a loaded member, DisposeElement refuses, or a move fails.
    virtual int RemoveElement(uint32_t id);
    virtual int RemoveElementObject(HObject* element);
    int RemoveByID(uint32_t id) override { return RemoveElement(id); }
    int Remove(HObject* object) override { return RemoveElementObject(object); }

    // Binds the owner's child "RemovedList", made as a "List" when absent;
    // 1 when it is a stored object of class "List", else 0 and unbound.
    int SetRemovedList(HObject* owner);

    // Every way out of the list goes through DisposeElement.
    int ReleaseMember(HPersist* object) final { return DisposeElement(object); }

protected:
    int32_t GetLimit() const { return m_limit; }
    HContainerList* GetRemovedList() const { return m_removedList; }

private:
    int32_t m_limit = 0;
    HContainerList* m_removedList = nullptr;
};

void RegisterRecycleListClass();
