#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace av {

// A folder of the run's own (for a preference store that no player's savings are in),
// removed with everything in it when the run ends.
class TemporaryFolder {
public:
    // Named "PREFIX-XXXXXX" in the system's temporary folder.
    explicit TemporaryFolder(const std::string& prefix)
    {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(name.data()))
            path = name;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path path;
};

}
