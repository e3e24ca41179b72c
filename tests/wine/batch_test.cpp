// The real Velmora.exe in batch mode, started with exact command lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"
#include "tests/core/exif_fixtures.h"
#include "tests/core/real_jpegs.h"

using namespace velmora_test;

namespace {

// Runs Velmora.exe with the command line `programToken arguments`, expects
// exactly one completion box, checks what `whileBoxShows` says at that
// moment, presses OK, and expects the box to have named exactly the files
// in `failed` and the exit code to say whether any failed. Token 0 is
// whatever the starter wrote there; the program itself is always started.
template <typename Check>
void RunBatch(const std::string &arguments, Check whileBoxShows, const std::vector<FailedFile> &failed = {},
              const std::string &programToken = "Velmora.exe")
{
    VelmoraProcess velmora(programToken + " " + arguments);
    const BatchRun run = AnswerBatchBox(velmora, [&](HWND) { whileBoxShows(); });
    EXPECT_EQ(BatchReport(failed), run.box);
    EXPECT_EQ(failed.empty() ? kBatchHandled : kBatchSomeFailed, run.exitCode);
}

TEST(Batch, PatchesEveryFileInCommandLineOrder)
{
    TempFolder folder;
    // Three matching files named out of alphabetical order, a quoted path
    // with spaces, one that needs no change and one that does not exist.
    // Token 0 names a matching JPEG too: it is never a file to patch.
    const std::string c = folder.Path("c.jpg"), a = folder.Path("a.jpg"), b = folder.Path("b.jpg");
    const std::string spaced = folder.Path("My Photos b.jpg"), zero = folder.Path("token0.jpg");
    const std::string little = folder.Path("little.jpg"), missing = folder.Path("missing.jpg");
    for (const std::string &path : {c, a, b, spaced, zero})
        WriteBytes(path, ExifJpeg());
    WriteBytes(little, LittleEndianJpeg());
    const ULONGLONG littleWritten = LastWriteTime(little), zeroWritten = LastWriteTime(zero);

    RunBatch(c + " " + missing + " " + a + " " + Quoted(spaced) + " " + little + " " + b, [&] {
        for (const std::string &path : {c, a, b, spaced}) {
            SCOPED_TRACE(path);
            EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path));
            EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
        }
        EXPECT_EQ(LittleEndianJpeg(), ReadBytes(little));
        EXPECT_EQ(littleWritten, LastWriteTime(little));
        EXPECT_EQ(ExifJpeg(), ReadBytes(zero)) << "token 0 was patched";
        EXPECT_EQ(zeroWritten, LastWriteTime(zero));
    }, {{kReasonCouldNotOpen, missing}}, zero);
}

// Watches a folder for files being written, in the order the writes
// happen (the file system's clock is too coarse to tell from the times).
class WriteWatch {
public:
    explicit WriteWatch(const std::string &folder)
    {
        folder_ = CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, folder_);
        overlapped_.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        Ask();
    }
    ~WriteWatch()
    {
        CancelIo(folder_);
        WaitForSingleObject(overlapped_.hEvent, 1000);
        CloseHandle(overlapped_.hEvent);
        CloseHandle(folder_);
    }
    // The names written so far, each once, in the order of their first write;
    // takes what arrives until the folder has been quiet for a moment.
    std::vector<std::string> Written()
    {
        while (WaitForSingleObject(overlapped_.hEvent, 500) == WAIT_OBJECT_0) {
            DWORD size = 0;
            GetOverlappedResult(folder_, &overlapped_, &size, FALSE);
            for (DWORD at = 0; size;) {
                const auto *entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(buffer_ + at);
                const std::string name = Narrow(std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)));
                if (std::find(written_.begin(), written_.end(), name) == written_.end())
                    written_.push_back(name);
                if (!entry->NextEntryOffset)
                    break;
                at += entry->NextEntryOffset;
            }
            Ask();
        }
        return written_;
    }

private:
    void Ask()
    {
        ResetEvent(overlapped_.hEvent);
        EXPECT_TRUE(ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE,
                                          nullptr, &overlapped_, nullptr));
    }

    HANDLE folder_ = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped_{};
    alignas(DWORD) BYTE buffer_[4096];
    std::vector<std::string> written_;
};

TEST(Batch, FilesAreWrittenInCommandLineOrder)
{
    TempFolder folder;
    const std::vector<std::string> names = {"3.jpg", "1.jpg", "2.jpg"};
    for (const std::string &name : names)
        WriteBytes(folder.Path(name), ExifJpeg());
    WriteWatch watch(folder.Folder());
    RunBatch(folder.Path(names[0]) + " " + folder.Path(names[1]) + " " + folder.Path(names[2]),
             [&] { EXPECT_EQ(names, watch.Written()); });
}

// Real photos whose compressed picture data holds the four bytes of a
// big-endian header by chance: without EXIF and with little-endian EXIF
// nothing is written at all; with big-endian EXIF only its header changes.
TEST(Batch, NeverWritesIntoPictureData)
{
    TempFolder folder;
    const Bytes noExif = With(kBaselineJpeg, 200, kBigEndianHeader);
    const Bytes littleExif = Cat(Cat({0xFF, 0xD8}, Exif(CameraTiff(false))), Bytes(noExif.begin() + 2, noExif.end()));
    const Bytes bigExif = Cat(Cat({0xFF, 0xD8}, Exif(CameraTiff(true))), Bytes(noExif.begin() + 2, noExif.end()));
    const std::string none = folder.Path("none.jpg"), little = folder.Path("little.jpg"), big = folder.Path("big.jpg");
    WriteBytes(none, noExif);
    WriteBytes(little, littleExif);
    WriteBytes(big, bigExif);
    const ULONGLONG noneWritten = LastWriteTime(none), littleWritten = LastWriteTime(little);

    RunBatch(none + " " + little + " " + big, [&] {
        EXPECT_EQ(noExif, ReadBytes(none));
        EXPECT_EQ(noneWritten, LastWriteTime(none));
        EXPECT_EQ(littleExif, ReadBytes(little));
        EXPECT_EQ(littleWritten, LastWriteTime(little));
        EXPECT_EQ(Patched(bigExif), ReadBytes(big));
    });
}

// A token of 256 bytes, the first length that no longer fits, whose first
// 255 bytes name an existing JPEG: the cut-down path must never be opened,
// and the box names it as cut, with the whole character (照) that ends it.
// Where that character stands across bytes 255 and 256, the path is shown
// cut before it.
TEST(Batch, OverlongTokenIsSkippedNotCut)
{
    TempFolder folder;
    std::string prefix = folder.Path("");
    ASSERT_LT(prefix.size(), 200u);
    const std::string shortPath = prefix + std::string(255 - prefix.size() - 2, 'p') + "\xD5\xD5";
    ASSERT_EQ(255u, shortPath.size());
    const std::string token = shortPath + "x";
    const std::string beforeSplit = prefix + std::string(254 - prefix.size() - 4, 'q') + ".jpg";
    const std::string splitToken = beforeSplit + "\xD5\xD5\xC6\xAC"; // 照片
    const std::string next = folder.Path("next.jpg");
    WriteBytes(shortPath, ExifJpeg());
    WriteBytes(next, ExifJpeg());

    RunBatch(token + " " + splitToken + " " + next, [&] {
        EXPECT_EQ(ExifJpeg(), ReadBytes(shortPath)) << "the 255-byte prefix was opened";
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(next)) << "the loop must go on after the skip";
    }, {{kReasonPathTooLong, shortPath + "\xA1\xAD"}, {kReasonPathTooLong, beforeSplit + "\xA1\xAD"}}); // …
}

// Files that are not there, in deep folders of short Chinese names: the box
// names each on lines that it shows whole, as full as the message font
// lets them be (RunBatch measures every line). The box shows a '&' as
// itself, never as a mark under the next letter, and so it is measured.
TEST(Batch, MissingFilesInDeepChineseFoldersAreNamedLineByLine)
{
    const std::wstring folders[] = {L"\u7167\u7247", L"\u5bb6", L"&&&&&&&&", L"\u4e8c\u3007\u4e8c\u4e09",
                                    L"\u65c5\u884c"};
    std::vector<FailedFile> missing;
    std::string arguments;
    for (size_t start = 0; start < 5; start++) {
        std::wstring path = L"C:\\";
        for (size_t i = start; path.size() < 90; i++)
            path += folders[i % 5] + L"\\";
        missing.push_back({kReasonCouldNotOpen, Narrow(path + L"IMG_0001.jpg")});
        arguments += Quoted(missing.back().path) + " ";
    }
    RunBatch(arguments, [] {}, missing);
}

// No file token at all runs the dialog, which ends with 0 when closed.
TEST(Batch, EmptyOrBlankCommandLineRunsTheDialog)
{
    for (const char *line : {"", "   "}) {
        SCOPED_TRACE(std::string("command line \"") + line + "\"");
        VelmoraProcess velmora(line);
        HWND dialog = velmora.WaitForWindow("#32770", "Velmora 2.1");
        ASSERT_NE(nullptr, dialog);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, velmora.WaitForExit());
    }
}

// The same bytes whichever search runs: Wine reports Windows 95 and NT 4.0
// (the portable search) and a current system (SSE2 where the processor has
// it) to the real program. The files hold near misses of the header at
// every alignment before the real one, deep in a large file.
TEST(Batch, SameBytesOnEveryReportedWindowsVersion)
{
    Bytes deep = ExifJpeg(1 << 20);
    const Bytes nearMisses[] = {{0x4D, 0x4D, 0x00, 0x2B}, {0x4D, 0x00, 0x2A}, {0x4D, 0x4D, 0x2A}, {0x2A, 0x4D, 0x4D}};
    for (size_t at = 12, i = 0; at + 8 < 900000; at += 37 + i % 5, i++)
        std::copy(nearMisses[i % 4].begin(), nearMisses[i % 4].end(), deep.begin() + at);
    const Bytes exifJpeg = ExifJpeg();
    std::copy_n(exifJpeg.begin() + 12, 8, deep.begin() + 900001); // the header, at an odd offset
    const Bytes deepPatched = Patched(deep, 900001);

    for (const char *version : {"win95", "nt40", "win7"}) {
        SCOPED_TRACE(version);
        ReportedWindowsVersion reported("Velmora.exe", version);
        TempFolder folder;
        const std::string exif = folder.Path("exif.jpg"), deepFile = folder.Path("deep.jpg");
        WriteBytes(exif, ExifJpeg());
        WriteBytes(deepFile, deep);
        RunBatch(exif + " " + deepFile, [&] {
            EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(exif));
            EXPECT_EQ(deepPatched, ReadBytes(deepFile));
        });
    }
}

} // namespace
