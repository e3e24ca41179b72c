#include "file_list.h"

#include "file_list_texts.h"

namespace {

// Between a line's tag and the path, and between lines.
constexpr char TagGap[] = "  ";
constexpr char LineBreak[] = "\n";

// Whether `byte` starts a double-byte character in code page 936, the one
// the programs' texts are written for: its second byte can be anything from
// 0x40 on, a backslash's 0x5C among them (as in 琝, AC 5C).
bool IsGbkLeadByte(char byte)
{
    const auto b = static_cast<uint8_t>(byte);
    return b >= 0x81 && b <= 0xFE;
}

// Takes the last `length` bytes back out of the text.
void Drop(TextBuffer &out, uint32_t length)
{
    out.length -= length;
    out.text[out.length] = '\0';
}

// Starts a new line for a path to go on in, opened by `indent`.
bool BreakLine(TextBuffer &out, uint32_t &lineStart, const char *indent)
{
    if (!Append(out, LineBreak))
        return false;
    lineStart = out.length;
    return Append(out, indent);
}

// The bytes of the character at `text`, within `length` bytes: a lead byte
// with nothing after it stands alone.
uint32_t CharacterLength(const char *text, uint32_t length)
{
    return IsGbkLeadByte(text[0]) && length > 1 ? 2 : 1;
}

// A name too wide for a line of its own goes on in the next line between
// two whole characters, wherever the next one would not fit; every line
// takes at least one character.
bool AppendCharacters(TextBuffer &out, uint32_t &lineStart, const char *indent, const char *piece,
                      uint32_t pieceLength, bool lineHasPath, LineFits lineFits)
{
    for (uint32_t at = 0; at < pieceLength;) {
        const uint32_t length = CharacterLength(piece + at, pieceLength - at);
        if (!AppendBytes(out, piece + at, length))
            return false;
        if (lineHasPath && !lineFits(out.text + lineStart, out.length - lineStart)) {
            Drop(out, length);
            if (!BreakLine(out, lineStart, indent) || !AppendBytes(out, piece + at, length))
                return false;
        }
        lineHasPath = true;
        at += length;
    }
    return true;
}

// A message box breaks a line too wide for it wherever it can: at a space,
// or between any two Chinese characters, which can leave a backslash or half
// a name alone on a line; a name without either it cannot break, and the box
// grows wider than the screen. So the path goes on in a new, indented line
// after the backslash before the piece that would make its line too wide;
// the line starts at `lineStart` in the text, and already holds some of
// the path where `lineHasPath`. Only a backslash that is a character of its
// own ends a piece, never the second byte of a Chinese one.
bool AppendPath(TextBuffer &out, uint32_t &lineStart, bool lineHasPath, const char *indent, const char *path,
                LineFits lineFits)
{
    for (const char *piece = path; *piece;) {
        uint32_t pieceLength = 0; // up to and with the next backslash
        while (piece[pieceLength] && piece[pieceLength] != '\\')
            pieceLength += piece[pieceLength + 1] ? CharacterLength(piece + pieceLength, 2) : 1;
        if (piece[pieceLength])
            pieceLength++;
        if (!AppendBytes(out, piece, pieceLength))
            return false;
        if (!lineFits(out.text + lineStart, out.length - lineStart)) {
            Drop(out, pieceLength);
            if (lineHasPath && !BreakLine(out, lineStart, indent))
                return false;
            if (!AppendCharacters(out, lineStart, indent, piece, pieceLength, false, lineFits))
                return false;
        }
        lineHasPath = true;
        piece += pieceLength;
    }
    return true;
}

} // namespace

bool AppendBytes(TextBuffer &out, const char *piece, uint32_t pieceLength)
{
    if (pieceLength >= out.capacity - out.length)
        return false;
    for (uint32_t i = 0; i < pieceLength; i++)
        out.text[out.length + i] = piece[i];
    out.length += pieceLength;
    out.text[out.length] = '\0';
    return true;
}

bool Append(TextBuffer &out, const char *piece)
{
    uint32_t pieceLength = 0;
    while (piece[pieceLength])
        pieceLength++;
    return AppendBytes(out, piece, pieceLength);
}

bool AppendNumber(TextBuffer &out, uint32_t number)
{
    char digits[11]; // 4294967295 and the NUL
    uint32_t first = sizeof digits - 1;
    digits[first] = '\0';
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    return Append(out, digits + first);
}

void ListFile(FileList &list, const char *tag, const char *indent, const char *path, bool pathCut,
              LineFits lineFits)
{
    if (list.leftOut) {
        list.leftOut++;
        return;
    }
    TextBuffer lines = {list.lines, sizeof list.lines, list.length};
    uint32_t lineStart = list.length + sizeof LineBreak - 1;
    // The mark goes on the path's last line where it fits there.
    if (Append(lines, LineBreak) && (!*tag || (Append(lines, tag) && Append(lines, TagGap))) &&
        AppendPath(lines, lineStart, false, indent, path, lineFits) &&
        (!pathCut || AppendPath(lines, lineStart, true, indent, TextCutMark, lineFits))) {
        list.length = lines.length;
        list.named++;
    } else {
        list.lines[list.length] = '\0'; // drops the part that fitted
        list.leftOut++;
    }
}

void AppendFileList(TextBuffer &out, const FileList &list)
{
    Append(out, list.lines);
    if (list.leftOut) {
        Append(out, LineBreak);
        Append(out, TextLeftOutBefore);
        AppendNumber(out, list.leftOut);
        Append(out, TextLeftOutAfter);
    }
}
