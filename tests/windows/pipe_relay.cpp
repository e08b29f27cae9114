// Relays the debug channel of a running hollmar on Windows (its named pipe) to standard
// input and output, so tests on another system can drive the program through Wine:
//
//   hollmar-pipe-relay [wait-ms]
//
// Connects to \\.\pipe\hollmar-debug-<USERNAME>, retrying for up to wait-ms (default
// 20000), then for each line read from standard input sends it and writes the one answer
// line back. Ends with 0 at the end of input, 1 when the channel never opened, 2 when it
// closed. One command at a time: the channel answers every line with exactly one line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool writeAll(HANDLE h, const std::string& data) {
    DWORD done = 0;
    for (std::size_t at = 0; at < data.size(); at += done)
        if (!WriteFile(h, data.data() + at, DWORD(data.size() - at), &done, nullptr)) return false;
    return true;
}

// Reads up to and including the next newline; false at the end of the stream.
bool readLine(HANDLE h, std::string& buffer, std::string& line) {
    for (;;) {
        const auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            line = buffer.substr(0, newline + 1);
            buffer.erase(0, newline + 1);
            return true;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
        buffer.append(chunk, got);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const DWORD waitMs = argc > 1 ? DWORD(std::strtoul(argv[1], nullptr, 10)) : 20000;
    // Wide calls throughout: a user name outside the ANSI code page ("Дмитрий", "李")
    // would not survive the ANSI ones.
    std::wstring user(256, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"USERNAME", user.data(), DWORD(user.size()));
    user.resize(length < user.size() ? length : 0);
    const std::wstring name = L"\\\\.\\pipe\\hollmar-debug-" + user;

    HANDLE pipe = INVALID_HANDLE_VALUE;
    const ULONGLONG until = GetTickCount64() + waitMs;
    while ((pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr)) == INVALID_HANDLE_VALUE) {
        if (GetTickCount64() >= until) {
            std::fprintf(stderr, "hollmar-pipe-relay: no channel at %ls\n", name.c_str());
            return 1;
        }
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(name.c_str(), 100);
        else
            Sleep(50);
    }

    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string inBuffer, pipeBuffer, line;
    while (readLine(in, inBuffer, line)) {
        std::string answer;
        if (!writeAll(pipe, line) || !readLine(pipe, pipeBuffer, answer)) {
            CloseHandle(pipe);
            return 2;
        }
        if (!writeAll(out, answer)) break;
    }
    CloseHandle(pipe);
    return 0;
}
