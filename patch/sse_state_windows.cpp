#include <windows.h>

#include "tiff_header_search.h"

// GetVersion, not IsProcessorFeaturePresent: Windows 95 has no such export,
// and importing it would keep the program from loading there at all.
bool SystemSavesSseState()
{
    return WindowsVersionSavesSseState(GetVersion());
}
