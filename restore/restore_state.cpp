#include "restore_state.h"

// Zeroed at load, lives until the process exits.
RestoreStateRecord RestoreState;
