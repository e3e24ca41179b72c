// Both programs as built: their image headers and imports, and their
// resources read back from the file (icon, version, Velmora's dialog
// template), all Chinese (PRC).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/resource_ids.h"
#include "test_support.h"

using namespace velmora_test;

namespace {

// Every lookup in this file asks for this one language only, and the version test expects the same
// value (0x0804) in its Translation pair.
const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED); // 2052

// What sets each program apart; everything else they share.
struct Program {
    // Passed to ProgramPath to find the built program. The test name is the part before the first
    // dot.
    const char *file;
    const wchar_t *description; // FileDescription
    // Compared with the number of resource names the enumeration walk finds. A name present in two
    // languages still counts once.
    int resources;              // icon, icon group and version, and Velmora's dialog
    // The program's own work goes through these ANSI functions.
    std::vector<const char *> imports;
};

// GoogleTest uses this to print a parameter in failure messages, so only the file name appears.
void PrintTo(const Program &p, std::ostream *os) { *os << p.file; }

// The parameters for every ProgramResources test, instantiated at the bottom of the file.
const Program kPrograms[] = {
    {kVelmora, L"Velmora2.1 \n", 4,
     {"CreateFileA", "GetCommandLineA", "MessageBoxA", "DialogBoxParamA", "DragQueryFileA", "GetOpenFileNameA",
      "ExitProcess"}},
    {kVelmoraRestore, L"Velmora 2.1 \u8fd8\u539f", 3, // 还原
     {"CreateFileA", "CreateFileMappingA", "SetFilePointer", "WriteFile", "GetCommandLineA", "MessageBoxA",
      "DrawTextA", "GetOpenFileNameA", "ExitProcess"}},
};

// A program of the build loaded as data, to read its resources.
class LoadedProgram {
public:
    // LOAD_LIBRARY_AS_DATAFILE maps the file only to read resources, so none of its code runs.
    explicit LoadedProgram(const char *file)
        : module_(LoadLibraryExA(ProgramPath(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
    {
        // EXPECT rather than ASSERT: the test goes on with a null module, and Resource then
        // returns empty bytes, which the callers' own checks catch.
        EXPECT_NE(nullptr, module_) << file;
    }
    ~LoadedProgram()
    {
        // Frees only a module that actually loaded.
        if (module_)
            FreeLibrary(module_);
    }
    // Handle for the enumeration test; null if loading failed.
    HMODULE Module() const { return module_; }

    // The bytes of one resource in Chinese (PRC); empty when there is none.
    Bytes Resource(LPCSTR type, LPCSTR name) const
    {
        // A null module short-circuits, so FindResourceExA is never called with it.
        HRSRC found = module_ ? FindResourceExA(module_, type, name, kChinesePrc) : nullptr;
        if (!found)
            return {};
        // The copy below makes the bytes independent of the module, so a temporary LoadedProgram
        // can be destroyed right after Resource returns, as the dialog and icon tests do.
        const auto *data = static_cast<const uint8_t *>(LockResource(LoadResource(module_, found)));
        return Bytes(data, data + SizeofResource(module_, found));
    }

private:
    HMODULE module_;
};

// Each test gets its own LoadedProgram from its parameter, loaded when the fixture is built and
// freed when it is destroyed.
class ProgramResources : public ::testing::TestWithParam<Program> {
protected:
    LoadedProgram program_{GetParam().file};
};

// Reads a dialog template field by field.
class TemplateReader {
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit TemplateReader(const Bytes &bytes) : bytes_(bytes) {}
    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    // A name or ordinal: 0 (none), FFFF + ordinal, or a UTF-16 string.
    std::wstring NameOrOrdinal()
    {
        WORD first = Word();
        if (first == 0)
            return L"";
        // 0xFFFF is followed by a WORD ordinal, shown as "#n"; for example FFFF 0080 reads as
        // L"#128".
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(Word());
        // Otherwise the first WORD is already the first character, and WORDs are read until a zero
        // terminator.
        std::wstring text(1, static_cast<wchar_t>(first));
        for (WORD c; (c = Word()) != 0;)
            text += static_cast<wchar_t>(c);
        return text;
    }
    // Rounds the cursor up to a multiple of 4, for example 37 to 40, while 40 stays 40. It is
    // measured from the start of the template bytes.
    void AlignToDword() { at_ = (at_ + 3) & ~size_t(3); }
    size_t Remaining() const { return bytes_.size() - at_; }

private:
    // A read past the end yields a zero value but still advances the cursor. A truncated template
    // therefore makes later fields read as 0 and fail their checks instead of reading out of
    // bounds.
    template <typename T> T Take()
    {
        T value{};
        if (at_ + sizeof value <= bytes_.size())
            memcpy(&value, &bytes_[at_], sizeof value);
        at_ += sizeof value;
        return value;
    }
    const Bytes &bytes_;
    // Byte offset of the next field to read.
    size_t at_ = 0;
};

// The fields of one extended dialog item that the test compares. Help id and creation data are
// read but not kept.
struct Control {
    DWORD id;
    std::wstring windowClass, text;
    short x, y, cx, cy;
    DWORD style, exStyle;
    // Compares every field, so EXPECT_EQ fails on any difference and PrintTo shows both whole
    // controls.
    bool operator==(const Control &o) const
    {
        return id == o.id && windowClass == o.windowClass && text == o.text && x == o.x && y == o.y &&
               cx == o.cx && cy == o.cy && style == o.style && exStyle == o.exStyle;
    }
};

void PrintTo(const Control &c, std::ostream *os)
{
    *os << "id " << c.id << " class " << ::testing::PrintToString(c.windowClass) << " text "
        << ::testing::PrintToString(c.text) << " at " << c.x << "," << c.y << " size " << c.cx << "x"
        << c.cy << std::hex << " style 0x" << c.style << " ex 0x" << c.exStyle;
}

// Walks an extended dialog template: the header, then each item in order, checking each field as
// it is read.
TEST(VelmoraResources, DialogTemplate)
{
    const Bytes bytes = LoadedProgram(kVelmora).Resource(RT_DIALOG, "MyDialog");
    ASSERT_FALSE(bytes.empty()) << "no Chinese (PRC) dialog MYDIALOG";
    TemplateReader t(bytes);
    // Version 1 followed by 0xFFFF is what marks the extended form of the template.
    EXPECT_EQ(1, t.Word()) << "version";
    EXPECT_EQ(0xFFFF, t.Word()) << "extended template";
    EXPECT_EQ(0u, t.Dword()) << "help id";
    EXPECT_EQ(0x00000010u, t.Dword()) << "extended style";
    const DWORD style = t.Dword();
    EXPECT_EQ(0x10CA0884u, style);
    // Without DS_SETFONT the header ends at the caption: no point size or typeface follows, so the
    // first item comes right after alignment.
    EXPECT_FALSE(style & DS_SETFONT) << "the dialog uses the system font";
    const WORD count = t.Word();
    const short x = t.Short(), y = t.Short(), cx = t.Short(), cy = t.Short();
    EXPECT_EQ(10, x);
    EXPECT_EQ(10, y);
    EXPECT_EQ(201, cx);
    EXPECT_EQ(96, cy);
    EXPECT_EQ(L"", t.NameOrOrdinal()) << "menu";
    EXPECT_EQ(L"", t.NameOrOrdinal()) << "class";
    EXPECT_EQ(L"Velmora 2.1", t.NameOrOrdinal()) << "caption";

    // Listed in template order, since the loop matches the items one by one.
    const Control expected[] = {
        {IDC_MODIFY, L"BUTTON", L"\u4fee\u6539\u6587\u4ef6", 36, 78, 52, 13, 0x50010001, 0},   // 修改文件
        {IDC_CLOSE, L"BUTTON", L"\u5173\u95ed", 108, 78, 52, 13, 0x50010000, 0},                // 关闭
        {IDC_RESULTS, L"LISTBOX", L"", 6, 3, 189, 54, 0x50310141, 0x00001200},
    };
    // Stops before the loop reads items the template does not have.
    ASSERT_EQ(std::size(expected), count);
    for (const Control &want : expected) {
        // Each item starts on a DWORD boundary after the previous item's variable-length strings.
        t.AlignToDword();
        Control got{};
        // Item layout: help id, extended style, style, x, y, cx, cy, a DWORD id, class, text, then
        // a WORD count of creation data.
        t.Dword(); // help id
        got.exStyle = t.Dword();
        got.style = t.Dword();
        got.x = t.Short();
        got.y = t.Short();
        got.cx = t.Short();
        got.cy = t.Short();
        got.id = t.Dword();
        got.windowClass = t.NameOrOrdinal();
        got.text = t.NameOrOrdinal();
        EXPECT_EQ(0, t.Word()) << "no creation data";
        EXPECT_EQ(want, got);
    }
}

TEST_P(ProgramResources, IconIsOne50By50ImageOf24Bits)
{
    const Bytes group = program_.Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_APP));
    // A 6-byte directory header (reserved, type, count) plus one 14-byte entry.
    ASSERT_EQ(6u + 14u, group.size()) << "one icon group entry";
    const auto *dir = reinterpret_cast<const WORD *>(group.data());
    EXPECT_EQ(1, dir[1]) << "icon type";
    EXPECT_EQ(1, dir[2]) << "image count";
    const uint8_t *entry = group.data() + 6;
    // Width and height are the entry's first two bytes.
    EXPECT_EQ(50, entry[0]);
    EXPECT_EQ(50, entry[1]);
    WORD bitCount, imageId;
    // Bit count sits at offset 6 after width, height, colour count, reserved and planes. The image
    // id sits at 12, after the 4-byte size at 8.
    memcpy(&bitCount, entry + 6, 2);
    memcpy(&imageId, entry + 12, 2);
    EXPECT_EQ(24, bitCount);

    // The image is found by the id the group entry names, not by IDI_APP.
    const Bytes image = program_.Resource(RT_ICON, MAKEINTRESOURCEA(imageId));
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(50, header.biWidth);
    EXPECT_EQ(100, header.biHeight) << "picture and AND mask";
    // Rows are padded to 4 bytes: 50 pixels of 3 bytes make 150, padded to 152. The 1-bit mask
    // needs 50 bits, 7 bytes, padded to 8.
    EXPECT_EQ(24, header.biBitCount);
    // 50 rows of 152 bytes of colour and 50 rows of 8 bytes of mask.
    EXPECT_EQ(sizeof header + 50 * 152 + 50 * 8, image.size());
    // The same donkey in every program.
    const Bytes velmoraGroup = LoadedProgram(kVelmora).Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDI_APP));
    // For the Velmora parameter this compares the program with itself; for the other it proves the
    // icon is shared.
    EXPECT_EQ(velmoraGroup, group);
    EXPECT_EQ(LoadedProgram(kVelmora).Resource(RT_ICON, MAKEINTRESOURCEA(imageId)), image);
}

TEST_P(ProgramResources, VersionInformation)
{
    // Checks the version resource is in Chinese (PRC); GetFileVersionInfoA below reads it without
    // asking for a language.
    ASSERT_FALSE(program_.Resource(RT_VERSION, MAKEINTRESOURCEA(1)).empty()) << "no Chinese (PRC) version";
    const std::string path = ProgramPath(GetParam().file);
    // A size of 0 gives an empty buffer, which the next line rejects.
    Bytes info(GetFileVersionInfoSizeA(path.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT size = 0;
    // The root path "\\" yields the fixed block.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &size));
    EXPECT_EQ(0x00020001u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000002u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00020001u, fixed->dwProductVersionMS);
    EXPECT_EQ(0x00000002u, fixed->dwProductVersionLS);
    // No flag that the mask marks as valid is set.
    EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask);
    EXPECT_EQ(static_cast<DWORD>(VOS__WINDOWS32), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);

    const struct {
        const wchar_t *name, *value;
    } strings[] = {
        {L"FileVersion", L"2.1.0.2"},
        {L"ProductVersion", L"2.1.0.2"},
        {L"FileDescription", GetParam().description},
    };
    for (const auto &s : strings) {
        wchar_t *value = nullptr;
        // 080404B0 is language 0804 with code page 04B0 (1200), the same pair checked in
        // Translation.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\080404B0\\") + s.name;
        ASSERT_TRUE(VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void **>(&value), &size)) << s.name;
        EXPECT_EQ(std::wstring(s.value), std::wstring(value)) << s.name;
    }
    wchar_t *company = nullptr;
    EXPECT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404B0\\CompanyName",
                               reinterpret_cast<void **>(&company), &size));
    EXPECT_GT(size, 1u) << "a company name";

    WORD *translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &size));
    // Exactly 4 bytes: one language and code page pair.
    ASSERT_EQ(4u, size);
    EXPECT_EQ(0x0804, translation[0]);
    EXPECT_EQ(1200, translation[1]);
}

// Shared by the three callbacks through their LONG_PTR argument.
struct SeenResources {
    std::set<WORD> languages;
    int resources = 0;
};

// Called once per language of a name; the set keeps each language once.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR seen)
{
    reinterpret_cast<SeenResources *>(seen)->languages.insert(language);
    return TRUE;
}

// Counts the name once, then walks its languages. A FALSE result stops the whole enumeration.
BOOL CALLBACK CollectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR seen)
{
    reinterpret_cast<SeenResources *>(seen)->resources++;
    return EnumResourceLanguagesA(module, type, name, CollectLanguage, seen);
}

BOOL CALLBACK CollectType(HMODULE module, LPSTR type, LONG_PTR seen)
{
    return EnumResourceNamesA(module, type, CollectName, seen);
}

// Every resource the program carries is in Chinese (PRC) and in no other
// language.
TEST_P(ProgramResources, EveryResourceIsChinesePrc)
{
    SeenResources seen;
    // The walk goes type, then name, then language, and fills seen.
    EnumResourceTypesA(program_.Module(), CollectType, reinterpret_cast<LONG_PTR>(&seen));
    EXPECT_EQ(GetParam().resources, seen.resources);
    EXPECT_EQ(std::set<WORD>{kChinesePrc}, seen.languages);
}

// The image itself: a 32-bit GUI program for Windows 4.0 that imports only
// ANSI functions from system DLLs, and none that Windows 95 lacks.
TEST_P(ProgramResources, HeadersAndImports)
{
    const Bytes file = ReadBytes(ProgramPath(GetParam().file));
    ASSERT_GT(file.size(), 0x400u);
    EXPECT_LE(file.size(), 48u * 1024) << "a small download, icon included";
    LONG peOffset;
    // The DOS header keeps the offset of the NT headers at 0x3C.
    memcpy(&peOffset, &file[0x3C], 4);
    IMAGE_NT_HEADERS32 nt;
    memcpy(&nt, &file[peOffset], sizeof nt);
    ASSERT_EQ(IMAGE_NT_SIGNATURE, nt.Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt.FileHeader.Machine);
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt.OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt.OptionalHeader.Subsystem);
    EXPECT_EQ(4, nt.OptionalHeader.MajorSubsystemVersion);
    EXPECT_EQ(0, nt.OptionalHeader.MinorSubsystemVersion);

    // Walk the import table through the sections' file offsets.
    const auto *sections = reinterpret_cast<const IMAGE_SECTION_HEADER *>(
        &file[peOffset + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader]);
    // Maps an RVA to its bytes in the file through the section that contains it. For example, RVA
    // 0x2010 in a section at 0x2000 with raw data at 0x600 is file offset 0x610. Outside every
    // section the result is nullptr.
    auto at = [&](DWORD rva) -> const uint8_t * {
        for (int i = 0; i < nt.FileHeader.NumberOfSections; i++) {
            const IMAGE_SECTION_HEADER &s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
                return &file[rva - s.VirtualAddress + s.PointerToRawData];
        }
        return nullptr;
    };
    const DWORD entry = nt.OptionalHeader.AddressOfEntryPoint;
    EXPECT_NE(nullptr, at(entry)) << "entry point inside the image";

    const std::set<std::string> systemDlls = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                              "COMDLG32.DLL", "COMCTL32.DLL", "SHELL32.DLL"};
    std::set<std::string> functions;
    const auto *import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(
        at(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress));
    ASSERT_NE(nullptr, import);
    // The descriptor table ends with an entry whose Name is 0.
    for (; import->Name; import++) {
        std::string dll = reinterpret_cast<const char *>(at(import->Name));
        // Upper-cased so DLL names match the set however the linker spelled them.
        for (char &c : dll)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // So no C or C++ runtime DLL (msvcrt, libstdc++, libgcc) either.
        EXPECT_TRUE(systemDlls.count(dll)) << dll << " is not a Windows system DLL";
        // When OriginalFirstThunk is 0, FirstThunk is read instead, since on disk it also holds
        // the name RVAs.
        const auto *thunk = reinterpret_cast<const DWORD *>(
            at(import->OriginalFirstThunk ? import->OriginalFirstThunk : import->FirstThunk));
        for (; *thunk; thunk++) {
            // An ordinal import has no name whose ANSI form could be checked.
            ASSERT_FALSE(*thunk & IMAGE_ORDINAL_FLAG32) << "import by ordinal from " << dll;
            // The +2 skips the hint WORD before the name.
            const std::string name = reinterpret_cast<const char *>(at(*thunk) + 2);
            EXPECT_NE('W', name.back()) << name << " is a wide-character function";
            functions.insert(name);
        }
    }
    // The program's own work really goes through the ANSI forms.
    for (const char *needed : GetParam().imports)
        EXPECT_TRUE(functions.count(needed)) << needed;
    // Functions absent from Windows 95 must not be imported at all.
    for (const char *newer : {"IsProcessorFeaturePresent", "GetFileSizeEx", "SetFilePointerEx"})
        EXPECT_FALSE(functions.count(newer)) << newer << " is missing on Windows 95";
}

// Test names use the file name up to its first dot, since a dot is not allowed in a parameter
// name.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, ::testing::ValuesIn(kPrograms), [](const auto &info) {
    const std::string file = info.param.file;
    return file.substr(0, file.find('.'));
});

} // namespace
