// VelmoraRestore's procedures: the file step and the two ways files come in.
#ifndef VELMORA_RESTORE_PROGRAM_H
#define VELMORA_RESTORE_PROGRAM_H

#include <cstdint>

// Restores the file named in pathBuffer and notes the outcome in the
// summary. A path that did not fit pathBuffer (`pathFits` false) is never
// opened, since its cut-down form could name another, existing file; it is
// noted as too long, cut back to whole characters.
void RestoreListedPath(bool pathFits);

enum class Choice {
    FilesChosen, // and restored
    Cancelled,
    DidNotFit,   // more names than the answer's buffer holds: none used
    Failed,      // the dialog itself could not run
};

// Lets the user pick files in the open-file dialog and restores them.
Choice RestoreChosenFiles();

#endif
