// Drawing helpers the installer's windows share: painting through a memory bitmap, text blended at
// a constant opacity, a font's line height, and the slice of a parent's background picture under a
// control.
#ifndef LITE_INSTALLER_UI_DRAWING_WIN_H_
#define LITE_INSTALLER_UI_DRAWING_WIN_H_

#include <windows.h>

#include <functional>
#include <string>

#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

// Calls |paint| with a memory DC of |rect|'s size (and |rect|), then copies the result to |rect|.
void BufferedPaint(HDC target, const RECT& rect, const std::function<void(HDC dc, const RECT& rect)>& paint);

// Draws |text| into |rect| in |font| and |colour| at opacity |alpha| over what is painted there
// (DT_WORDBREAK plus |flags|).
void AlphaText(HDC dc, const RECT& rect, const std::wstring& text, HFONT font, COLORREF colour, BYTE alpha, UINT flags);

// The height DrawText gives a line of |font|.
int LineHeight(HFONT font);

// Draws into |dc| at (0, 0) the part of |background| (stretched over the parent's client area) that
// lies under |control|.
void DrawBackgroundSlice(HDC dc, HWND control, const ResourceBitmap& background);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_DRAWING_WIN_H_
