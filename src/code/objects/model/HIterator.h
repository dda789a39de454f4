// HIterator: the walk over a collection or map. Protocol: while HasNext
// answers nonzero, take the next object from GetNext; HasNext may skip
// elements that cannot be produced, so GetNext is valid only after it.
#pragma once

class HObject;

class HIterator {
public:
    virtual int HasNext() { return 0; }
    // The current element's object; moves on. The base throws
    // HToolsException 1: every real iterator provides it.
    virtual HObject* GetNext();

protected:
    ~HIterator() = default;
};
