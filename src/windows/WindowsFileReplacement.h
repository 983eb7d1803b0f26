#pragma once

#include <string>
#include <string_view>

#include "report/FileReplacement.h"

namespace kadlemor {

// A file in the current folder replaced whole: the bytes go to a new file
// beside the target, created exclusively and marked to vanish with its
// handle (so that an ending of any kind leaves none behind), flushed, and
// then put in the target's place by ReplaceFileW, which keeps the old file's
// attributes and access list (the old file under a backup name until then,
// so that a failure half-way loses neither), or by MoveFileExW with
// write-through where there is no old file. A link leads to its target, replaced in the target's
// folder. A name that is a folder or a device is refused without being
// opened. On a failure the new file is removed and the old one stays.
class WindowsFileReplacement final : public FileReplacement {
public:
    WindowsFileReplacement() = default;
    ~WindowsFileReplacement() { discard(); }
    WindowsFileReplacement(const WindowsFileReplacement&) = delete;
    WindowsFileReplacement& operator=(const WindowsFileReplacement&) = delete;

    std::string begin(std::string_view name) override;
    std::string write(std::string_view bytes) override;
    std::string commit() override;
    void discard() override;

private:
    void* handle_ = nullptr;  // the new file's, while it is written
    std::wstring target_;
    std::wstring temporary_;
    bool replacing_ = false;
    unsigned long oldAttributes_ = 0;
};

}  // namespace kadlemor
