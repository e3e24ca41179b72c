// The text of a message box that names files, one a line, built in fixed
// buffers: both programs end a run with such a box. Free of windows.h:
// builds and runs natively.
#ifndef VELMORA_FILE_LIST_H
#define VELMORA_FILE_LIST_H

#include <cstdint>

// Text built up in a fixed buffer: a piece goes in only where all of it and
// the closing NUL fit, so nothing is ever cut or written past the end.
struct TextBuffer {
    char *text;
    uint32_t capacity;
    uint32_t length;
};

bool AppendBytes(TextBuffer &out, const char *piece, uint32_t pieceLength);
bool Append(TextBuffer &out, const char *piece);
bool AppendNumber(TextBuffer &out, uint32_t number);

// Whether one line of the box's text, the `length` bytes at `line`, shows
// whole, without the box breaking it. The programs measure the line in the
// box's own font; the tests count bytes.
using LineFits = bool (*)(const char *line, uint32_t length);

// Room for the lines that name files.
constexpr uint32_t FileListCapacity = 1024;

struct FileList {
    uint32_t named;    // files with a line in `lines`
    uint32_t leftOut;  // files with no room for theirs
    uint32_t length;
    char lines[FileListCapacity]; // each line starts with its line break
};

// One line for `path`, opened by `tag` and a gap where a tag is given
// (an empty one opens nothing). A long path goes on in more lines, each
// opened by `indent`, wherever one would not fit; a path that was cut
// short (`pathCut`) ends in a mark that says so. The line goes in while
// there is room for it and for every earlier one: the lines stay in
// order, and whatever is left out is left out at the end.
void ListFile(FileList &list, const char *tag, const char *indent, const char *path, bool pathCut,
              LineFits lineFits);

// The list's lines, then, where any file had no room, a line that says
// how many.
void AppendFileList(TextBuffer &out, const FileList &list);

#endif
