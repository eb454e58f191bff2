// The set-up wizard's calls for tests: every message box is recorded and answered by a rule of
// the test (by default Yes to every question but the closing "search again?", OK to the rest),
// the folder browser, the documents and program folders and the drive list are the test's own
// temporary folders, and the file calls are the platform's unless a test replaces one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/setup_calls.h"

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned style;
};

constexpr const char* FinishedCaption = "Finished looking through folders";

inline int DefaultAnswer(const ShownBox& box) {
    if ((box.style & BoxYesNo) == 0) return AnswerOk;
    return box.caption == FinishedCaption ? AnswerNo : AnswerYes;
}

// A path as the Win32 calls write it, with backslashes; the host build keeps its own.
inline std::string WindowsPath(const std::filesystem::path& path) {
    std::string text = path.string();
#ifdef _WIN32
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
#endif
    return text;
}

struct SetupScript {
    std::vector<ShownBox> boxes;
    std::function<int(const ShownBox&)> answer = DefaultAnswer;
    bool browseChoosesFolder = true;
    std::string browsedFolder;
    std::string documentsFolder;
    std::string programFolder;
    std::string driveList;  // "root\0root\0" as the system lists them
    std::vector<std::string> fixedDrives;
    SetupCalls calls = PlatformSetupCalls;

    static SetupScript*& Active() {
        static SetupScript* active = nullptr;
        return active;
    }

    SetupScript() {
        Active() = this;
        calls.ShowMessage = [](const char* text, const char* caption, unsigned style) {
            SetupScript& script = *Active();
            script.boxes.push_back({text, caption, style});
            return script.answer(script.boxes.back());
        };
        calls.BrowseForFolder = [](const char*, std::string& folder) {
            folder = Active()->browsedFolder;
            return Active()->browseChoosesFolder;
        };
        calls.DocumentsFolder = [](std::string& folder) {
            folder = Active()->documentsFolder;
            return !folder.empty();
        };
        calls.ProgramFolder = [] { return Active()->programFolder; };
        calls.LogicalDriveStrings = [](char* buffer, size_t size) {
            const std::string& list = Active()->driveList;
            if (list.size() + 1 > size) return list.size() + 1;
            std::memcpy(buffer, list.data(), list.size());
            buffer[list.size()] = '\0';
            return list.size();
        };
        calls.IsFixedDrive = [](const char* root) {
            for (const std::string& fixed : Active()->fixedDrives) {
                if (fixed == root) return true;
            }
            return false;
        };
        SetSetupCalls(&calls);
    }
    ~SetupScript() {
        SetSetupCalls(nullptr);
        Active() = nullptr;
    }
    SetupScript(const SetupScript&) = delete;
    SetupScript& operator=(const SetupScript&) = delete;

    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const ShownBox& box : boxes) captions.push_back(box.caption);
        return captions;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes) texts.push_back(box.text);
        return texts;
    }
};
