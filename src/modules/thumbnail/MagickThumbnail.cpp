// The thumbnail module on ImageMagick. Uploaded images are hostile input:
// the coder is the one the file's signature named, so no other reader (and
// no delegate program) ever sees the file, only the first frame is read, and
// the pixel size and memory an image may claim are bounded.
#include <Magick++.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "modules/thumbnail/ThumbnailEntry.h"

namespace {

constexpr size_t kMaxSide = 16384;
constexpr Magick::MagickSizeType kMaxPixels = 64ULL * 1024 * 1024;
constexpr Magick::MagickSizeType kMaxMemory = 512ULL * 1024 * 1024;

void InitializeOnce()
{
    static const bool initialized = [] {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::area(kMaxPixels);
        Magick::ResourceLimits::memory(kMaxMemory);
        Magick::ResourceLimits::map(kMaxMemory);
        // A request is one process; threads would only compete with the
        // other requests.
        Magick::ResourceLimits::thread(1);
        return true;
    }();
    (void)initialized;
}

bool IsKnownFormat(const std::string& format)
{
    return format == "jpeg" || format == "png" || format == "gif";
}

void MakeThumbnail(const std::string& source, const std::string& format, const std::string& target, bool keepSize,
                   size_t width, size_t height)
{
    Magick::Image image;
    // Damage that the reader can pass over (a truncated scan) is a warning,
    // not a failure: such photos still get their thumbnail.
    image.quiet(true);
    image.read(format + ":" + source + "[0]");
    image.autoOrient();
    Magick::Geometry fit(width, height);
    fit.greater(true);
    image.resize(fit);
    const Magick::Geometry canvasSize = keepSize ? Magick::Geometry(image.columns(), image.rows())
                                                 : Magick::Geometry(width, height);
    Magick::Image canvas(canvasSize, Magick::Color("black"));
    canvas.transparent(Magick::Color("black"));
    canvas.composite(image, keepSize ? MagickCore::WestGravity : MagickCore::CenterGravity,
                     MagickCore::XorCompositeOp);
    // 8-bit RGBA whatever the source held, so the transparent canvas
    // survives in every viewer.
    canvas.write("png32:" + target);
}

} // namespace

extern "C" int qv_make_thumbnail(const char* source, const char* format, const char* target, int keepSize, int width,
                                 int height, char* error, size_t errorSize)
{
    try {
        if (!source || !format || !target || !IsKnownFormat(format) || width <= 0 || height <= 0)
            throw std::invalid_argument("no image or size");
        InitializeOnce();
        MakeThumbnail(source, format, target, keepSize != 0, static_cast<size_t>(width), static_cast<size_t>(height));
        return 0;
    } catch (const std::exception& e) {
        if (error && errorSize)
            std::snprintf(error, errorSize, "%s", e.what());
        return 1;
    }
}
