// The SSE2 search runs only where both the processor and the system allow
// it: Windows 95 and NT 4.0 do not save the SSE registers, so there the
// portable search must run even on a processor with SSE2. Wine reports the
// older systems for real, one program at a time.
#include <gtest/gtest.h>

#include <cpuid.h>

#include "test_support.h"

using namespace velmora_test;

namespace {

std::string ProbePath()
{
    std::string path = ProgramPath();
    return path.substr(0, path.find_last_of('\\') + 1) + "search_choice_probe.exe";
}

DWORD RunProbe()
{
    const std::string probe = ProbePath();
    std::string line = "search_choice_probe.exe";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(probe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "could not start " << probe;
        return STILL_ACTIVE;
    }
    WaitForSingleObject(info.hProcess, 15000);
    DWORD exitCode = STILL_ACTIVE;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return exitCode;
}

TEST(SearchChoice, Sse2OnlyWhereProcessorAndSystemAllowIt)
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(edx & bit_SSE2))
        GTEST_SKIP() << "this processor has no SSE2: the portable search runs everywhere";
    const struct {
        const char *version;
        DWORD sse2;
    } systems[] = {{"win95", 0}, {"nt40", 0}, {"win98", 1}, {"win2k", 1}, {"win7", 1}};
    for (const auto &system : systems) {
        ReportedWindowsVersion reported("search_choice_probe.exe", system.version);
        EXPECT_EQ(system.sse2, RunProbe()) << system.version;
    }
}

} // namespace
