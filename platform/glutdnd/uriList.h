#pragma once
// Decodes text/uri-list, the data of a file drop, into local paths. Pure: no I/O.
// Kept: file URIs of this machine (file:///p, file://localhost/p, file://<thisHost>/p, file:/p),
// percent-decoded, in list order. Skipped: comments, blank lines, other schemes, other hosts,
// malformed escapes and paths holding a NUL (%00). No query or fragment is split off: file
// managers escape '?' and '#', so a literal one is part of the name.

#include <string>
#include <string_view>
#include <vector>

// Lines end in CRLF or LF; a NUL byte ends the data. Host names compare case-insensitively.
std::vector<std::string> decodeUriList(std::string_view data, std::string_view thisHost);
