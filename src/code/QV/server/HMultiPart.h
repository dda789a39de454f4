// HMultiPart: the uploads of the request. Parse reads a multipart/form-data
// body from standard input: file parts go to temporary files in the
// temporary folder and become HFileItem objects kept here; every part, files
// and fields, becomes a request parameter. One object per process
// (GetMultiPart); its items, and the files they still own, go with it.
#pragma once

#include <cstdint>
#include <string>

#include "QV/server/HFileItem.h"
#include "objects/model/HNamedItems.h"

class HServer;

class HMultiPart : public HNamedItems<HFileItem> {
public:
    // Throws HServerException 10600 for a body that ends early, 10602 for a
    // file above the server's upload limit; then no item and no parameter is
    // kept. A part whose name or value does not convert is dropped alone.
    void Parse(HServer& server, int64_t length, const std::string& boundary);
    // The item named by the number in decimal.
    HFileItem* FindByNumber(uint32_t number) const;
};

HMultiPart& GetMultiPart();
