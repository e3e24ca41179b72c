/*
 * Applies ScanCommandLine to the process command line; every call rescans it from the start, and
 * an index past the last token yields an empty text and length 0.
 */
#include <windows.h>

#include "command_line.h"

uint32_t CountArgs()
{
    return ScanCommandLine(GetCommandLineA(), 0, nullptr, 0, nullptr);
}

void GetArg(uint32_t index, char *buffer, int32_t capacity)
{
    ScanCommandLine(GetCommandLineA(), index, buffer, capacity, nullptr);
}

uint32_t GetArgLength(uint32_t index)
{
    uint32_t length;
    ScanCommandLine(GetCommandLineA(), index, nullptr, 0, &length);
    return length;
}
