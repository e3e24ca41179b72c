#include "box_lines.h"

#include <cstddef>

// A line fits where it is no wider than this many average letters of the
// box's font. Wine's box breaks its lines at 300 pixels with the 12-pixel
// message font of a Chinese system, about 45 of its letters; the boxes of
// Windows are wider still.
constexpr LONG LettersPerLine = 40;

// The screen's device context with the message font, which message boxes
// draw their text in; both live as long as the process.
static void PrepareLineMeasure(LineMeasure &measure)
{
    measure.prepared = true;
    measure.dc = GetDC(nullptr);
    if (!measure.dc)
        return;
    NONCLIENTMETRICSA metrics;
    // The record as Windows 95 and NT 4.0 know it: later systems added a
    // field at its end, and take the old size too.
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof metrics.lfMessageFont;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
        if (font)
            SelectObject(measure.dc, font);
    }
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int LetterCount = sizeof Letters - 1;
    SIZE extent;
    if (GetTextExtentPoint32A(measure.dc, Letters, LetterCount, &extent))
        measure.width = extent.cx * LettersPerLine / LetterCount;
}

bool LineFitsMessageBox(LineMeasure &measure, const char *line, uint32_t length)
{
    if (!measure.prepared)
        PrepareLineMeasure(measure);
    // Without a device context nothing can be measured: no line is broken.
    // A width that could not be measured breaks every line it can.
    RECT extent = {0, 0, 0, 0};
    return !measure.dc || (DrawTextA(measure.dc, line, static_cast<int>(length), &extent,
                                     DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS) &&
                           extent.right <= measure.width);
}

void DropSplitCharacter(char *text)
{
    for (char *p = text; *p; p++) {
        if (!IsDBCSLeadByte(static_cast<BYTE>(*p)))
            continue;
        if (!p[1]) {
            *p = '\0';
            return;
        }
        p++;
    }
}
