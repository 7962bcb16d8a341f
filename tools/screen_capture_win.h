// Saves what the screen shows in a rectangle as a 24-bit BMP file (the test tools' screenshots).
#ifndef TOOLS_SCREEN_CAPTURE_WIN_H_
#define TOOLS_SCREEN_CAPTURE_WIN_H_

#include <windows.h>

#include <string>

// False when the rectangle is empty or the file could not be written whole.
bool SaveScreenRect(const RECT& rect, const std::wstring& path);

#endif  // TOOLS_SCREEN_CAPTURE_WIN_H_
