// Decoding of text/uri-list into local paths: what is kept and what is skipped is in uriList.h.
// Only the list is parsed here; nothing touches the file system.
#include "uriList.h"

#include <optional>

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing for a stray '%' or a NUL: a path cut short or silently altered would name another file.
std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        char byte = static_cast<char>(hi * 16 + lo);
        if (byte == '\0') return std::nullopt;
        out += byte;
        i += 2;
    }
    return out;
}

// The encoded path of a file URI of this machine, or nothing.
std::optional<std::string_view> localFilePath(std::string_view uri, std::string_view thisHost) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size() || !equalsIgnoreCase(uri.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(scheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        bool local = host.empty() || equalsIgnoreCase(host, "localhost") ||
                     (!thisHost.empty() && equalsIgnoreCase(host, thisHost));
        if (!local) return std::nullopt;
        return rest.substr(slash);
    }
    if (rest.substr(0, 1) == "/") return rest;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> decodeUriList(std::string_view data, std::string_view thisHost) {
    data = data.substr(0, data.find('\0'));
    std::vector<std::string> paths;
    while (!data.empty()) {
        std::size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto encoded = localFilePath(line, thisHost)) {
            if (auto path = percentDecode(*encoded)) paths.push_back(std::move(*path));
        }
    }
    return paths;
}
