// The file step on real files: OpenForPatching then PatchFile, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/app_state.h"
#include "patch/patch.h"
#include "test_support.h"

using namespace velmora_test;

namespace {

class PatchFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list_ = CreateWindowA("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 400, 200, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, list_);
        AppState.hList = list_;
    }
    void TearDown() override { DestroyWindow(list_); }

    // One file step on `path`, as the dialog runs it (reporting on) or as
    // batch mode does (off). Afterwards nothing of it may still be held.
    PatchResult Step(const std::string &path, bool report)
    {
        lstrcpyA(AppState.pathBuffer, path.c_str());
        OpenForPatching(AppState.pathBuffer);
        PatchFile(report);
        EXPECT_EQ(nullptr, AppState.hFile);
        EXPECT_EQ(nullptr, AppState.hMapping);
        EXPECT_EQ(nullptr, AppState.pView);
        return AppState.patchResult;
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        LRESULT count = SendMessageA(list_, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; i++) {
            char line[600] = "";
            SendMessageA(list_, LB_GETTEXT, i, (LPARAM)line);
            lines.push_back(line);
        }
        return lines;
    }

    TempFolder folder_;
    HWND list_ = nullptr;
};

// Files the rule applies to or not, with what the step must leave on disk.
struct FileCase {
    const char *name;
    Bytes content;
    PatchResult expected;
    Bytes after;
};

TEST_F(PatchFileTest, RealFilesChangedOnlyByTheRule)
{
    Bytes png = ExifJpeg(600);
    png[0] = 0x89;
    png[1] = 'P';
    const FileCase cases[] = {
        {"exif.jpg", ExifJpeg(), Changed, Patched(ExifJpeg())},
        {"little.jpg", LittleEndianJpeg(), NotChanged, LittleEndianJpeg()},
        {"png.jpg", png, NotChanged, png},
        {"one-byte.jpg", Bytes{0xFF}, NotChanged, Bytes{0xFF}},
        {"short.jpg", Bytes(ExifJpeg(101)), NotChanged, ExifJpeg(101)},
        {"empty.jpg", Bytes{}, NotChanged, Bytes{}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_.Path(c.name);
        WriteBytes(path, c.content);
        Sleep(20); // a write-back would move the modification time past this
        const ULONGLONG written = LastWriteTime(path);

        EXPECT_EQ(c.expected, Step(path, true));
        EXPECT_EQ(c.after, ReadBytes(path));
        if (c.expected == NotChanged)
            EXPECT_EQ(written, LastWriteTime(path)) << "an unchanged file is not written";
        EXPECT_EQ(ResultLine(path, c.expected == Changed), Lines().back());
        EXPECT_TRUE(RenameAndDelete(path)) << "a handle still holds the file";
    }
    EXPECT_EQ(std::size(cases), Lines().size());
}

TEST_F(PatchFileTest, BatchStepAddsNoLine)
{
    const std::string changed = folder_.Path("a.jpg"), missing = folder_.Path("missing.jpg");
    WriteBytes(changed, ExifJpeg());
    EXPECT_EQ(Changed, Step(changed, false));
    EXPECT_EQ(NotChanged, Step(missing, false));
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(changed));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PatchFileTest, FileHeldWithReadWriteSharingIsStillPatched)
{
    const std::string path = folder_.Path("shared.jpg");
    WriteBytes(path, ExifJpeg());
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    EXPECT_EQ(Changed, Step(path, true));
    CloseHandle(other);
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path));
}

// Files that cannot be opened or mapped: no crash, untouched, nothing
// held, one "not changed" line each.
TEST_F(PatchFileTest, UnopenableFilesGiveOneNotChangedLine)
{
    const std::string missing = folder_.Path("missing.jpg");
    const std::string directory = folder_.Path("folder.jpg");
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    const std::string locked = folder_.Path("locked.jpg");
    WriteBytes(locked, ExifJpeg());
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    for (const std::string &path : {missing, directory, locked}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(NotChanged, Step(path, true));
        EXPECT_EQ(ResultLine(path, false), Lines().back());
    }
    CloseHandle(holder);
    EXPECT_EQ(ExifJpeg(), ReadBytes(locked));
    EXPECT_EQ(3u, Lines().size());
    EXPECT_TRUE(RenameAndDelete(locked));
}

// Bigger than a 32-bit process can map: the step must refuse cleanly, with
// the header that would match left exactly as it was.
TEST_F(PatchFileTest, SparseFileOverTwoGigabytesIsLeftAlone)
{
    const std::string path = folder_.Path("huge.jpg");
    const Bytes start(ExifJpeg(64));
    WriteBytes(path, start);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    size.QuadPart = (2LL << 30) + 4096;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    EXPECT_EQ(NotChanged, Step(path, true));
    EXPECT_EQ(ResultLine(path, false), Lines().back());

    file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    Bytes head(start.size());
    DWORD read = 0;
    ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
    LARGE_INTEGER after;
    GetFileSizeEx(file, &after);
    CloseHandle(file);
    EXPECT_EQ(start, head);
    EXPECT_EQ(size.QuadPart, after.QuadPart);
    EXPECT_TRUE(RenameAndDelete(path));
}

// Another program makes the file longer right after it was mapped, before
// its size is asked: the view still covers only the old length, and the
// scan must not run past it.
struct Growth {
    std::string path;
    Bytes appended;
    void *getFileSize;
} growth;

DWORD WINAPI GetFileSizeAfterGrowth(HANDLE file, DWORD *high)
{
    HANDLE other = CreateFileA(growth.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    SetFilePointer(other, 0, nullptr, FILE_END);
    WriteFile(other, growth.appended.data(), static_cast<DWORD>(growth.appended.size()), &written, nullptr);
    CloseHandle(other);
    return reinterpret_cast<DWORD(WINAPI *)(HANDLE, DWORD *)>(growth.getFileSize)(file, high);
}

TEST_F(PatchFileTest, FileGrowingAfterTheMappingIsScannedOnlyAsFarAsTheView)
{
    growth.path = folder_.Path("growing.jpg");
    const Bytes original = LittleEndianJpeg(10000);
    WriteBytes(growth.path, original);
    // A megabyte more, with the pattern far past the old end.
    growth.appended = Bytes(1 << 20, 0x11);
    std::copy_n(ExifJpeg().begin() + 12, 8, growth.appended.begin() + (512 << 10));

    {
        ImportReplacement hook("GetFileSize", reinterpret_cast<void *>(GetFileSizeAfterGrowth));
        growth.getFileSize = hook.Original();
        EXPECT_EQ(NotChanged, Step(growth.path, true));
    }
    Bytes expected = original;
    expected.insert(expected.end(), growth.appended.begin(), growth.appended.end());
    EXPECT_EQ(expected, ReadBytes(growth.path));
    EXPECT_TRUE(RenameAndDelete(growth.path));
}

} // namespace
