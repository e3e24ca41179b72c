#include "summary.h"

#include "texts.h"

namespace {

// Between an outcome's tag and the path, and between lines.
constexpr char TagGap[] = "  ";
constexpr char LineBreak[] = "\n";

// Text built up in a fixed buffer: a piece goes in only where all of it and
// the closing NUL fit, so nothing is ever cut or written past the end.
struct TextBuffer {
    char *text;
    uint32_t capacity;
    uint32_t length;
};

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

// Whether `byte` starts a double-byte character in code page 936, the one
// the program's texts are written for: its second byte can be anything from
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

// A message box breaks a line too wide for it wherever it can: at a space,
// or between any two Chinese characters, which can leave a backslash or half
// a name alone on a line. So the path goes on in a new, indented line after
// the backslash before the piece that would make its line too wide; the
// line starts at `lineStart` in the text. Only a backslash that is a
// character of its own ends a piece, never the second byte of a Chinese one;
// a folder or file name too wide for a line of its own stays whole.
bool AppendPath(TextBuffer &out, uint32_t lineStart, const char *path, LineFits lineFits)
{
    for (const char *piece = path; *piece;) {
        uint32_t pieceLength = 0; // up to and with the next backslash
        while (piece[pieceLength] && piece[pieceLength] != '\\')
            pieceLength += IsGbkLeadByte(piece[pieceLength]) && piece[pieceLength + 1] ? 2 : 1;
        if (piece[pieceLength])
            pieceLength++;
        if (!AppendBytes(out, piece, pieceLength))
            return false;
        if (piece != path && !lineFits(out.text + lineStart, out.length - lineStart)) {
            Drop(out, pieceLength);
            if (!Append(out, LineBreak))
                return false;
            lineStart = out.length;
            if (!Append(out, TextPathIndent) || !AppendBytes(out, piece, pieceLength))
                return false;
        }
        piece += pieceLength;
    }
    return true;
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

const char *OutcomeTag(RestoreOutcome outcome)
{
    switch (outcome) {
    case Unproven:         return TextUnprovenTag;
    case PartlyRestored:   return TextPartlyRestoredTag;
    case CouldNotOpen:     return TextCouldNotOpenTag;
    case CouldNotRead:     return TextCouldNotReadTag;
    case CouldNotWrite:    return TextCouldNotWriteTag;
    default:               return TextPathTooLongTag;
    }
}

uint32_t CountFrom(const RestoreSummary &summary, RestoreOutcome first)
{
    uint32_t files = 0;
    for (uint32_t outcome = first; outcome < OutcomeCount; outcome++)
        files += summary.counts[outcome];
    return files;
}

// The files that get a line: every one that is not whole.
uint32_t NotWhole(const RestoreSummary &summary)
{
    return CountFrom(summary, Unproven);
}

// Those that could not be opened, read or written.
uint32_t Failed(const RestoreSummary &summary)
{
    return CountFrom(summary, CouldNotOpen);
}

void AppendCount(TextBuffer &out, const char *label, uint32_t files)
{
    Append(out, label);
    AppendNumber(out, files);
    Append(out, TextFilesUnit);
}

} // namespace

void NoteOutcome(RestoreSummary &summary, RestoreOutcome outcome, const char *path, LineFits lineFits)
{
    const bool everyEarlierListed = summary.listed == NotWhole(summary);
    summary.counts[outcome]++;
    if (outcome == Restored || outcome == NothingToRestore || !everyEarlierListed)
        return;

    TextBuffer names = {summary.names, sizeof summary.names, summary.namesLength};
    if (Append(names, LineBreak) && Append(names, OutcomeTag(outcome)) && Append(names, TagGap) &&
        AppendPath(names, summary.namesLength + sizeof LineBreak - 1, path, lineFits) &&
        (outcome != PathTooLong || Append(names, TextCutMark))) {
        summary.namesLength = names.length;
        summary.listed++;
    } else {
        summary.names[summary.namesLength] = '\0'; // drops the part that fitted
    }
}

bool AnyFileNotWhole(const RestoreSummary &summary)
{
    return NotWhole(summary) != 0;
}

void ComposeSummary(const RestoreSummary &summary, char *text)
{
    TextBuffer out = {text, SummaryTextCapacity, 0};
    text[0] = '\0';
    AppendCount(out, TextRestoredLabel, summary.counts[Restored]);
    Append(out, LineBreak);
    AppendCount(out, TextNothingToRestoreLabel, summary.counts[NothingToRestore]);
    Append(out, LineBreak);
    AppendCount(out, TextUnprovenLabel, summary.counts[Unproven] + summary.counts[PartlyRestored]);
    Append(out, LineBreak);
    AppendCount(out, TextFailedLabel, Failed(summary));

    const uint32_t notWhole = NotWhole(summary);
    if (!notWhole)
        return;
    Append(out, LineBreak);
    Append(out, LineBreak);
    Append(out, TextNotWholeHeading);
    Append(out, summary.names); // every line starts with its line break
    if (summary.listed < notWhole) {
        Append(out, LineBreak);
        Append(out, TextLeftOutBefore);
        AppendNumber(out, notWhole - summary.listed);
        Append(out, TextLeftOutAfter);
    }
}
