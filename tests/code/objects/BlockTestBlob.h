// Test helper: a stored class whose record length a test chooses exactly
// (class name, a length and the payload bytes), for the block-format store.
#pragma once

#include <cstdint>
#include <string>

#include "objects/model/HPersist.h"

class BlockTestBlob : public HPersist {
public:
    static constexpr const char* kClassName = "BlockTestBlob";
    // Record bytes besides the payload: length, id, the class name as a
    // stored string, the payload's length.
    static constexpr int32_t kOverhead = 4 + 4 + 6 + 13 + 4;

    explicit BlockTestBlob(HDatabase* store) : HPersist(store) {}
    const char* ClassName() const override { return kClassName; }
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // Changes the payload and marks the object changed.
    void Set(const std::string& data);
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};
