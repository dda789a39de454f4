// The reader of multipart/form-data bodies: it walks the body line by line
// from a byte source and hands each part's headers and content to a sink, so
// that file contents go straight to disk and never sit whole in memory. The
// line break before a boundary belongs to the boundary, whether it is CR LF
// or a bare LF. It is a pure function of its input, for the fuzz targets too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct HMultipartHeaders {
    std::string name;
    std::string fileName;
    std::string contentType;
    bool hasFileName = false;
};

class HMultipartSink {
public:
    virtual ~HMultipartSink() = default;
    virtual void BeginPart(const HMultipartHeaders& headers) = 0;
    virtual void PartData(const char* bytes, size_t count) = 0;
    virtual void EndPart() = 0;
};

class HByteSource {
public:
    virtual ~HByteSource() = default;
    // Up to count bytes into buffer; 0 at the end of the input.
    virtual size_t Read(char* buffer, size_t count) = 0;
};

// The boundary parameter of a multipart CONTENT_TYPE ("--" not included),
// quoted or not; empty when there is none.
std::string GetMultipartBoundary(std::string_view contentType);
// Reads length bytes of body. Parts without a form-data disposition are
// skipped; a body in which no line begins with the boundary has no parts.
// Input that ends before the length, or a body that ends inside a part
// (before its closing boundary), throws HServerException kBadRequestCode.
void ReadMultipart(HByteSource& source, int64_t length, const std::string& boundary, HMultipartSink& sink);
// A Content-Disposition parameter (name="..."): matched only as a whole
// parameter name, so "name" is never found inside "filename".
bool GetHeaderParam(std::string_view line, std::string_view key, std::string& out);
