// Copying the description of an attached file ("FileName", "Size", "Type",
// "SubType") from one object to another.
#pragma once

class HObject;

// "FileName" and "Size" are copied when the source has them; "Type" and
// "SubType" always, so that an empty one removes the target's.
void CopyFileProperties(HObject* target, HObject* source);
