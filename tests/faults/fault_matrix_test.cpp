// Whatever a user hands Velmora, a file changes only by the rule's 8 bytes,
// keeps its length, is never left held open, and the next file is still
// processed; the dialog adds exactly one line per item. Every kind of bad
// input goes through batch mode (the real Velmora.exe) and through the
// dialog's drop handling (in process, on the real template).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "common/app_state.h"

#include "dialog/main_dialog.h"
#include "test_support.h"

using namespace velmora_test;

namespace {

const char kHoldFlag[] = "--hold";

// Run as `fault_tests --hold SHARE PATH EVENT`: holds the file open with the
// given sharing, the way another program would, until it is ended.
int HoldFile(DWORD share, const char *path, const char *eventName)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    SetEvent(OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
    Sleep(INFINITE);
    return 0;
}

// Another process holding a file open for as long as this object lives.
class OtherProcessHolding {
public:
    OtherProcessHolding(const std::string &path, DWORD share)
    {
        const std::string eventName = "velmora-hold-" + std::to_string(GetTickCount()) + "-" + std::to_string(share);
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        std::string line = "\"" + std::string(self) + "\" " + kHoldFlag + " " + std::to_string(share) + " \"" +
                           path + "\" " + eventName;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_));
        HANDLE waits[] = {ready, info_.hProcess};
        EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 15000)) << "holder did not open " << path;
        CloseHandle(ready);
    }
    ~OtherProcessHolding()
    {
        TerminateProcess(info_.hProcess, 0);
        WaitForSingleObject(info_.hProcess, 15000);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }

private:
    PROCESS_INFORMATION info_{};
};

// Runs a Linux program (Wine starts them from CreateProcess). Wine does not
// report when such a program has ended, so the caller says what to wait for.
bool RunLinuxUntil(const std::string &command, const std::function<bool()> &done)
{
    std::string line = command;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    for (int waited = 0; waited < 10000; waited += 20) {
        if (done())
            return true;
        Sleep(20);
    }
    return false;
}

bool CanOpenForWriting(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

ULONGLONG FileSize(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return (ULONGLONG)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

enum class Expect {
    Changed,    // the rule applies and must be applied
    NotChanged, // untouched, modification time included
    Either,     // untouched, or patched exactly: never anything else
};

// One item handed to Velmora, with what it must leave behind.
struct Item {
    std::wstring given;      // the path as handed over
    std::wstring file;       // the file to check afterwards (may differ)
    Expect expect = Expect::NotChanged;
    bool fails = false;      // cannot be opened or written: batch mode names it
    const char *reason = kReasonCouldNotOpen; // and gives this reason
    Bytes before;            // the file's first bytes before
    ULONGLONG size = 0, written = 0;
    bool isFolder = false;
    std::unique_ptr<OtherProcessHolding> holder;
    std::string immutable;   // Linux path made immutable, made mutable again after
};

void SetSize(Item &item, LONGLONG size)
{
    item.size = size;
    HANDLE file = CreateFileW(item.file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER at;
    at.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
}

struct FaultCase {
    const char *name;
    // Makes the item in `folder`; returns false when the platform cannot
    // have this case (e.g. no chattr off Wine).
    std::function<bool(const TempFolder &folder, Item &item)> make;
};

bool MakeFile(const TempFolder &folder, Item &item, const std::string &name, const Bytes &bytes, Expect expect)
{
    const std::string path = folder.Path(name);
    WriteBytes(path, bytes);
    item.given = item.file = Widen(path);
    item.expect = expect;
    item.before = Bytes(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 4096));
    item.size = bytes.size();
    return true;
}

std::vector<FaultCase> Cases()
{
    Bytes png = ExifJpeg(600);
    png[0] = 0x89, png[1] = 'P', png[2] = 'N', png[3] = 'G';

    return {
        {"missing", [](const TempFolder &f, Item &i) {
             i.given = i.file = Widen(f.Path("missing.jpg"));
             i.fails = true;
             return true;
         }},
        {"folder", [](const TempFolder &f, Item &i) {
             i.given = i.file = Widen(f.Path("folder.jpg"));
             i.isFolder = true;
             i.fails = true;
             return CreateDirectoryW(i.given.c_str(), nullptr) != 0;
         }},
        {"held without sharing", [](const TempFolder &f, Item &i) {
             MakeFile(f, i, "held.jpg", ExifJpeg(), Expect::NotChanged);
             i.holder = std::make_unique<OtherProcessHolding>(f.Path("held.jpg"), 0);
             i.fails = true;
             return true;
         }},
        {"held with read and write sharing", [](const TempFolder &f, Item &i) {
             MakeFile(f, i, "shared.jpg", ExifJpeg(), Expect::Changed);
             i.holder = std::make_unique<OtherProcessHolding>(f.Path("shared.jpg"), FILE_SHARE_READ | FILE_SHARE_WRITE);
             return true;
         }},
        // Windows refuses to open a read-only file for writing; Wine running
        // as root opens it anyway (the mode-444 file is writable for root),
        // and then it is patched like any other.
        {"read-only", [](const TempFolder &f, Item &i) {
             const std::string path = f.Path("read-only.jpg");
             MakeFile(f, i, "read-only.jpg", ExifJpeg(), Expect::NotChanged);
             SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
             i.fails = !CanOpenForWriting(path);
             if (!i.fails)
                 i.expect = Expect::Changed;
             return true;
         }},
        {"immutable", [](const TempFolder &f, Item &i) {
             const std::string path = f.Path("immutable.jpg");
             MakeFile(f, i, "immutable.jpg", ExifJpeg(), Expect::NotChanged);
             i.fails = true;
             i.immutable = UnixPath(path);
             if (i.immutable.empty() || GetFileAttributesA("Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES)
                 return false;
             return RunLinuxUntil("/usr/bin/chattr +i " + i.immutable, [path] { return !CanOpenForWriting(path); });
         }},
        {"zero bytes", [](const TempFolder &f, Item &i) { return MakeFile(f, i, "empty.jpg", {}, Expect::NotChanged); }},
        {"one byte", [](const TempFolder &f, Item &i) { return MakeFile(f, i, "one.jpg", {0xFF}, Expect::NotChanged); }},
        {"101 bytes with the pattern", [](const TempFolder &f, Item &i) {
             return MakeFile(f, i, "short.jpg", ExifJpeg(101), Expect::NotChanged);
         }},
        {"PNG named .jpg", [png](const TempFolder &f, Item &i) { return MakeFile(f, i, "png.jpg", png, Expect::NotChanged); }},
        {"JPEG without the pattern", [](const TempFolder &f, Item &i) {
             return MakeFile(f, i, "little.jpg", LittleEndianJpeg(), Expect::NotChanged);
         }},
        // Sizes of 2 GiB and more are never scanned; over 4 GiB the low 32
        // bits of the size are small, so the mapping must fail or the rule
        // hold exactly on what is mapped.
        {"sparse over 2 GiB", [](const TempFolder &f, Item &i) {
             MakeFile(f, i, "huge2.jpg", ExifJpeg(64), Expect::NotChanged);
             SetSize(i, (2LL << 30) + 4096);
             i.fails = true; // more than a 32-bit program can map
             i.reason = kReasonCouldNotRead;
             return true;
         }},
        // The low 32 bits of the size are 0, as for an empty file.
        {"sparse of exactly 4 GiB", [](const TempFolder &f, Item &i) {
             MakeFile(f, i, "huge4exact.jpg", ExifJpeg(64), Expect::NotChanged);
             SetSize(i, 4LL << 30);
             i.fails = true;
             i.reason = kReasonCouldNotRead;
             return true;
         }},
        {"sparse over 4 GiB", [](const TempFolder &f, Item &i) {
             MakeFile(f, i, "huge4.jpg", ExifJpeg(64), Expect::Either);
             SetSize(i, (4LL << 30) + 4096);
             i.fails = true; // unless only what the low 32 bits say was mapped
             i.reason = kReasonCouldNotRead;
             return true;
         }},
        // Thai letters have no place in code page 936: the ANSI path the
        // program sees names no file, and holds '?' in their place.
        {"name outside code page 936", [](const TempFolder &f, Item &i) {
             i.given = i.file = Widen(f.Path("")) + L"\u0e20\u0e32\u0e1e.jpg";
             i.expect = Expect::NotChanged;
             i.fails = true;
             i.reason = kReasonRename;
             HANDLE file = CreateFileW(i.file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             const Bytes jpeg = ExifJpeg();
             DWORD written = 0;
             WriteFile(file, jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr);
             CloseHandle(file);
             i.before = jpeg;
             i.size = jpeg.size();
             return written == jpeg.size();
         }},
        // A path over 255 bytes whose first 255 bytes name an existing JPEG:
        // that JPEG must never be opened in its place. Last of the files that
        // batch mode names: its lines fill a third of the box's list, and
        // here the list keeps room for every file before it.
        {"path over 255 bytes", [](const TempFolder &f, Item &i) {
             const std::string prefix = f.Path("");
             const std::string shortPath = prefix + std::string(255 - prefix.size() - 4, 'p') + ".jpg";
             MakeFile(f, i, shortPath.substr(prefix.size()), ExifJpeg(), Expect::NotChanged);
             i.given = Widen(shortPath + std::string(45, 'x'));
             i.fails = true;
             i.reason = kReasonPathTooLong;
             return true;
         }},
    };
}

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

// Each case followed by a matching JPEG, to show the next file is still
// processed.
struct Batch {
    std::vector<Item> items;
    std::vector<std::string> names;
    std::string impossible; // cases this machine cannot make
};

Batch Prepare(const TempFolder &folder)
{
    Batch run;
    int next = 0;
    for (const FaultCase &c : Cases()) {
        Item item;
        if (!c.make(folder, item)) {
            run.impossible += std::string(" \"") + c.name + "\"";
            continue;
        }
        run.items.push_back(std::move(item));
        run.names.push_back(c.name);
        Item sentinel;
        MakeFile(folder, sentinel, "next-" + std::to_string(next++) + ".jpg", ExifJpeg(), Expect::Changed);
        run.items.push_back(std::move(sentinel));
        run.names.push_back(std::string("file after \"") + c.name + "\"");
    }
    for (Item &item : run.items)
        item.written = LastWriteTime(item.file);
    Sleep(30); // an unwanted write would move the modification times past these
    return run;
}

// Releases what the cases hold, then checks every file. Returns, per item,
// whether the rule was applied (for the dialog's lines).
std::vector<bool> CheckFiles(Batch &run)
{
    std::vector<bool> changed;
    for (size_t n = 0; n < run.items.size(); n++) {
        Item &item = run.items[n];
        SCOPED_TRACE(run.names[n]);
        item.holder.reset();
        if (!item.immutable.empty()) {
            const std::string path = Narrow(item.file);
            EXPECT_TRUE(RunLinuxUntil("/usr/bin/chattr -i " + item.immutable, [path] { return CanOpenForWriting(path); }));
        }

        const Bytes now = ReadHead(item.file, item.before.size());
        const bool patched = now != item.before && item.before.size() >= 20 && now == Patched(item.before);
        switch (item.expect) {
        case Expect::Changed:
            EXPECT_TRUE(patched) << "the rule was not applied";
            break;
        case Expect::NotChanged:
            EXPECT_EQ(item.before, now) << "changed";
            EXPECT_EQ(item.written, LastWriteTime(item.file)) << "written";
            break;
        case Expect::Either:
            EXPECT_TRUE(patched || now == item.before) << "changed other than by the rule";
            break;
        }
        EXPECT_EQ(item.size, FileSize(item.file)) << "length changed";
        changed.push_back(patched);
        if (n % 2 == 0) // the cases, not the files after them
            std::cout << "  " << run.names[n] << ": " << (patched ? "patched" : "untouched") << "\n";

        if (item.isFolder) {
            EXPECT_TRUE(RemoveDirectoryW(item.file.c_str()));
        } else if (GetFileAttributesW(item.file.c_str()) != INVALID_FILE_ATTRIBUTES) {
            SetFileAttributesW(item.file.c_str(), FILE_ATTRIBUTE_NORMAL);
            const std::wstring moved = item.file + L".moved";
            EXPECT_TRUE(MoveFileW(item.file.c_str(), moved.c_str()) && DeleteFileW(moved.c_str()))
                << "still held";
        }
    }
    return changed;
}

// The path as the program saw it: characters outside the code page
// replaced; a path over 255 bytes cut to 255 (the cases cut it between
// two characters) and marked with "…".
std::string SeenPath(const Item &item)
{
    const std::string seen = Narrow(item.given);
    return seen.size() > 255 ? seen.substr(0, 255) + "\xA1\xAD" : seen;
}

// Every item goes through batch mode: the box counts exactly the files that
// could not be opened or written and names them in order, each with its
// reason, as far as its list has room (the last may not fit), and the exit
// code says so.
TEST(Faults, BatchMode)
{
    TempFolder folder;
    Batch run = Prepare(folder);
    std::wstring line = L"Velmora.exe";
    for (const Item &item : run.items)
        line += L" \"" + item.given + L"\"";

    VelmoraProcess velmora(line);
    const BatchRun batch = AnswerBatchBox(velmora, [](HWND box) { SaveScreenshot(box, "batch-failures"); }, 60000);
    const std::vector<bool> changed = CheckFiles(run);
    std::vector<FailedFile> failed;
    for (size_t n = 0; n < run.items.size(); n++) {
        const Item &item = run.items[n];
        if (item.fails && !changed[n])
            failed.push_back({item.reason, SeenPath(item)});
    }
    size_t named = failed.size();
    if (named && batch.box != BatchReport(failed))
        named--;
    EXPECT_EQ(BatchReport(failed, named), batch.box);
    EXPECT_EQ(kBatchSomeFailed, batch.exitCode);
    // Every other case was checked; the run still counts as incomplete.
    if (!run.impossible.empty())
        GTEST_SKIP() << "not possible here:" << run.impossible;
}

TEST(Faults, DialogDrop)
{
    TempFolder folder;
    Batch run = Prepare(folder);
    AppState.hInstance = GetModuleHandleA(nullptr);
    HWND dialog = CreateDialogParamA(AppState.hInstance, "MyDialog", nullptr, MainDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    std::vector<std::wstring> paths;
    for (const Item &item : run.items)
        paths.push_back(item.given);
    SendMessageA(dialog, WM_DROPFILES, (WPARAM)MakeDrop(paths), 0);
    EXPECT_TRUE(IsWindow(dialog));
    const std::vector<bool> changed = CheckFiles(run);

    // The hint, then one line per item: the path as the program saw it (cut
    // to 255 bytes and marked, characters outside the code page replaced)
    // and whether it was changed.
    ASSERT_EQ(run.items.size() + 1, (size_t)SendMessageA(AppState.hList, LB_GETCOUNT, 0, 0));
    for (size_t n = 0; n < run.items.size(); n++) {
        SCOPED_TRACE(run.names[n]);
        char line[600] = "";
        SendMessageA(AppState.hList, LB_GETTEXT, n + 1, (LPARAM)line);
        EXPECT_EQ(ResultLine(SeenPath(run.items[n]), changed[n]), std::string(line));
    }
    DestroyWindow(dialog);
    if (!run.impossible.empty())
        GTEST_SKIP() << "not possible here:" << run.impossible;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && !strcmp(argv[1], kHoldFlag))
        return HoldFile(strtoul(argv[2], nullptr, 10), argv[3], argv[4]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
