// HDBCSSViewer: the base of the database pages' style-sheet writers. Each
// Put operation writes one CSS declaration straight to the page output, and
// a rule is a selector, "{", declarations and "}\n". Colours and alignments
// come from stored settings and are written only when they pass the checks
// of DBCSSValues.h; a dropped one is written as if it were not set.
#pragma once

#include <cstdint>

class HObject;

// What the style sheet depends on of the requesting browser; the page
// layer fills it from the request's user agent.
struct HDBCSSBrowser {
    bool ns4OrLater = true;
    bool mac = false;
};

class HDBCSSViewer {
public:
    explicit HDBCSSViewer(HDBCSSBrowser browser = {}) : m_browser(browser) {}

    // Nothing for a colour that is no colour.
    virtual void PutBgColor(const char* color);
    // Nothing for a text that is no CSS keyword.
    virtual void PutAlign(const char* align);
    virtual void PutVAlign(const char* align);
    virtual void PutNoWrap();
    // The size codes 1, 2, 3, -1, -2 as percentages; any other code 100%.
    virtual void PutFontSize(int32_t size);
    virtual void PutFontSizePt(int32_t points);
    virtual void PutColor(const char* color);
    virtual void PutBold(int32_t on);
    virtual void PutItalic(int32_t on);
    virtual void PutUnderline(int32_t on);
    virtual void PutMonospaceFont();

    // "." + prefix + " "; nothing for a null, empty or malformed prefix.
    void PutSelectorPrefix(const char* prefix);

protected:
    ~HDBCSSViewer() = default;
    // The prefix, the sigil ('.' or '#'), the name and "{"; false, writing
    // nothing, for an empty name.
    bool BeginRule(const char* prefix, char sigil, const char* name);
    static void EndRule();
    // The holder's "Align" (or the fallback when it has none that passes,
    // without fallback nothing), "VAlign" and "NoWrap".
    void PutLayout(HObject* holder, const char* fallbackAlign = nullptr);
    // A print form's background: through the print palette when palette is 1.
    void PutPaletteBgColor(const char* color, int32_t palette);

    // Setting readers that never make anything: null for a missing child,
    // "" for a missing or non-text property, 0 for a missing number.
    static HObject* Child(HObject* entry, const char* name);
    static const char* Text(HObject* entry, const char* name);
    static int32_t Int(HObject* entry, const char* name);
    // The property is stored, whatever its value.
    static bool Has(HObject* entry, const char* name);
    // The stored colour when it is one, else the fallback.
    static const char* ColorOr(const char* color, const char* fallback);
    // The stored alignment when it is a keyword, else the fallback.
    static const char* AlignOr(const char* align, const char* fallback);

private:
    HDBCSSBrowser m_browser;
};

// The colour a print form uses for a stored background colour when it
// darkens light backgrounds; other colours come back unchanged.
const char* GetPrintPaletteColor(const char* color);
