// The real VelmoraRestore.exe under Wine on real files named on its command
// line (which is also how Explorer hands over files dropped on its icon),
// after the real Velmora.exe changed them: the bytes it gives back, the
// files it leaves alone, its one box and its exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "restore_support.h"
#include "test_support.h"
#include "tests/core/exif_fixtures.h"
#include "user_driver.h"

using namespace velmora_restore_test;
using namespace velmora_test;
using velmora_user::AnsiFromUtf8;
using velmora_user::ShortFolder;

namespace {

// A file of `size` bytes that starts with `head`: the rest is a hole, so
// that sizes of gigabytes cost no disk space.
void WriteSparse(const std::string &path, const Bytes &head, LONGLONG size)
{
    WriteBytes(path, head);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
}

// Whether another program can cut the file to its first byte: Windows
// refuses while any process has a view of it mapped.
bool CanBeShortened(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool cut = SetFilePointer(file, 1, nullptr, FILE_BEGIN) == 1 && SetEndOfFile(file);
    CloseHandle(file);
    return cut;
}

const Bytes kTwoHeaderPhoto = Photo({Exif(CameraTiff(true)), MultiPicture(MultiPictureTiff())});
const size_t kMultiPictureHeaderAt = 2 + Exif(CameraTiff(true)).size() + 8;

struct RoundTrip {
    const char *name;
    Bytes photo;
    std::vector<size_t> changedAt; // where each Velmora run changes a header, in order
};

void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

class RestoreRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Velmora.exe as often as it changes a header, then VelmoraRestore.exe
// once: every change is undone and the original bytes are back. A second
// run finds nothing to put back and writes nothing.
TEST_P(RestoreRoundTrip, VelmoraThenRestoreGivesBackTheOriginal)
{
    const RoundTrip &c = GetParam();
    ShortFolder folder;
    const std::string path = folder.Path("photo.jpg");
    WriteBytes(path, c.photo);

    Bytes changed = c.photo;
    for (size_t at : c.changedAt) {
        RunVelmora({path});
        changed = Patched(changed, at);
        ASSERT_EQ(changed, ReadBytes(path)) << "Velmora.exe's change at " << at;
    }
    const RestoreRun restored = RunRestore({path});
    EXPECT_EQ(Summary(1, 0, 0, 0), restored.box);
    EXPECT_EQ(kEveryFileDone, restored.exitCode);
    ASSERT_EQ(c.photo, ReadBytes(path));

    Untouched original;
    original.Add(path);
    Sleep(30); // an unwanted write would move the modification time past this
    const RestoreRun again = RunRestore({path});
    EXPECT_EQ(Summary(0, 1, 0, 0), again.box);
    EXPECT_EQ(kEveryFileDone, again.exitCode);
    original.Check();
    EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
}

// The multi-picture index's header is big-endian too: Velmora's first run
// changes the EXIF block's, a second run that one. The header's first
// directory comes back wherever the block proves it: behind padding, or an
// editor's rewritten copy further on. A maker note's and a thumbnail's own
// TIFF blocks leave the photo whole again, and named as such.
INSTANTIATE_TEST_SUITE_P(
    Photos, RestoreRoundTrip,
    ::testing::Values(RoundTrip{"CameraPhotoExifAt12", kCameraPhoto, {12}},
                      RoundTrip{"CameraPhotoExifAfterJfif", Photo({kJfif, Exif(CameraTiff(true))}), {30}},
                      RoundTrip{"TwoBigEndianHeadersChangedOnce", kTwoHeaderPhoto, {12}},
                      RoundTrip{"TwoBigEndianHeadersChangedTwice", kTwoHeaderPhoto, {12, kMultiPictureHeaderAt}},
                      RoundTrip{"FirstDirectoryAt10", Photo({Exif(CameraTiff(true, 2))}), {12}},
                      RoundTrip{"FirstDirectoryAt12", Photo({Exif(CameraTiff(true, 4))}), {12}},
                      RoundTrip{"RewrittenFirstDirectory", Photo({Exif(RewrittenFirstDirectory(1, 1))}), {12}},
                      RoundTrip{"NikonMakerNoteOfItsOwn", Photo({Exif(CameraTiff(true, 0, NikonMakerNote()))}), {12}},
                      RoundTrip{"ThumbnailWithItsOwnExif", Photo({Exif(CameraTiffWithThumbnailExif())}), {12}}),
    [](const auto &info) { return std::string(info.param.name); });

// Files that Velmora provably did not change keep every byte and their
// modification time; the run counts them as needing nothing, names none
// of them, and ends with 0.
TEST(Restore, LeavesAloneWhatIsNotProvablyVelmorasChange)
{
    ShortFolder folder;
    const Bytes noExif = Photo({kJfif});
    const struct {
        const char *name;
        Bytes bytes;
    } files[] = {
        {"genuine little-endian.jpg", Photo({Exif(CameraTiff(false))})},
        {"untouched big-endian.jpg", kCameraPhoto},
        {"no exif.jpg", noExif},
        {"empty.jpg", {}},
        {"not a jpeg.png", Patched(With(kCameraPhoto, 0, {0x89, 'P', 'N', 'G'}), 12)},
    };
    std::vector<std::string> paths;
    Untouched untouched;
    for (const auto &file : files) {
        paths.push_back(folder.Path(file.name));
        WriteBytes(paths.back(), file.bytes);
    }
    // A read-only file with nothing to put back is never opened for writing.
    const std::string readOnly = folder.Path("read-only little-endian.jpg");
    WriteBytes(readOnly, Photo({Exif(CameraTiff(false))}));
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    paths.push_back(readOnly);
    for (const std::string &path : paths)
        untouched.Add(path);
    // Velmora never changes anything of 2 GiB or more: a change there is
    // not its own, whatever the bytes say. The size of one of 4 GiB and
    // 1 KiB reads 1 KiB in its lower 32 bits: the length of the changed
    // photo it starts with.
    const Bytes changedKiB = Patched(Photo({Exif(CameraTiff(true))}, 1024), 12);
    struct Huge {
        std::string path;
        Bytes head;
        LONGLONG size;
        ULONGLONG written;
    } huge[] = {
        {folder.Path("2 GiB.jpg"), Patched(kCameraPhoto, 12), 2LL << 30, 0},
        {folder.Path("4 GiB and 1 KiB.jpg"), changedKiB, (4LL << 30) + 1024, 0},
    };
    for (Huge &file : huge) {
        WriteSparse(file.path, file.head, file.size);
        file.written = LastWriteTime(file.path);
        paths.push_back(file.path);
    }
    Sleep(30);

    const RestoreRun run = RunRestore(paths);
    EXPECT_EQ(Summary(0, static_cast<int>(paths.size()), 0, 0), run.box);
    EXPECT_EQ(kEveryFileDone, run.exitCode);
    untouched.Check();
    for (const Huge &file : huge) {
        EXPECT_EQ(file.head, ReadHead(Widen(file.path), file.head.size())) << file.path;
        EXPECT_EQ(file.written, LastWriteTime(file.path)) << file.path;
    }
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const std::string &path : paths)
        EXPECT_TRUE(RenameAndDelete(path)) << path << ": no handle may be left";
}

// Velmora's bytes where the file does not prove what stood before: left as
// they are, and the file named as not whole. A photo Velmora ran on twice
// whose second change (in a multi-picture index with two rewritten first
// directories) cannot be proven gets its first change back and is named as
// partly restored. A maker note with a big-endian header over little-endian
// entries reads, once changed, as a genuine little-endian block: its change
// stays, and the EXIF block's is put back. Under the count of those not
// proven, the box says that what was not proven is left as it is and that
// the copy kept before the change is the way back. The run ends with 1.
TEST(Restore, UnprovenChangesLeaveTheFileNotWhole)
{
    ShortFolder folder;
    const std::string camera = folder.Path("camera.jpg"), pictureData = folder.Path("change in picture data.jpg");
    const std::string makerNote = folder.Path("maker note.jpg"), multi = folder.Path("two copies in index.jpg");
    const Bytes note = MixedOrderMakerNote();
    const Bytes withNote = Photo({Exif(CameraTiff(true, 0, note))});
    const size_t noteAt = std::search(withNote.begin(), withNote.end(), note.begin(), note.end()) - withNote.begin();
    const Bytes withIndex = Photo({Exif(CameraTiff(true)), MultiPicture(RewrittenFirstDirectory(2, 2))});
    WriteBytes(camera, Patched(kCameraPhoto, 12));
    WriteBytes(pictureData, Patched(With(Photo({kJfif}), 700, kBigEndianHeader), 700));
    WriteBytes(makerNote, withNote);
    WriteBytes(multi, withIndex);
    RunVelmora({makerNote, multi});
    RunVelmora({makerNote, multi});
    ASSERT_EQ(Patched(Patched(withNote, 12), noteAt), ReadBytes(makerNote));
    ASSERT_EQ(Patched(Patched(withIndex, 12), kMultiPictureHeaderAt), ReadBytes(multi));
    Untouched untouched;
    untouched.Add(pictureData);
    Sleep(30);

    const RestoreRun run =
        RunRestore({camera, pictureData, makerNote, multi}, [](HWND box) { velmora_user::Screenshot(box, velmora_user::ScenarioName()); });
    EXPECT_EQ(Summary(2, 0, 2, 0, {{kUnproven, pictureData}, {kPartlyRestored, multi}}), run.box);
    EXPECT_EQ(kSomeFileFailed, run.exitCode);
    untouched.Check();
    EXPECT_EQ(kCameraPhoto, ReadBytes(camera));
    EXPECT_EQ(Patched(withNote, noteAt), ReadBytes(makerNote));
    EXPECT_EQ(Patched(withIndex, kMultiPictureHeaderAt), ReadBytes(multi));
}

// A file that cannot be opened is left alone, the next one is still put
// back, and the run ends with 1.
TEST(Restore, MissingFileAmongOthersEndsWithOne)
{
    ShortFolder folder;
    const std::string first = folder.Path("first.jpg"), missing = folder.Path("missing.jpg");
    const std::string last = folder.Path("last.jpg");
    WriteBytes(first, Patched(kCameraPhoto, 12));
    WriteBytes(last, Patched(kCameraPhoto, 12));

    const RestoreRun run = RunRestore({first, missing, last});
    EXPECT_EQ(Summary(2, 0, 0, 1, {{kCouldNotOpen, missing}}), run.box);
    EXPECT_EQ(kSomeFileFailed, run.exitCode);
    for (const std::string &path : {first, last}) {
        EXPECT_EQ(kCameraPhoto, ReadBytes(path)) << path;
        EXPECT_TRUE(RenameAndDelete(path)) << path << ": no handle may be left";
    }
}

// Every outcome in one run, in command-line order: the box names each file
// not whole with what kept it, and a screenshot shows the box. Short paths
// keep to one line each; deep Chinese ones go on after their backslashes,
// in lines the box shows whole.
TEST(Restore, BoxSumsUpEveryOutcome)
{
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder folder;
    const Bytes changed = Patched(kCameraPhoto, 12);
    const std::string restored1 = folder.Path("restored.jpg"), restored2 = folder.Path(AnsiFromUtf8(u8"旅行 照片.jpg"));
    const std::string little = folder.Path("little-endian.jpg"), missing = folder.Path("missing.jpg");
    const std::string subfolder = folder.Path("a folder.jpg");
    const std::string held = folder.Path("held by a viewer.jpg");
    const std::string unmappable = folder.Path("nearly 2 GiB.jpg");
    const std::string token0 = folder.Path("token 0.jpg");
    for (const std::string &path : {restored1, restored2, held, token0})
        WriteBytes(path, changed);
    WriteBytes(little, Photo({Exif(CameraTiff(false))}));
    ASSERT_TRUE(CreateDirectoryA(subfolder.c_str(), nullptr));
    // The largest file Velmora's rule changes, one byte short of those that
    // need nothing: no 32-bit process has room to map it in one piece.
    WriteSparse(unmappable, changed, 0x7FFFFFFF);

    // A token of 260 bytes, one too many for the path buffer, whose first
    // 259 bytes name an existing photo in a deep folder: that photo must
    // never be opened. Another one whose 259th byte starts a Chinese
    // character: the box shows the path without that half.
    std::string deep = folder.Path(AnsiFromUtf8(u8"安娜的2024年假日照片"));
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    for (int day = 1; day <= 7; day++) {
        deep += "\\" + AnsiFromUtf8(u8"第" + std::to_string(day) + u8"天在三亚亚龙湾海边拍的照片");
        ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    }
    const std::string cutPath = deep + "\\" + std::string(259 - deep.size() - 1 - 4, 'p') + ".jpg";
    ASSERT_EQ(259u, cutPath.size());
    WriteBytes(cutPath, changed);
    const std::string splitToken = deep + "\\" + std::string(258 - deep.size() - 1, 'q') + AnsiFromUtf8(u8"照片.jpg");
    ASSERT_EQ(0xD5, static_cast<uint8_t>(splitToken[258])) << "照 starts at the 259th byte";

    Untouched untouched;
    for (const std::string &path : {little, held, cutPath, token0})
        untouched.Add(path);
    Sleep(30);
    // Another program has the file open for reading and lets others only read.
    HANDLE viewer = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, viewer);

    // While the box still shows, every file has its bytes and can be
    // renamed and deleted: the program holds no handle or view of any.
    const auto checkWhileTheBoxShows = [&](HWND box) {
        velmora_user::Screenshot(box, velmora_user::ScenarioName());
        CloseHandle(viewer);
        untouched.Check();
        EXPECT_EQ(changed, ReadHead(Widen(unmappable), changed.size()));
        for (const std::string &path : {restored1, restored2})
            EXPECT_EQ(kCameraPhoto, ReadBytes(path)) << path;
        for (const std::string &path : {restored1, restored2, little, held, unmappable, token0}) {
            EXPECT_TRUE(CanBeShortened(path)) << path << ": no view may be left";
            EXPECT_TRUE(RenameAndDelete(path)) << path << ": no handle may be left";
        }
        EXPECT_TRUE(DeleteFileA(cutPath.c_str())) << "no handle may be left"; // no room for a new name
    };
    const RestoreRun run = RunRestore(
        {restored1, little, missing, subfolder, held, unmappable, cutPath + "x", splitToken, restored2},
        checkWhileTheBoxShows, Quoted(token0));

    const std::string cutMark = AnsiFromUtf8(u8"…");
    EXPECT_EQ(Summary(2, 1, 0, 6,
                      {{kCouldNotOpen, missing},
                       {kCouldNotOpen, subfolder},
                       {kCouldNotWrite, held},
                       {kCouldNotRead, unmappable},
                       {kPathTooLong, cutPath + cutMark},
                       {kPathTooLong, splitToken.substr(0, 258) + cutMark}}),
              run.box);
    EXPECT_EQ(kSomeFileFailed, run.exitCode);
}

} // namespace
