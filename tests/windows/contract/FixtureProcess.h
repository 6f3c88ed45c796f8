#pragma once
// Starts one of the fixture programs built beside the test program and reads what it reports on
// its standard output, line by line, until it says "ready". Ended (TerminateProcess) when the
// object goes: a fixture that stopped answering cannot be asked to quit.
#include <windows.h>

#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxmira::test {

class FixtureProcess {
public:
    // args: the fixture's command line after its name.
    explicit FixtureProcess(const std::wstring& args)
    {
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring dir(self, n);
        dir.resize(dir.find_last_of(L"\\/") + 1);
        const std::wstring exe = dir + L"win_fixture_window.exe";

        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&m_out, &writeEnd, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        SetHandleInformation(m_out, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = writeEnd;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring commandLine = L'"' + exe + L"\" " + args;
        const BOOL started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                            &si, &m_process);
        CloseHandle(writeEnd);
        if (!started)
            throw std::runtime_error("The fixture program did not start (error " + std::to_string(GetLastError()) + ")");
        readUntilReady();
    }
    ~FixtureProcess()
    {
        TerminateProcess(m_process.hProcess, 0);
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_out);
    }
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    // A point the fixture reported as "name x y".
    POINT point(const std::string& name) const
    {
        const auto it = m_points.find(name);
        if (it == m_points.end())
            throw std::runtime_error("The fixture reported no point " + name);
        return it->second;
    }

private:
    void readUntilReady()
    {
        std::string pending;
        for (;;) {
            char chunk[256];
            DWORD got = 0;
            // The fixture's pipe closes when it ends: a fixture that fails before "ready" ends the wait.
            if (!ReadFile(m_out, chunk, sizeof(chunk), &got, nullptr) || got == 0)
                throw std::runtime_error("The fixture ended before it was ready; it said: " + pending);
            pending.append(chunk, got);
            std::size_t eol;
            while ((eol = pending.find('\n')) != std::string::npos) {
                std::istringstream line(pending.substr(0, eol));
                pending.erase(0, eol + 1);
                std::string name;
                line >> name;
                if (name == "ready")
                    return;
                POINT p{};
                if (line >> p.x >> p.y)
                    m_points[name] = p;
            }
        }
    }

    PROCESS_INFORMATION m_process{};
    HANDLE m_out = nullptr;
    std::map<std::string, POINT> m_points;
};

// A reading of the pointer after SetCursorPos. Under Wine the pointer reaches the new place once
// the X server has reported the move back, a moment later; so the reading is repeated until it
// is the expected one, for a second at most, and the last one is returned.
template <typename Read, typename Point>
auto readingOnceThere(Read read, const Point& expected)
{
    auto p = read();
    for (int i = 0; i < 20 && p != expected; ++i) {
        Sleep(50);
        p = read();
    }
    return p;
}

} // namespace voxmira::test
