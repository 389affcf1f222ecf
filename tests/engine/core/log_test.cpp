/*
 * Checks where log lines end up: in a capture held in memory and, while a file is open, in that
 * file. The capture belongs to the whole process, so each test clears it before and after. File
 * names carry the process id to keep runs side by side apart.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Gives an empty string when the file can't be opened.
std::string read(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Log, WritesOneLineAMessageToTheCaptureAndToABoundedFile)
{
    const auto dir = std::filesystem::temp_directory_path() / ("avenida-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto file = dir / "avenida.log";
    av::log::clear_captured();
    av::log::open_file(file, 100);
    // Ten lines of 20 bytes and two of 21, breaks included, make 242 bytes: too much for one file
    // of 100, so older lines move to avenida.log.1 while the capture keeps all 12.
    for (int i = 0; i < 12; ++i)
        av::log::write("linha " + std::to_string(i) + " do registro");
    av::log::close_file();
    EXPECT_EQ(av::log::captured().size(), 12u);
    EXPECT_EQ(av::log::captured().back(), "linha 11 do registro");
    EXPECT_LE(std::filesystem::file_size(file), 100u);
    // file_size throws for a missing file, so this also proves that the older file was made.
    EXPECT_LE(std::filesystem::file_size(dir / "avenida.log.1"), 100u);
    EXPECT_NE(read(file).find("linha 11 do registro\n"), std::string::npos);
    av::log::clear_captured();
    std::filesystem::remove_all(dir);
}

TEST(Log, AMessageWithLineBreaksIsOneLine)
{
    const auto file = std::filesystem::temp_directory_path() / ("avenida-log-lf-" + std::to_string(::getpid()));
    av::log::clear_captured();
    av::log::open_file(file);
    av::log::write("PreferenceStore: quick_check\n*** in database main ***\r\nPage 3: never used");
    av::log::close_file();
    // Each break becomes a backslash and a letter, so one message can't pass for several lines.
    const std::string line = "PreferenceStore: quick_check\\n*** in database main ***\\r\\nPage 3: never used";
    EXPECT_EQ(av::log::captured(), std::vector<std::string>{line});
    EXPECT_EQ(read(file), line + "\n");
    av::log::clear_captured();
    std::filesystem::remove(file);
}

TEST(Log, ABoundedCaptureKeepsTheLastLines)
{
    av::log::clear_captured();
    av::log::write("antes");
    av::log::keep_last(3);
    for (int i = 0; i < 1000; ++i)
        av::log::write(std::to_string(i));
    EXPECT_EQ(av::log::captured(), (std::vector<std::string>{"997", "998", "999"}));
    // Lifts the bound again, or later tests in this process would lose lines.
    av::log::keep_last(SIZE_MAX);
    av::log::clear_captured();
}

}
