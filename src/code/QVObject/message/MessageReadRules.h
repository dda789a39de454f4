// Who may read the private messages' files and objects: a message and the
// files below its folder in the area "Message" (its id) are for its
// participants and the administrator (MaySeeMessage); any other object of
// the "Message" store and any other folder of the area are the
// administrator's. The acting user is the login's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

// path: "Message", the message id in decimal, then the rest.
bool MayReadMessageFile(const std::vector<std::string>& path);
bool MayReadMessageObject(HObject* object, uint32_t storeId);
