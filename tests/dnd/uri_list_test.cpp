// The text/uri-list decoder: which entries become paths, and how they are decoded.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "uriList.h"

namespace {

using namespace std::string_literals;
using Paths = std::vector<std::string>;
constexpr const char* kHost = "studio";

// One row of the table. The name also becomes the end of the generated test's name, so it must be
// unique and hold only letters, digits and underscores.
struct Case {
    const char* name;
    // A std::string so that a row can carry a NUL byte: those rows use the s suffix, which keeps
    // the full length. A plain literal would stop at the NUL and leave the bytes after it
    // untested.
    std::string list;
    Paths paths;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown as
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Lists shaped as sources send them, and the paths that must come out.
const Case kCases[] = {
    {"plain", "file:///tmp/a.txt\r\n", {"/tmp/a.txt"}},
    {"space", "file:///tmp/my%20file.png\r\n", {"/tmp/my file.png"}},
    {"utf8", "file:///home/%C3%A9t%C3%A9/caf%C3%A9\r\n", {"/home/\xC3\xA9t\xC3\xA9/caf\xC3\xA9"}},
    {"percent_sign", "file:///tmp/100%25.txt\r\n", {"/tmp/100%.txt"}},
    {"lower_case_hex", "file:///tmp/%c3%a9\r\n", {"/tmp/\xC3\xA9"}},
    {"raw_utf8_kept", "file:///tmp/\xC3\xA9\r\n", {"/tmp/\xC3\xA9"}},
    {"order_kept", "file:///b\r\nfile:///a\r\nfile:///c\r\n", {"/b", "/a", "/c"}},
    {"bare_lf", "file:///a\nfile:///b\n", {"/a", "/b"}},
    {"last_line_unterminated", "file:///a\r\nfile:///b", {"/a", "/b"}},
    {"comments", "# from the file manager\r\nfile:///a\r\n#file:///b\r\n", {"/a"}},
    {"blank_lines", "\r\n\r\nfile:///a\r\n\r\n", {"/a"}},
    {"empty", "", {}},
    {"only_comment", "# nothing\r\n", {}},
    {"localhost", "file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
    {"localhost_root", "file://localhost/\r\n", {"/"}},
    {"this_host", "file://studio/srv/x\r\n", {"/srv/x"}},
    {"this_host_any_case", "FILE://Studio/srv/x\r\n", {"/srv/x"}},
    {"single_slash", "file:/usr/share\r\n", {"/usr/share"}},
    {"other_host", "file://elsewhere/srv/x\r\nfile:///a\r\n", {"/a"}},
    {"other_schemes", "http://example.org/a\r\nsmb://srv/share/b\r\ntrash:///c\r\n", {}},
    {"mixed", "https://e.org/x\r\nfile:///a\r\nmailto:a@b\r\n", {"/a"}},
    {"no_path_after_host", "file://localhost\r\n", {}},
    {"relative", "file:tmp/a\r\n", {}},
    {"not_a_uri", "/tmp/plain-path\r\n", {}},
    {"nul_escape", "file:///tmp/a%00b\r\nfile:///c\r\n", {"/c"}},
    {"nul_byte_ends_data", "file:///a\r\n\0file:///b\r\n"s, {"/a"}},
    {"nul_mid_line", "file:///ab\0c\r\n"s, {"/ab"}},
    {"stray_percent", "file:///tmp/50%\r\nfile:///ok\r\n", {"/ok"}},
    {"short_escape", "file:///tmp/%4\r\n", {}},
    {"non_hex_escape", "file:///tmp/%zz.txt\r\n", {}},
    {"half_hex_escape", "file:///tmp/%4g.txt\r\n", {}},
};

class DecodeUriList : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeUriList, GivesTheLocalPathsInOrder) {
    const Case& c = GetParam();
    EXPECT_EQ(decodeUriList(c.list, kHost), c.paths);
}

INSTANTIATE_TEST_SUITE_P(Lists, DecodeUriList, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no host name known, only the empty host and localhost are this machine.
TEST(DecodeUriListHost, UnknownHostNameMatchesNoNamedHost) {
    // The table accepts this first entry under kHost, so here its absence comes from the second
    // argument alone.
    EXPECT_EQ(decodeUriList("file://studio/x\r\nfile://localhost/y\r\n", ""), Paths{"/y"});
}

}  // namespace
