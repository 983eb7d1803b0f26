#pragma once

#include <string>
#include <string_view>

namespace kadlemor {

// Where a file that is replaced whole or not at all is kept: the bytes go to
// a new file, which takes the old one's place only when committed. Each step
// gives the words for what went wrong, empty where it went well. The system's
// is PosixFileReplacement; another front end brings its own.
class FileReplacement {
public:
    // Starts a new file that is to take the place of `name`. A new file
    // still unfinished from before is removed first.
    virtual std::string begin(std::string_view name) = 0;
    // Appends every byte to the new file.
    virtual std::string write(std::string_view bytes) = 0;
    // The new file, once it holds every byte, takes the old one's place.
    virtual std::string commit() = 0;
    // Removes the new file where one is left (begun and not committed); does
    // nothing otherwise.
    virtual void discard() = 0;

protected:
    FileReplacement() = default;
    ~FileReplacement() = default;
};

}  // namespace kadlemor
