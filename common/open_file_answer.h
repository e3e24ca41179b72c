// What both programs need of the open-file dialog: the record's size for
// Windows 95 and NT 4.0, and whether its answer fitted the buffer. Free of
// windows.h so that the check builds and runs natively.
#ifndef VELMORA_OPEN_FILE_ANSWER_H
#define VELMORA_OPEN_FILE_ANSWER_H

#include <cstdint>

// OPENFILENAMEA's size as Windows 4.0 defined it, without later fields.
constexpr uint32_t OpenFileRecordSizeV4 = 76;

// A complete answer ends in two NULs inside the `capacity` bytes of the
// buffer. The dialog can report success with the buffer filled to its last
// byte instead; such an answer was too long and must not be used.
bool OpenFileAnswerIsComplete(const char *answer, uint32_t capacity);

#endif
