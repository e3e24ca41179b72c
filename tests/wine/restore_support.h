// What the tests of VelmoraRestore.exe share: its summary box read back and
// spelled out, its exit codes, and photos before and after Velmora.
#ifndef VELMORA_RESTORE_SUPPORT_H
#define VELMORA_RESTORE_SUPPORT_H

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "tests/core/exif_fixtures.h"

namespace velmora_restore_test {

using velmora_test::Bytes;

constexpr DWORD kEveryFileDone = 0, kSomeFileFailed = 1;

// A camera's photo with its big-endian EXIF block at offset 12.
extern const Bytes kCameraPhoto;

// What one run of VelmoraRestore.exe ended with.
struct RestoreRun {
    std::string caption;
    std::string box; // the box's text, the lines a long path goes on in joined back
    DWORD exitCode = STILL_ACTIVE;
};

// Waits for the running VelmoraRestore.exe's box, expects it to be the
// process's only dialog window and to show every line of its text as one
// line (the box breaks none itself), runs `whileBoxShows` on it, reads it,
// presses OK and waits for the exit.
RestoreRun AnswerSummaryBox(const velmora_test::VelmoraProcess &restore,
                            const std::function<void(HWND)> &whileBoxShows = {});

// A command line: the program's token, then each path in double quotes.
std::string CommandLine(const std::string &programToken, const std::vector<std::string> &paths);

// Velmora.exe run on the files, its completion box answered: every file
// handled (exit code 0).
void RunVelmora(const std::vector<std::string> &paths);

// Runs VelmoraRestore.exe on the files (token 0 as given) through to its
// one box, which is captioned Velmora 还原.
RestoreRun RunRestore(const std::vector<std::string> &paths, const std::function<void(HWND)> &whileBoxShows = {},
                      const std::string &programToken = velmora_test::kVelmoraRestore);

// The outcomes of files not whole as the box names them, in UTF-8.
extern const char kUnproven[];
extern const char kPartlyRestored[];
extern const char kCouldNotOpen[];
extern const char kCouldNotRead[];
extern const char kCouldNotWrite[];
extern const char kPathTooLong[];

// The box's caption and its text, spelled out here in UTF-8 and given in
// the ANSI code page: the four counts (under that of the unproven, where
// there are any, the next step for them), then one line per file not whole,
// its outcome and path (a long path on more lines, as given).
std::string Caption();
std::string Summary(int restored, int nothingToRestore, int unproven, int failed,
                    const std::vector<std::pair<const char *, std::string>> &notWhole = {});

// Files with their bytes and modification times as they were, to show
// that nothing wrote to them.
class Untouched {
public:
    void Add(const std::string &path);
    void Check() const;

private:
    struct File {
        std::string path;
        Bytes bytes;
        ULONGLONG written;
    };
    std::vector<File> files_;
};

} // namespace velmora_restore_test

#endif
