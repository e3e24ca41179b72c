/*
 * Finds two adjacent NULs within capacity; capacity under 2 always answers false.
 */
#include "open_file_answer.h"

bool OpenFileAnswerIsComplete(const char *answer, uint32_t capacity)
{
    for (uint32_t i = 0; i + 1 < capacity; i++)
        if (!answer[i] && !answer[i + 1])
            return true;
    return false;
}
