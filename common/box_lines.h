// The Windows side of a file list's box: how wide its lines show, and paths
// cut back to whole characters. Both programs end a run with such a box.
#ifndef VELMORA_BOX_LINES_H
#define VELMORA_BOX_LINES_H

#include <windows.h>

#include <cstdint>

// What a box's lines are measured with, prepared at the first line.
struct LineMeasure {
    bool prepared;
    HDC dc;     // the screen's, with the message font
    LONG width; // the widest line, in pixels
};

// Whether a line shows whole in a message box (a LineFits, given the
// program's own measure).
bool LineFitsMessageBox(LineMeasure &measure, const char *line, uint32_t length);

// A path cut to fit a buffer may end in the lone first byte of a double-byte
// character of the ANSI code page, which would run into whatever follows
// it: that byte goes.
void DropSplitCharacter(char *text);

#endif
