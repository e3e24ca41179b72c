// The program's own command-line tokenizer: the space separates, a double
// quote opens and closes a stretch in which spaces are text, nothing escapes.
#ifndef VELMORA_COMMAND_LINE_H
#define VELMORA_COMMAND_LINE_H

#include <cstdint>

// Walks `line` once. Returns the number of tokens. Copies the text of token
// `index` (0-based) into `buffer` while `capacity` > 1, one byte of capacity
// per byte copied, then a NUL; with `capacity` < 1 nothing is written. When
// `tokenLength` is given it receives the full length of that token's text,
// cut or not. Free of Windows: builds and runs natively.
uint32_t ScanCommandLine(const char *line, uint32_t index, char *buffer,
                         int32_t capacity, uint32_t *tokenLength);

// The same rule over the process command line (GetCommandLineA).
uint32_t CountArgs();
void GetArg(uint32_t index, char *buffer, int32_t capacity);
uint32_t GetArgLength(uint32_t index);

#endif
