// HDesignCommand: the command object "Design", the screen design of the
// signed-in user's top page: the chosen design, the user's own theme (base
// colour, a theme image and its position, the icon frame), the addresses of
// the remote design service and the list of designs it offers.
#pragma once

#include "QV/command/HCommandBase.h"

class HDesignCommand : public HCommandBase {
public:
    // The largest theme image taken.
    static constexpr int64_t kMaxThemeImageSize = 5242880;

    const HValue* Call(const char* method, HArgs& args) override;

    // (ids list, names list, flag): the designs offered.
    const HValue* Initialize(HArgs& args);
    const HValue* GetHtmlURL(HArgs& args);
    const HValue* GetImageURL(HArgs& args);
    const HValue* IsBasicDesign(HArgs& args);
    const HValue* SetDesign(HArgs& args);
    // (base colour, image position, icon frame), with the upload
    // "ThemeImage" or the request's "ImageDelete".
    const HValue* SetCustomTheme(HArgs& args);
    const HValue* GetCustomBaseColor(HArgs& args);
    const HValue* GetCustomThemeImagePosition(HArgs& args);
    const HValue* ThemeImageExist(HArgs& args);
    const HValue* GetCustomIconFrame(HArgs& args);
};
