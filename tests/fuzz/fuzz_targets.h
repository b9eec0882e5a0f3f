// One entry per parser of outside bytes: configuration, drop files, catalogue files, colour
// mark-up, ANSI and the caller's keys. Each takes any bytes, does bounded work on fakes, and
// gives "" or the invariant it saw broken; crashes and hangs are for the caller to catch.
// The seed test and the libFuzzer drivers in fuzz/ both call these.
#pragma once

#include <string>
#include <string_view>

namespace qcc::fuzz {

// The drop-file kinds, by the BBS type word each reader answers to.
inline constexpr const char* kDropKinds[] = {"PCB14",   "PCB121", "DOORSYS",
                                             "WILDCAT", "RBBS",   "DOOR32"};

// The bytes as a configuration file, started in LOCAL mode; fields 5-12 read as the desk does.
std::string fuzzConfiguration(std::string_view bytes);
// The bytes as the drop file of one kind: read, line opened on a fake, written back.
std::string fuzzDropFile(std::string_view bbsType, std::string_view bytes);
// The bytes through every drop-file kind in turn.
std::string fuzzDropFiles(std::string_view bytes);
// The bytes as QCCHEAD.DAT and as the lists of categories 1, 2 and 3.
std::string fuzzCatalogue(std::string_view bytes);
// The bytes as a text with mark-up, sent to a remote caller and the local screen.
std::string fuzzMarkup(std::string_view bytes);
// The bytes written into both windows of the local screen, in pieces.
std::string fuzzAnsi(std::string_view bytes);
// The bytes through the telnet filter in pieces, then typed by a caller at a run of prompts.
std::string fuzzCallerKeys(std::string_view bytes);

}  // namespace qcc::fuzz
