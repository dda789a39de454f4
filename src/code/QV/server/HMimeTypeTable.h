// Content types by file extension: a built-in table searched type by type,
// and the installation's overrides (the [MIME] section of debug.ini), which
// the server feeds in through SetMimeOverride at start-up.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HHashMapStringToString.h"

class HMimeTypeTable {
public:
    // One top-level type of the built-in table with its (subtype, extension)
    // pairs in order.
    struct Pair {
        const char* subtype;
        const char* extension;
    };
    struct Row {
        const char* type;
        const Pair* pairs;
        int count;
    };

    HMimeTypeTable() = default;
    HMimeTypeTable(const HMimeTypeTable&) = delete;
    HMimeTypeTable& operator=(const HMimeTypeTable&) = delete;

    // The content type of an extension (without the dot): an override of
    // that exact extension whose text is "type/subtype" with both halves
    // non-empty, else the first row of the table holding the extension
    // without regard to ASCII case. False (outputs empty) when neither knows it.
    bool GetMimeTypeByExtension(const char* extension, HBasicString<>& type, HBasicString<>& subtype) const;
    // A later override of the same extension replaces the earlier.
    void SetMimeOverride(const char* extension, const char* contentType);
    // Index of the row's first pair with that extension (ASCII case ignored), or -1.
    static int FindExtensionInRow(const Row& row, const char* extension);
    // False only for the cross-domain policy type, whatever its letter case:
    // senders of stored files send "application/octet-stream" instead.
    static bool IsAllowedContentType(const char* contentType);
    // Whether a browser would run the content as a page of its own: HTML,
    // XHTML, SVG, XML and XSL (any "+xml" type too), and any type that is
    // not a plain "type/subtype", whatever its letter case and parameters.
    static bool IsActiveContentType(const char* contentType);
    // Whether a stored file of the type may be shown in the browser rather
    // than saved: only a fixed list of display-only media (raster images,
    // PDF, plain text, sound, video), whatever the letter case and
    // parameters. Every other type goes out as an attachment.
    static bool IsInlineContentType(const char* contentType);

private:
    bool FindOverride(const char* extension, HBasicString<>& type, HBasicString<>& subtype) const;

    HHashMapStringToString m_overrides;
};
