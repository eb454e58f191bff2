// Starts the real Vornelux.exe and checks what its start leaves behind: the per-user folder
// "Vornelux" under the application-data folder, and its log there.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

TEST(ProgramStart, MakesTheUserFolderAndOpensTheLogThere) {
    const char* exe = std::getenv("VORNELUX_EXE");
    ASSERT_NE(exe, nullptr) << "VORNELUX_EXE is not set";
    char appData[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)));
    std::string folder = std::string(appData) + "\\Vornelux";
    std::string log = folder + "\\lastlog.txt";
    DeleteFileA(log.c_str());

    std::string command = std::string("\"") + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    EXPECT_EQ(code, 0u);
    EXPECT_NE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(ReadFileText(log), "0: Log opened with debug level: 4\r\n");
}
