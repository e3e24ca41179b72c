// The least Win32 program that does Velmora's batch job, run under the same
// Wine as Velmora.exe: for each file named, it opens the file, reads it whole
// into its own buffer, applies the byte rule and, when that changed
// something, writes the whole file back once. No mapping, no window, no
// report: the system calls any program doing this job must make.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "patch/patch.h"

int main(int argc, char **argv)
{
    std::vector<uint8_t> buffer;
    int failures = 0;
    for (int i = 1; i < argc; i++) {
        HANDLE file = CreateFileA(argv[i], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "%s: cannot open\n", argv[i]);
            failures++;
            continue;
        }
        const DWORD size = GetFileSize(file, nullptr);
        buffer.resize(size);
        DWORD got = 0, put = 0;
        bool ok = size != INVALID_FILE_SIZE && ReadFile(file, buffer.data(), size, &got, nullptr) && got == size;
        if (ok && RewriteTiffHeader(buffer.data(), size) == Changed)
            ok = SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
                 WriteFile(file, buffer.data(), size, &put, nullptr) && put == size;
        if (!ok) {
            std::fprintf(stderr, "%s: cannot read or write\n", argv[i]);
            failures++;
        }
        CloseHandle(file);
    }
    return failures ? 1 : 0;
}
