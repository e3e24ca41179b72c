#include "app_state.h"

// Zeroed at load, lives until the process exits.
AppStateRecord AppState;
