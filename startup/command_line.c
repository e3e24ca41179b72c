/*
 * Answers each argument query by rescanning the process's ANSI command line with ScanCommandLine,
 * keeping no state between calls.
 */
#include <windows.h>

#include "command_line.h"

uint32_t CountArgs(void)
{
    return ScanCommandLine(GetCommandLineA(), 0, NULL, 0, NULL);
}

void GetArg(uint32_t index, char *buffer, int32_t capacity)
{
    ScanCommandLine(GetCommandLineA(), index, buffer, capacity, NULL);
}

uint32_t GetArgLength(uint32_t index)
{
    uint32_t length;
    ScanCommandLine(GetCommandLineA(), index, NULL, 0, &length);
    return length;
}
