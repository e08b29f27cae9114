// Stand-in for the game in the installer's tests: appends "started" and its command line
// to %LOCALAPPDATA%\hollmar-start-probe.log, then, given "--stay <ms>", stays running
// that long (its program file stays in use, as a running game's does).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return 2;
    const std::wstring log = std::wstring(folder, n) + L"\\hollmar-start-probe.log";
    if (FILE* f = _wfopen(log.c_str(), L"a")) {
        std::fwprintf(f, L"started %ls\n", GetCommandLineW());
        std::fclose(f);
    }
    if (argc == 3 && std::strcmp(argv[1], "--stay") == 0)
        Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
    return 0;
}
