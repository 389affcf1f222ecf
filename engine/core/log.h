#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The engine's log: one line per message, the message's own line breaks written as
// "\n". Every line goes to the capture (read by the headless runner's dump and by
// tests) and, once a file is opened, to the log file, which is kept under a size bound
// by rotating it.
namespace av::log {

void write(std::string_view message);
// While a list is given, the calling thread's lines go into it instead, for its
// owner to write in an order of its own (work shared out over threads); null ends it.
void hold_lines(std::vector<std::string>* into);

const std::vector<std::string>& captured();
void clear_captured();
// From now on the capture keeps only its last `lines` lines: a game played for hours
// logs far more than anything reads back.
void keep_last(std::size_t lines);

// Opens (appends to) the log file; the previous file is rotated to "<name>.1" once
// it passes max_bytes.
void open_file(const std::filesystem::path& path, std::uintmax_t max_bytes = 1 << 20);
void close_file();

// $XDG_STATE_HOME/avenida/avenida.log, else ~/.local/state/avenida/avenida.log.
std::filesystem::path default_file();

}
