// File drops end to end, each test on its own Xvfb: a scripted XDND source (or a real GTK 3
// one) drags onto a real freeglut window with the drop callback, either bare or inside a kit
// application, and both sides report on stdout what they saw.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "xharness.h"

namespace {

using Strings = std::vector<std::string>;
using xh::Ms;

struct ReceiverKind {
    const char* name;
    const char* program;
    bool yUp;  // the bare callback counts y up from the bottom; the kit's record from the top
};
// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const ReceiverKind& kind, std::ostream* out) { *out << kind.name; }

const ReceiverKind kGlutReceiver{"glut", DND_GLUT_RECEIVER, true};
const ReceiverKind kKitReceiver{"kit", DND_KIT_RECEIVER, false};

// One reported drop, with y already measured from the top edge whichever receiver sent it.
struct Drop {
    Strings paths;
    int x = 0, y = 0;
};

// Matches whole lines only, and says nothing about their order or how often they occur.
bool contains(const Strings& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

// Builds the URI byte by byte, so UTF-8 names need no decoding: byte 0xC3 becomes "%C3" and a
// space "%20". The slash is left as it is, because it separates path components.
std::string fileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned matters twice: isalnum is undefined for negative values, and c >> 4 must give an
    // index from 0 to 15.
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// A folder of its own per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "dnd-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so on success pattern holds the real name. An
        // empty path marks failure, which the test must check before using it.
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class DropTest : public ::testing::Test {
protected:
    // Brings up the server, then the test's own X client, then the receiver on the same display.
    // The receiver's first line must be "window ID"; reading it also ensures that the window
    // exists before its geometry is asked for. Returns void because the ASSERT macros need it.
    void startReceiver(const ReceiverKind& kind, Strings args = {}) {
        kind_ = kind;
        server_.emplace();
        x_.emplace(server_->display());
        xh::ProcessOptions o;
        o.argv = {kind.program};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = server_->display();
        receiver_.emplace(o);
        auto line = receiver_->readLine();
        ASSERT_TRUE(line && line->rfind("window ", 0) == 0) << receiver_->describe();
        window_ = std::stoul(line->substr(7));
        // Read once and reused to place drags and to flip y, so the window must not move or change
        // size during a test.
        geometry_ = x_->geometry(window_);
        ASSERT_GT(geometry_.height, 0);
    }

    // Runs the scripted source at a point given in window pixels from the top-left corner.
    Strings drag(int x, int y, Strings args) {
        // Blocks until the source exits, so the returned lines are its complete report. A source
        // that times out exits with 3 and fails here.
        xh::Process source(sourceOptions(x, y, std::move(args)));
        auto status = source.waitExit();
        EXPECT_TRUE(status && status->success()) << source.describe(10);
        return source.lines();
    }

    xh::ProcessOptions sourceOptions(int x, int y, Strings args) {
        xh::ProcessOptions o;
        // The source takes root coordinates: with the window at x = 100, a point at 30 is passed
        // as 130.
        o.argv = {DND_SOURCE, std::to_string(geometry_.x + x), std::to_string(geometry_.y + y)};
        o.argv.insert(o.argv.end(), args.begin(), args.end());
        o.display = server_->display();
        return o;
    }

    // The next drop the receiver reported, its y turned to top-left like the source's point.
    std::optional<Drop> nextDrop(Ms timeout = xh::kWait) {
        // Reads one record of the receiver's protocol: "drop N", then N lines "path P", then "at X
        // Y". The timeout applies to the first line only, as the rest of a record should follow at
        // once. Nothing is returned if a line is missing or malformed.
        auto head = receiver_->readLine(timeout);
        if (!head) return std::nullopt;
        Drop d;
        int count = -1;
        if (std::sscanf(head->c_str(), "drop %d", &count) != 1) {
            ADD_FAILURE() << "unexpected line: " << *head;
            return std::nullopt;
        }
        for (int i = 0; i < count; ++i) {
            auto line = receiver_->readLine();
            if (!line || line->rfind("path ", 0) != 0) return std::nullopt;
            // Everything after the five characters of "path " is kept, so names with spaces
            // survive.
            d.paths.push_back(line->substr(5));
        }
        auto at = receiver_->readLine();
        float x = 0, y = 0;
        if (!at || std::sscanf(at->c_str(), "at %f %f", &x, &y) != 2) return std::nullopt;
        d.x = static_cast<int>(x);
        // In a window 300 high, a point 40 below the top is reported as 260 by the bare callback,
        // and 300 - 260 gives 40 again.
        d.y = kind_.yUp ? geometry_.height - static_cast<int>(y) : static_cast<int>(y);
        return d;
    }

    void expectDrop(const Strings& paths, int x, int y) {
        // Consumes the record, so successive calls check successive drops.
        auto d = nextDrop();
        ASSERT_TRUE(d) << receiver_->describe(10);
        EXPECT_EQ(d->paths, paths);
        EXPECT_EQ(d->x, x);
        EXPECT_EQ(d->y, y);
    }

    // A good drop goes through: whatever came before left no record behind and no state.
    void expectWorkingAfterwards() {
        ASSERT_TRUE(receiver_->running()) << receiver_->describe();
        Strings src = drag(50, 60, {"file:///after/marker"});
        EXPECT_TRUE(contains(src, "finished accepted=1 action=XdndActionCopy"));
        // A late record of an earlier drop would be read here first and fail the comparison, since
        // no other test path equals the marker.
        expectDrop({"/after/marker"}, 50, 60);
    }

    void expectNoMoreDrops() {
        // Any further line within 300 ms fails, not only a drop. This costs the full wait when all
        // is well, so it belongs at the end of a test.
        auto extra = receiver_->readLine(Ms{300});
        EXPECT_FALSE(extra) << "unexpected: " << *extra;
    }

    ReceiverKind kind_{};
    // Declaration order matters: members are destroyed in reverse, so the receiver and the X
    // client go before the server they are connected to.
    std::optional<xh::XServer> server_;
    std::optional<xh::XClient> x_;
    std::optional<xh::Process> receiver_;
    Window window_ = None;
    xh::Geometry geometry_;
};

class Drops : public DropTest, public ::testing::WithParamInterface<ReceiverKind> {
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the bodies can rely on a
    // running receiver.
    void SetUp() override { startReceiver(GetParam()); }
};

// The source proposes XdndActionMove, so seeing Copy shows that the receiver chose its own action
// and did not echo the proposal.
const Strings kAccepted = {"status accepted=1 action=XdndActionCopy",
                           "finished accepted=1 action=XdndActionCopy"};
const Strings kRefused = {"status accepted=0 action=None", "finished accepted=0 action=None"};

TEST_P(Drops, SeveralFilesArriveOnceInOrderThenAnEmptyList) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string named = dir.path() + "/\xC3\xA9t\xC3\xA9 photo.txt";  // "été photo.txt"
    // This file is not created: a path must arrive as listed, whether or not it exists.
    const std::string missing = dir.path() + "/missing.txt";
    const std::string folder = dir.path() + "/folder";
    std::FILE* file = std::fopen(named.c_str(), "w");
    ASSERT_TRUE(file);
    std::fclose(file);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    // The names are in descending byte order (0xC3, 'm', 'f'), so a receiver that sorted them
    // would be caught.
    Strings src = drag(30, 40, {fileUri(named), fileUri(missing), fileUri(folder)});
    for (const std::string& line : kAccepted) EXPECT_TRUE(contains(src, line)) << line;
    expectDrop({named, missing, folder}, 30, 40);

    // The last pixel: the bare callback's y is 1 there, the kit's record says height - 1.
    const int right = geometry_.width - 1, bottom = geometry_.height - 1;
    // Without URIs the source serves zero bytes; that still counts as an accepted drop, with count
    // 0.
    src = drag(right, bottom, {});
    for (const std::string& line : kAccepted) EXPECT_TRUE(contains(src, line)) << line;
    expectDrop({}, right, bottom);
    expectNoMoreDrops();
}

// Whether text/uri-list is offered decides, wherever the offer is made.
TEST_P(Drops, AcceptsOnlyAnOfferOfAUriList) {
    struct Offer {
        const char* name;
        Strings args;
        bool accepted;
    };
    // XdndEnter has room for three types. With --type-list those slots stay zero, so the receiver
    // has to read the XdndTypeList property to find the fourth.
    const Offer offers[] = {
        {"uri-list among three", {"--type", "text/plain", "--type", "UTF8_STRING", "--type",
                                  "text/uri-list"}, true},
        {"uri-list fourth, type list only", {"--type-list", "--type", "text/plain", "--type",
                                             "UTF8_STRING", "--type", "STRING", "--type",
                                             "text/uri-list"}, true},
        {"text/plain only", {"--type", "text/plain"}, false},
        {"type list without uri-list", {"--type-list", "--type", "text/plain", "--type",
                                        "UTF8_STRING", "--type", "STRING", "--type",
                                        "text/x-moz-url"}, false},
    };
    for (const Offer& offer : offers) {
        SCOPED_TRACE(offer.name);
        Strings args = offer.args;
        args.push_back("file:///offered");
        Strings src = drag(10, 20, args);
        for (const std::string& line : offer.accepted ? kAccepted : kRefused) {
            EXPECT_TRUE(contains(src, line)) << line;
        }
        // On a refusal the data must not even be asked for, although the source sends XdndDrop
        // regardless.
        EXPECT_EQ(contains(src, "request text/uri-list"), offer.accepted);
        if (offer.accepted) {
            expectDrop({"/offered"}, 10, 20);
        } else {
            expectWorkingAfterwards();
        }
    }
}

TEST_P(Drops, SourceVanishingMidDropLeavesTheReceiverWorking) {
    // The two cases differ in timing: the source leaves right after the drop message, or only once
    // it has received the receiver's request.
    for (const char* how : {"--vanish-after-drop", "--vanish-on-request"}) {
        SCOPED_TRACE(how);
        Strings src = drag(10, 20, {how, "file:///lost"});
        EXPECT_TRUE(contains(src, "vanished"));
        // The next drop comes while the vanished one may still be pending: it must win.
        expectWorkingAfterwards();
    }
    expectNoMoreDrops();
}

TEST_P(Drops, NewDragReleasesAStalledTransfer) {
    // Started directly and not through drag(), which would wait for its exit; this source has to
    // stay alive while a second one drags.
    xh::Process stalled(sourceOptions(10, 20, {"--stall", "file:///stalled"}));
    // Waiting for the request makes sure that a transfer is really pending when the next drag
    // begins.
    ASSERT_TRUE(xh::waitUntil([&] { return contains(stalled.lines(), "request text/uri-list"); }))
        << stalled.describe();
    expectWorkingAfterwards();
    // The stalled source exits with 0 only on XdndFinished, so success proves that the receiver
    // released it.
    auto status = stalled.waitExit();
    ASSERT_TRUE(status && status->success()) << stalled.describe();
    EXPECT_TRUE(contains(stalled.lines(), "finished accepted=0 action=None"));
    expectNoMoreDrops();
}

TEST_P(Drops, StalledTransferTimesOut) {
    // No second drag helps here: the receiver must give up by itself before the source's own
    // 10-second wait ends, or drag() reports a failure.
    Strings src = drag(10, 20, {"--stall", "file:///stalled"});
    EXPECT_TRUE(contains(src, "finished accepted=0 action=None"));
    expectWorkingAfterwards();
    expectNoMoreDrops();
}

// The generator turns the kind's name into the test's suffix, so a failing case ends in "/glut" or
// "/kit".
INSTANTIATE_TEST_SUITE_P(Receivers, Drops, ::testing::Values(kGlutReceiver, kKitReceiver),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropTest, UninstalledCallbackRefuses) {
    // Uses the plain fixture, which starts nothing by itself, so that the receiver can be given
    // its own argument.
    startReceiver(kGlutReceiver, {"--uninstalled"});
    Strings src = drag(10, 20, {"file:///refused"});
    for (const std::string& line : kRefused) EXPECT_TRUE(contains(src, line)) << line;
    expectNoMoreDrops();
    EXPECT_TRUE(receiver_->running());
}

// A real toolkit as the source: GTK 3 finds the window, negotiates and serves the list itself.
TEST_F(DropTest, GtkDragReachesTheKitApplication) {
    startReceiver(kKitReceiver);
    xh::ProcessOptions o;
    o.argv = {"/usr/bin/python3", DND_GTK_SOURCE, "700", "300", "file:///tmp/gtk%20dragged.txt",
              "file:///tmp/second"};
    o.display = server_->display();
    // X11 whatever the session offers, and no accessibility bus to wait for.
    o.env = {{"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}};
    xh::Process gtk(o);
    auto ready = gtk.readLine();
    if (!ready || ready->rfind("ready ", 0) != 0) {
        // A machine without a working GTK 3 skips the test and does not fail it.
        GTEST_SKIP() << "GTK 3 did not start: " << gtk.describe();
    }
    xh::Geometry from;
    // After "ready " come the source window's x, y, width and height in root coordinates.
    std::istringstream(ready->substr(6)) >> from.x >> from.y >> from.width >> from.height;
    const int toX = geometry_.x + 80, toY = geometry_.y + 90;

    x_->movePointerOnRoot(from.x + from.width / 2, from.y + from.height / 2);
    xh::pause(Ms{100});
    x_->buttonDown(1);
    // In steps, as a hand moves: GTK starts the drag past its threshold, then follows motion.
    const int steps = 30;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the integer steps even and the end exact: from 100 to
        // 400, step 15 gives 250 and step 30 gives 400.
        int px = from.x + from.width / 2 + (toX - from.x - from.width / 2) * i / steps;
        int py = from.y + from.height / 2 + (toY - from.y - from.height / 2) * i / steps;
        x_->movePointerOnRoot(px, py);
        xh::pause(Ms{20});
    }
    xh::pause(Ms{200});
    x_->buttonUp(1);

    expectDrop({"/tmp/gtk dragged.txt", "/tmp/second"}, 80, 90);
    // The source may report the end of its drag after the receiver has printed the drop, hence the
    // wait.
    EXPECT_TRUE(xh::waitUntil([&] { return contains(gtk.lines(), "drag-end"); }))
        << gtk.describe();
    EXPECT_FALSE(contains(gtk.lines(), "drag-failed"));
}

}  // namespace
