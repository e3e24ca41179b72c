// The I/O floor for Velmora's batch mode: one native process that, for
// each file named, reads the whole file once, applies the byte rule and,
// when it changed something, writes the whole file back once, as
// Velmora.exe's write-back of its view does. Nothing else: no mapping, no
// window, no report.
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "patch/patch.h"

int main(int argc, char **argv)
{
    std::vector<uint8_t> buffer;
    int failures = 0;
    for (int i = 1; i < argc; i++) {
        int fd = open(argv[i], O_RDWR);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            std::perror(argv[i]);
            failures++;
            if (fd >= 0)
                close(fd);
            continue;
        }
        const size_t size = static_cast<size_t>(st.st_size);
        buffer.resize(size);
        size_t got = 0;
        while (got < size) {
            ssize_t n = read(fd, buffer.data() + got, size - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got == size && RewriteTiffHeader(buffer.data(), static_cast<uint32_t>(size)) == Changed) {
            size_t put = 0;
            while (put < size) {
                ssize_t n = pwrite(fd, buffer.data() + put, size - put, static_cast<off_t>(put));
                if (n <= 0)
                    break;
                put += static_cast<size_t>(n);
            }
            if (put != size) {
                std::perror(argv[i]);
                failures++;
            }
        }
        close(fd);
    }
    return failures ? 1 : 0;
}
