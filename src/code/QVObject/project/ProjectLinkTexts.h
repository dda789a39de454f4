// The ready-made HTML of theme and task rows: icon paths and links to the
// theme and task pages. The request names the image folder ("IMG_PATH")
// and the icons; both reach the HTML only escaped, and only when they name
// a path of this server (no scheme or host, no ".." component) and a plain
// file name, so that a crafted parameter cannot point an image or a link
// elsewhere.
#pragma once

#include <string>

class HObject;

// "Path" and "LinkPath" of a theme; HServerException 501 while the request
// names no usable image folder.
std::string ThemePathHtml(HObject* theme, bool withLink);
// "Link", "Path" and "LinkPath" of a task.
std::string TaskLinkHtml(HObject* task);
std::string TaskPathHtml(HObject* task, bool withLink);

// The image folder as a page may name it: a relative or absolute URL path
// of printable ASCII without scheme, host, back-slash, quote or ".."
// component.
bool IsImageFolderPath(const char* path);
