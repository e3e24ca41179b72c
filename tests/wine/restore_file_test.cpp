// VelmoraRestore's file step in process, on real files: what it finds is
// written through the very handle it was found through, and no other
// program can write the file in between. Another program's doings are
// stood in for at the step's own CreateFileA and GetFileSize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "restore/restore_program.h"
#include "restore/restore_state.h"
#include "test_support.h"
#include "tests/core/exif_fixtures.h"

using namespace velmora_test;

namespace {

const Bytes kCameraPhoto = Photo({Exif(CameraTiff(true))});
const Bytes kJfifCameraPhoto = Photo({kJfif, Exif(CameraTiff(true))});

// The step on one file, with a fresh summary: the file's outcome.
RestoreOutcome Step(const std::string &path)
{
    RestoreState.summary = RestoreSummary{};
    lstrcpynA(RestoreState.pathBuffer, path.c_str(), sizeof RestoreState.pathBuffer);
    RestoreListedPath(true);
    for (uint32_t outcome = 0; outcome < OutcomeCount; outcome++)
        if (RestoreState.summary.counts[outcome])
            return static_cast<RestoreOutcome>(outcome);
    ADD_FAILURE() << "no outcome noted";
    return OutcomeCount;
}

using CreateFileFunction = HANDLE(WINAPI *)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using GetFileSizeFunction = DWORD(WINAPI *)(HANDLE, LPDWORD);

// What the other program does when the step opens the file for writing,
// or right after the step first measures the file.
struct Other {
    CreateFileFunction createFile = nullptr;
    GetFileSizeFunction getFileSize = nullptr;
    std::string path;
    Bytes replacement;         // written over the whole file just before that open
    bool triesToWrite = false; // tries to shorten the file right after it
    LONGLONG newLength = -1;   // the length it gives the file once the step has measured it
    bool wrote = false;
    DWORD error = 0;
} other;

void ReplaceFile()
{
    HANDLE file = other.createFile(other.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, other.replacement.data(), static_cast<DWORD>(other.replacement.size()), &written,
                          nullptr));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

void TryToShorten()
{
    HANDLE file = other.createFile(other.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    other.error = GetLastError();
    if (file == INVALID_HANDLE_VALUE)
        return;
    other.wrote = SetFilePointer(file, 10, nullptr, FILE_BEGIN) == 10 && SetEndOfFile(file);
    CloseHandle(file);
}

void SetLength(LONGLONG length)
{
    HANDLE file = other.createFile(other.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = length;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

// The other program changes the length between the step's measure and
// whatever the step does next with that measure.
DWORD WINAPI GetFileSizeWithOther(HANDLE file, LPDWORD sizeHigh)
{
    const DWORD size = other.getFileSize(file, sizeHigh);
    const DWORD error = GetLastError();
    if (other.newLength >= 0) {
        SetLength(other.newLength);
        other.newLength = -1;
    }
    SetLastError(error);
    return size;
}

HANDLE WINAPI CreateFileWithOther(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile)
{
    const bool forWriting = (access & GENERIC_WRITE) && other.path == name;
    if (forWriting && !other.replacement.empty())
        ReplaceFile();
    HANDLE file = other.createFile(name, access, share, security, disposition, flags, templateFile);
    if (forWriting && other.triesToWrite)
        TryToShorten();
    return file;
}

class RestoreFileTest : public ::testing::Test {
protected:
    // Runs the step on a file holding `bytes` while the other program acts
    // as told.
    RestoreOutcome StepWithOther(const Bytes &bytes, const Bytes &replacement, bool triesToWrite,
                                 LONGLONG newLength = -1)
    {
        other = Other{};
        other.path = folder_.Path("photo.jpg");
        other.replacement = replacement;
        other.triesToWrite = triesToWrite;
        other.newLength = newLength;
        WriteBytes(other.path, bytes);
        ImportReplacement open("CreateFileA", reinterpret_cast<void *>(CreateFileWithOther));
        ImportReplacement measure("GetFileSize", reinterpret_cast<void *>(GetFileSizeWithOther));
        other.createFile = reinterpret_cast<CreateFileFunction>(open.Original());
        other.getFileSize = reinterpret_cast<GetFileSizeFunction>(measure.Original());
        return Step(other.path);
    }

    TempFolder folder_;
};

struct ChangedCase {
    const char *name;
    Bytes replacement; // what the file holds by the time it is opened for writing
    RestoreOutcome outcome;
    Bytes after;
};

void PrintTo(const ChangedCase &c, std::ostream *os) { *os << c.name; }

class FileChangedBeforeTheWrite : public RestoreFileTest, public ::testing::WithParamInterface<ChangedCase> {};

// The first look found Velmora's change at 12; by the time the file is
// opened for writing another program has rewritten it. What counts is what
// the file holds then: nothing is written at the stale place, and the length
// stays whatever the other program left.
TEST_P(FileChangedBeforeTheWrite, IsFoundAgainThroughTheWriteHandle)
{
    const ChangedCase &c = GetParam();
    const RestoreOutcome outcome = StepWithOther(Patched(kCameraPhoto, 12), c.replacement, false);
    EXPECT_EQ(c.outcome, outcome);
    EXPECT_EQ(c.after, ReadBytes(other.path));
    EXPECT_TRUE(RenameAndDelete(other.path)) << "no handle may be left";
}

INSTANTIATE_TEST_SUITE_P(
    Replacements, FileChangedBeforeTheWrite,
    ::testing::Values(ChangedCase{"ShortenedBeforeThePlace", Bytes(kCameraPhoto.begin(), kCameraPhoto.begin() + 10),
                                  NothingToRestore, Bytes(kCameraPhoto.begin(), kCameraPhoto.begin() + 10)},
                      ChangedCase{"ChangeNowAt30", Patched(kJfifCameraPhoto, 30), Restored, kJfifCameraPhoto},
                      ChangedCase{"NowLittleEndian", Photo({Exif(CameraTiff(false))}), NothingToRestore,
                                  Photo({Exif(CameraTiff(false))})},
                      ChangedCase{"NowOverPictureData", Patched(With(Photo({kJfif}), 700, kBigEndianHeader), 700),
                                  Unproven, Patched(With(Photo({kJfif}), 700, kBigEndianHeader), 700)}),
    [](const auto &info) { return std::string(info.param.name); });

struct ResizedCase {
    const char *name;
    LONGLONG length; // the file's length from right after the step's first measure
    RestoreOutcome outcome;
};

void PrintTo(const ResizedCase &c, std::ostream *os) { *os << c.name; }

class FileResizedAfterItsMeasure : public RestoreFileTest, public ::testing::WithParamInterface<ResizedCase> {};

// Another program changes the file's length between the step's measure and
// its mapping. The step reads exactly the bytes it measured, through a
// mapping of that size: over a shorter file no such read-only mapping can
// be made, and the file cannot be read; a file grown past what a 32-bit
// program can map is still judged by the bytes measured, then found too
// big for Velmora's change when opened for writing. Nothing is written.
TEST_P(FileResizedAfterItsMeasure, IsReadAsMeasuredOrNotAtAll)
{
    const ResizedCase &c = GetParam();
    const Bytes changed = Patched(kCameraPhoto, 12);
    EXPECT_EQ(c.outcome, StepWithOther(changed, {}, false, c.length));
    const Bytes kept(changed.begin(), changed.begin() + std::min<LONGLONG>(c.length, changed.size()));
    EXPECT_EQ(kept, ReadHead(Widen(other.path), changed.size()));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(other.path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(c.length, static_cast<LONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    EXPECT_TRUE(RenameAndDelete(other.path)) << "no handle may be left";
}

INSTANTIATE_TEST_SUITE_P(Lengths, FileResizedAfterItsMeasure,
                         ::testing::Values(ResizedCase{"ShortenedTo10Bytes", 10, CouldNotRead},
                                           ResizedCase{"GrownTo2GiB", 2LL << 30, NothingToRestore}),
                         [](const auto &info) { return std::string(info.param.name); });

// While the step holds the file for writing, another program can read it
// but not write it: its attempt to shorten the file is refused with a
// sharing violation, and the change is put back whole.
TEST_F(RestoreFileTest, NoOtherProgramWritesWhileTheStepHoldsTheFile)
{
    const RestoreOutcome outcome = StepWithOther(Patched(kCameraPhoto, 12), {}, true);
    EXPECT_FALSE(other.wrote);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), other.error);
    EXPECT_EQ(Restored, outcome);
    EXPECT_EQ(kCameraPhoto, ReadBytes(other.path));
    EXPECT_TRUE(RenameAndDelete(other.path)) << "no handle may be left";
}

// A file another program holds open for writing is read, but not written:
// a change in it is reported as not written, a file that needs nothing as
// such.
TEST_F(RestoreFileTest, FileAnotherProgramWritesIsNeverWritten)
{
    const std::string changed = folder_.Path("changed.jpg"), little = folder_.Path("little.jpg");
    WriteBytes(changed, Patched(kCameraPhoto, 12));
    WriteBytes(little, Photo({Exif(CameraTiff(false))}));
    for (const auto &[path, outcome] : {std::pair{changed, CouldNotWrite}, std::pair{little, NothingToRestore}}) {
        SCOPED_TRACE(path);
        const Bytes before = ReadBytes(path);
        HANDLE editor = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, editor);
        EXPECT_EQ(outcome, Step(path));
        CloseHandle(editor);
        EXPECT_EQ(before, ReadBytes(path));
        EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
    }
}

// Another program holds a lock on the bytes of the change (Wine lets a
// write over another handle's LockFile range through, so the refusal
// Windows gives there is stood in for at WriteFile): the file is reported
// as not written and keeps every byte.
BOOL WINAPI WriteFileOverALock(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    if (written)
        *written = 0;
    SetLastError(ERROR_LOCK_VIOLATION);
    return FALSE;
}

TEST_F(RestoreFileTest, WriteRefusedOverLockedBytesIsNotWritten)
{
    const std::string path = folder_.Path("locked.jpg");
    const Bytes changed = Patched(kCameraPhoto, 12);
    WriteBytes(path, changed);
    {
        ImportReplacement write("WriteFile", reinterpret_cast<void *>(WriteFileOverALock));
        EXPECT_EQ(CouldNotWrite, Step(path));
    }
    EXPECT_EQ(changed, ReadBytes(path));
    EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
}

} // namespace
