#include "core/game/LauncherConfigs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace launchers {

namespace {

// The whole of a regular file of at most `limit` bytes. A FIFO or device is never opened for
// reading in earnest (no waiting for a writer), and a file that grows past the limit while it
// is read is refused as well.
bool ReadSmallFile(const wxString& path, size_t limit, std::string& bytes) {
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uintmax_t>(info.st_size) <= limit;
    std::string content;
    if (ok) {
        content.reserve(static_cast<size_t>(info.st_size));
        char block[65536];
        for (;;) {
            const ssize_t got = ::read(fd, block, sizeof block);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            content.append(block, static_cast<size_t>(got));
            if (content.size() > limit) {
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    if (ok)
        bytes.swap(content);
    return ok;
}

// `code` as UTF-8; false for a surrogate or a value past the last code point.
bool AppendUtf8(std::string& out, uint32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return false;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return true;
}

// `digits` hexadecimal digits at `text`, which has at least that many characters.
bool ParseHex(const char* text, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

// A value read from a file as a path: false for bytes that are not UTF-8 or hold a NUL.
bool PathFromUtf8(const std::string& text, wxString& path) {
    if (text.find('\0') != std::string::npos)
        return false;
    path = wxString::FromUTF8(text.data(), text.size());
    return text.empty() || !path.empty();
}

// ---- Lutris: the block-style YAML that its game files are written in.
//
// Only what these files hold is understood: block mappings and sequences indented with spaces,
// plain and quoted scalars (folded over lines too), comments. Flow collections, block scalars
// and everything else are read past but not taken as text. Anything that would make the file
// unreadable to a YAML loader (a control character, bytes that are no UTF-8, an unterminated
// quote, a bad escape, a tab for indentation, a top level that is no mapping) makes the whole
// file unreadable here as well.

// Text is a scalar's value; Mapping a block mapping on the lines below; Other anything else that
// is there but no text (a sequence, a flow collection, a block scalar, an alias).
enum class YamlKind { Null, Text, Mapping, Other };

struct YamlValue {
    YamlKind kind = YamlKind::Null;
    std::string text;
};

class LutrisReader {
public:
    explicit LutrisReader(const std::string& bytes);
    // The three game values as UTF-8; false when the file is unreadable.
    bool Read(YamlValue& exe, YamlValue& prefix, YamlValue& workingDir);

private:
    bool IsSpace(size_t at) const { return at < s_.size() && (s_[at] == ' ' || s_[at] == '\t'); }
    bool IsEnd(size_t at) const { return at >= s_.size() || s_[at] == '\n'; }
    size_t EndOfLine(size_t at) const;
    size_t NextLine(size_t at) const { return std::min(EndOfLine(at) + 1, s_.size()); }
    size_t Indent(size_t lineStart) const;
    size_t SkipSpaces(size_t at) const;
    // A '#' that starts a comment: at the start of a line or after a blank.
    bool CommentAt(size_t at) const {
        return at < s_.size() && s_[at] == '#' &&
               (at == 0 || s_[at - 1] == ' ' || s_[at - 1] == '\t' || s_[at - 1] == '\n');
    }
    // Only spaces or tabs up to the end of the line, or then a comment.
    bool RestIsEmpty(size_t at) const {
        const size_t after = SkipSpaces(at);
        return IsEnd(after) || CommentAt(after);
    }
    // A `key:` at `at`: its name and where its value starts.
    bool ParseKey(size_t at, std::string& key, size_t& valueStart);
    // The value after a key (or a sequence dash) whose line is indented by `parentIndent`.
    // `next` is set to the start of the first line after the value.
    YamlValue ParseValue(size_t at, size_t parentIndent, size_t& next);
    YamlValue ParseScalar(size_t at, size_t parentIndent, size_t& next);
    // A quoted scalar starting at the quote at `at`; `end` is set just past the closing quote.
    bool ParseQuoted(size_t at, std::string& text, size_t& end) const;
    // A flow collection starting at the bracket at `at`; `end` is set past the closing one.
    bool SkipFlow(size_t at, size_t& end) const;
    // One line of a plain scalar from `at`: the text before any comment, trimmed.
    std::string PlainSegment(size_t at, bool& comment) const;

    std::string s_;
    bool failed_ = false;
};

LutrisReader::LutrisReader(const std::string& bytes) {
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    // Control characters other than tabs and line breaks, or bytes that are no UTF-8: no text.
    for (const char c : bytes) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
            c == '\x7F') {
            failed_ = true;
            return;
        }
    }
    if (!bytes.empty() && wxString::FromUTF8(bytes.data(), bytes.size()).empty()) {
        failed_ = true;
        return;
    }
    // Line breaks as one '\n', whatever the system that wrote the file.
    s_.reserve(bytes.size());
    for (size_t i = start; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            s_ += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            s_ += bytes[i];
        }
    }
}

size_t LutrisReader::EndOfLine(size_t at) const {
    const size_t end = s_.find('\n', at);
    return end == std::string::npos ? s_.size() : end;
}

size_t LutrisReader::Indent(size_t lineStart) const {
    size_t at = lineStart;
    while (at < s_.size() && s_[at] == ' ')
        ++at;
    return at - lineStart;
}

size_t LutrisReader::SkipSpaces(size_t at) const {
    while (IsSpace(at))
        ++at;
    return at;
}

bool LutrisReader::ParseKey(size_t at, std::string& key, size_t& valueStart) {
    const size_t eol = EndOfLine(at);
    size_t colon;
    if (s_[at] == '"' || s_[at] == '\'') {
        size_t end;
        if (!ParseQuoted(at, key, end) || end > eol)
            return false;
        colon = SkipSpaces(end);
        if (colon >= eol || s_[colon] != ':')
            return false;
    } else {
        if (std::strchr("[]{}#&*!|>%@`,", s_[at]))
            return false;
        for (colon = at; colon < eol; ++colon) {
            if (s_[colon] == ':' && (colon + 1 == eol || IsSpace(colon + 1)))
                break;
            if (colon > at && CommentAt(colon))
                return false;
        }
        if (colon == eol)
            return false;
        size_t last = colon;
        while (last > at && IsSpace(last - 1))
            --last;
        key.assign(s_, at, last - at);
    }
    valueStart = colon + 1;
    return true;
}

YamlValue LutrisReader::ParseValue(size_t at, size_t parentIndent, size_t& next) {
    const size_t eol = EndOfLine(at);
    next = NextLine(eol);
    if (!RestIsEmpty(at))
        return ParseScalar(SkipSpaces(at), parentIndent, next);
    // Nothing on the key's line: the value is null, or starts on a deeper line below.
    size_t line = next;
    while (line < s_.size() && RestIsEmpty(line))
        line = NextLine(line);
    if (line >= s_.size() || Indent(line) <= parentIndent)
        return YamlValue();
    const size_t content = line + Indent(line);
    if (s_[content] == '\t') {
        failed_ = true;
        return YamlValue{YamlKind::Other, {}};
    }
    // A nested sequence or mapping: its lines are read by the caller.
    if (s_[content] == '-' && (IsEnd(content + 1) || IsSpace(content + 1)))
        return YamlValue{YamlKind::Other, {}};
    std::string key;
    size_t valueStart;
    if (ParseKey(content, key, valueStart))
        return YamlValue{YamlKind::Mapping, {}};
    return ParseScalar(content, parentIndent, next);
}

std::string LutrisReader::PlainSegment(size_t at, bool& comment) const {
    const size_t eol = EndOfLine(at);
    size_t end = at;
    comment = false;
    for (; end < eol; ++end) {
        if (end > at && CommentAt(end)) {
            comment = true;
            break;
        }
    }
    while (end > at && IsSpace(end - 1))
        --end;
    return s_.substr(at, end - at);
}

YamlValue LutrisReader::ParseScalar(size_t at, size_t parentIndent, size_t& next) {
    const char first = s_[at];
    YamlValue value{YamlKind::Other, {}};
    if (first == '"' || first == '\'' || first == '[' || first == '{') {
        size_t end;
        const bool read =
            (first == '"' || first == '\'') ? ParseQuoted(at, value.text, end) : SkipFlow(at, end);
        // Only a comment may follow on the closing line (a YAML loader takes one even without a
        // space before it).
        if (!read || !(RestIsEmpty(end) || s_[end] == '#')) {
            failed_ = true;
            next = s_.size();
            return value;
        }
        next = NextLine(end);
        if (first == '"' || first == '\'')
            value.kind = YamlKind::Text;
        else
            value.text.clear();
        return value;
    }
    if (first == '|' || first == '>') {
        // A block scalar: every following line that is blank or deeper than the key.
        size_t line = NextLine(at);
        while (line < s_.size() &&
               (SkipSpaces(line) == EndOfLine(line) || Indent(line) > parentIndent))
            line = NextLine(line);
        next = line;
        return value;
    }
    if (std::strchr("&*!%@`", first)) {
        next = NextLine(at);
        return value;
    }

    // A plain scalar, folded: one line break between two lines is a space, each blank line
    // between them a line break.
    bool comment;
    value.text = PlainSegment(at, comment);
    size_t lastLine = EndOfLine(at);
    size_t line = NextLine(at);
    size_t blankLines = 0;
    while (!comment && line < s_.size()) {
        const size_t eol = EndOfLine(line);
        const size_t content = SkipSpaces(line);
        if (content == eol) {
            ++blankLines;
            line = NextLine(line);
            continue;
        }
        if (Indent(line) <= parentIndent || s_[content] == '#')
            break;
        value.text += blankLines ? std::string(blankLines, '\n') : std::string(" ");
        value.text += PlainSegment(content, comment);
        blankLines = 0;
        lastLine = eol;
        line = NextLine(line);
    }
    next = NextLine(lastLine);
    // A plain scalar cannot hold a ": " or end in ':'; a loader takes that for a mapping
    // where none is allowed.
    if (value.text.find(": ") != std::string::npos || value.text.back() == ':' ||
        value.text.find(":\t") != std::string::npos ||
        value.text.find(":\n") != std::string::npos) {
        failed_ = true;
        return value;
    }
    if (value.text == "~" || value.text == "null" || value.text == "Null" || value.text == "NULL")
        return YamlValue();
    value.kind = YamlKind::Text;
    return value;
}

bool LutrisReader::ParseQuoted(size_t at, std::string& text, size_t& end) const {
    const char quote = s_[at];
    text.clear();
    size_t kept = 0; // escaped characters at the end of `text` survive a line break's trimming
    size_t i = at + 1;
    while (i < s_.size()) {
        const char c = s_[i];
        if (c == quote) {
            if (quote == '\'' && i + 1 < s_.size() && s_[i + 1] == '\'') {
                text += '\'';
                i += 2;
                continue;
            }
            end = i + 1;
            return true;
        }
        if (c == '\n') {
            // Folding: trailing and leading blanks go, one break is a space, each further
            // (blank) line a line break.
            while (text.size() > kept && (text.back() == ' ' || text.back() == '\t'))
                text.pop_back();
            size_t breaks = 0;
            while (i < s_.size() && s_[i] == '\n') {
                ++i;
                i = SkipSpaces(i);
                ++breaks;
            }
            text += breaks > 1 ? std::string(breaks - 1, '\n') : std::string(" ");
            kept = text.size();
            continue;
        }
        if (c == '\\' && quote == '"') {
            if (i + 1 >= s_.size())
                return false;
            const char e = s_[i + 1];
            i += 2;
            if (e == '\n') {
                // An escaped line break joins the lines without a space.
                i = SkipSpaces(i);
                kept = text.size();
                continue;
            }
            int digits = 0;
            switch (e) {
            case '0':
                text += '\0';
                break;
            case 'a':
                text += '\a';
                break;
            case 'b':
                text += '\b';
                break;
            case 't':
            case '\t':
                text += '\t';
                break;
            case 'n':
                text += '\n';
                break;
            case 'v':
                text += '\v';
                break;
            case 'f':
                text += '\f';
                break;
            case 'r':
                text += '\r';
                break;
            case 'e':
                text += '\x1B';
                break;
            case ' ':
                text += ' ';
                break;
            case '"':
                text += '"';
                break;
            case '/':
                text += '/';
                break;
            case '\\':
                text += '\\';
                break;
            case 'N':
                AppendUtf8(text, 0x85);
                break;
            case '_':
                AppendUtf8(text, 0xA0);
                break;
            case 'L':
                AppendUtf8(text, 0x2028);
                break;
            case 'P':
                AppendUtf8(text, 0x2029);
                break;
            case 'x':
                digits = 2;
                break;
            case 'u':
                digits = 4;
                break;
            case 'U':
                digits = 8;
                break;
            default:
                return false;
            }
            if (digits) {
                uint32_t code;
                if (i + static_cast<size_t>(digits) > s_.size() ||
                    !ParseHex(s_.data() + i, digits, code) || !AppendUtf8(text, code))
                    return false;
                i += static_cast<size_t>(digits);
            }
            kept = text.size();
            continue;
        }
        text += c;
        ++i;
    }
    return false;
}

bool LutrisReader::SkipFlow(size_t at, size_t& end) const {
    std::string open;
    size_t i = at;
    while (i < s_.size()) {
        const char c = s_[i];
        if (c == '[' || c == '{') {
            open += c;
        } else if (c == ']' || c == '}') {
            if (open.empty() || open.back() != (c == ']' ? '[' : '{'))
                return false;
            open.pop_back();
            if (open.empty()) {
                end = i + 1;
                return true;
            }
        } else if ((c == '"' || c == '\'') && std::strchr("[{,: \t\n", s_[i - 1])) {
            std::string skipped;
            size_t after;
            if (!ParseQuoted(i, skipped, after))
                return false;
            i = after;
            continue;
        } else if (c == '#' && std::strchr(" \t\n", s_[i - 1])) {
            i = EndOfLine(i);
            continue;
        }
        ++i;
    }
    return false;
}

bool LutrisReader::Read(YamlValue& exe, YamlValue& prefix, YamlValue& workingDir) {
    size_t rootIndent = std::string::npos; // where the top-level keys start
    bool sawTopKey = false;
    bool inGame = false;                    // in the lines of the top-level `game:` mapping
    size_t childIndent = std::string::npos; // where its own keys start
    size_t line = 0;
    while (line < s_.size() && !failed_) {
        const size_t indent = Indent(line);
        const size_t content = line + indent;
        if (RestIsEmpty(line)) {
            line = NextLine(line);
            continue;
        }
        if (s_[content] == '\t')
            return false; // tabs are no indentation
        if (indent == 0 && (s_.compare(line, 3, "---") == 0 || s_.compare(line, 3, "...") == 0) &&
            (IsEnd(line + 3) || IsSpace(line + 3))) {
            if (!RestIsEmpty(line + 3))
                return false;
            line = NextLine(line);
            continue;
        }
        if (rootIndent == std::string::npos)
            rootIndent = indent;
        if (indent < rootIndent)
            return false;

        // Sequence entries belong to a value above; they are read past with what they hold.
        size_t at = content;
        bool entry = false;
        size_t entryIndent = indent;
        while (s_[at] == '-' && (IsEnd(at + 1) || IsSpace(at + 1))) {
            entry = true;
            entryIndent = at - line;
            at = SkipSpaces(at + 1);
        }
        if (entry && !sawTopKey)
            return false; // the top level is a list
        if (RestIsEmpty(at)) {
            line = NextLine(line);
            continue;
        }

        std::string key;
        size_t valueStart;
        size_t next;
        if (!ParseKey(at, key, valueStart)) {
            if (indent == rootIndent && !entry)
                return false; // the top level is no mapping
            ParseScalar(at, entryIndent, next);
            line = next;
            continue;
        }
        const YamlValue value = ParseValue(valueStart, at - line, next);
        line = next;
        if (entry)
            continue; // keys inside a list entry are never directly under `game:`
        if (indent == rootIndent) {
            sawTopKey = true;
            inGame = key == "game" && value.kind == YamlKind::Mapping;
            childIndent = std::string::npos;
            // A repeated `game:` replaces the one before, as it does for a YAML loader.
            if (key == "game")
                exe = prefix = workingDir = YamlValue();
        } else if (inGame) {
            if (childIndent == std::string::npos)
                childIndent = indent;
            if (indent != childIndent)
                continue;
            if (key == "exe")
                exe = value;
            else if (key == "prefix")
                prefix = value;
            else if (key == "working_dir")
                workingDir = value;
        }
    }
    return !failed_ && sawTopKey;
}

// ---- Heroic: a small, strict JSON reader that keeps only what it is asked for.

class JsonReader {
public:
    explicit JsonReader(const std::string& text)
        : p_(text.data()), end_(text.data() + text.size()) {
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
    }
    std::vector<HeroicPrefix> ReadPrefixes();

private:
    struct Game {
        bool hasPrefix = false;
        std::string prefix;
        std::string type;
    };

    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool At(char c) const { return p_ < end_ && *p_ == c; }
    bool ReadString(std::string& out);
    bool ReadNumber();
    bool ReadWord(const char* word);
    bool SkipValue(int depth);
    bool ReadArray(int depth);
    bool ReadGame(int depth, Game& game);
    // An object at nesting `depth`; `member(key, depth + 1)` reads each member's value.
    template <typename Member> bool ReadObject(int depth, Member member);

    const char* p_;
    const char* end_;
};

bool JsonReader::ReadString(std::string& out) {
    out.clear();
    if (!At('"'))
        return false;
    ++p_;
    while (p_ < end_) {
        const unsigned char c = static_cast<unsigned char>(*p_++);
        if (c == '"')
            return true;
        if (c < 0x20)
            return false;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (p_ >= end_)
            return false;
        switch (*p_++) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            uint32_t code;
            if (end_ - p_ < 4 || !ParseHex(p_, 4, code))
                return false;
            p_ += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // A character past the first 65536 comes as a pair of escapes.
                uint32_t low;
                if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u' || !ParseHex(p_ + 2, 4, low) ||
                    low < 0xDC00 || low > 0xDFFF)
                    return false;
                p_ += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (!AppendUtf8(out, code))
                return false;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool JsonReader::ReadNumber() {
    auto digits = [this] {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
            ++p_;
        return p_ > start;
    };
    if (At('-'))
        ++p_;
    if (At('0'))
        ++p_;
    else if (!digits())
        return false;
    if (At('.')) {
        ++p_;
        if (!digits())
            return false;
    }
    if (At('e') || At('E')) {
        ++p_;
        if (At('+') || At('-'))
            ++p_;
        if (!digits())
            return false;
    }
    return true;
}

bool JsonReader::ReadWord(const char* word) {
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
        return false;
    p_ += length;
    return true;
}

template <typename Member> bool JsonReader::ReadObject(int depth, Member member) {
    if (depth > JsonDepthLimit || !At('{'))
        return false;
    ++p_;
    SkipSpace();
    if (At('}')) {
        ++p_;
        return true;
    }
    std::string key;
    for (;;) {
        SkipSpace();
        if (!ReadString(key))
            return false;
        SkipSpace();
        if (!At(':'))
            return false;
        ++p_;
        SkipSpace();
        if (!member(key, depth + 1))
            return false;
        SkipSpace();
        if (At('}')) {
            ++p_;
            return true;
        }
        if (!At(','))
            return false;
        ++p_;
    }
}

bool JsonReader::ReadArray(int depth) {
    if (depth > JsonDepthLimit || !At('['))
        return false;
    ++p_;
    SkipSpace();
    if (At(']')) {
        ++p_;
        return true;
    }
    for (;;) {
        if (!SkipValue(depth + 1))
            return false;
        SkipSpace();
        if (At(']')) {
            ++p_;
            return true;
        }
        if (!At(','))
            return false;
        ++p_;
    }
}

bool JsonReader::SkipValue(int depth) {
    SkipSpace();
    if (p_ >= end_)
        return false;
    std::string ignored;
    switch (*p_) {
    case '{':
        return ReadObject(depth,
                          [this](const std::string&, int inner) { return SkipValue(inner); });
    case '[':
        return ReadArray(depth);
    case '"':
        return ReadString(ignored);
    case 't':
        return ReadWord("true");
    case 'f':
        return ReadWord("false");
    case 'n':
        return ReadWord("null");
    default:
        return ReadNumber();
    }
}

bool JsonReader::ReadGame(int depth, Game& game) {
    return ReadObject(depth, [this, &game](const std::string& key, int inner) {
        if (key == "winePrefix") {
            game.hasPrefix = At('"');
            return game.hasPrefix ? ReadString(game.prefix) : SkipValue(inner);
        }
        if (key != "wineVersion")
            return SkipValue(inner);
        game.type.clear();
        if (!At('{'))
            return SkipValue(inner);
        return ReadObject(inner, [this, &game](const std::string& versionKey, int deeper) {
            if (versionKey != "type")
                return SkipValue(deeper);
            game.type.clear();
            return At('"') ? ReadString(game.type) : SkipValue(deeper);
        });
    });
}

std::vector<HeroicPrefix> JsonReader::ReadPrefixes() {
    // Entries by their key; a key given twice keeps its place and takes the later value.
    std::vector<std::pair<std::string, Game>> games;
    SkipSpace();
    const bool read = ReadObject(1, [this, &games](const std::string& key, int depth) {
        if (!At('{'))
            return SkipValue(depth);
        Game game;
        if (!ReadGame(depth, game))
            return false;
        const auto same = std::find_if(games.begin(), games.end(),
                                       [&key](const auto& entry) { return entry.first == key; });
        if (same != games.end())
            same->second = game;
        else
            games.emplace_back(key, game);
        return true;
    });
    SkipSpace();
    if (!read || p_ != end_)
        return {};

    std::vector<HeroicPrefix> prefixes;
    for (const auto& entry : games) {
        const Game& game = entry.second;
        HeroicPrefix found;
        if (!game.hasPrefix || game.prefix.empty() || !PathFromUtf8(game.prefix, found.prefix))
            continue;
        found.proton = game.type == "proton";
        if (found.proton) {
            while (found.prefix.length() > 1 && found.prefix.EndsWith("/"))
                found.prefix.RemoveLast();
            found.prefix += found.prefix == "/" ? "pfx" : "/pfx";
        }
        prefixes.push_back(found);
    }
    return prefixes;
}

} // namespace

bool ReadLutrisGame(const wxString& ymlPath, LauncherGame& out) {
    std::string bytes;
    if (!ReadSmallFile(ymlPath, LutrisFileLimit, bytes))
        return false;
    YamlValue exe, prefix, workingDir;
    if (!LutrisReader(bytes).Read(exe, prefix, workingDir))
        return false;
    LauncherGame game;
    if (exe.kind != YamlKind::Text || exe.text.empty() || !PathFromUtf8(exe.text, game.exe))
        return false;
    if ((prefix.kind == YamlKind::Text && !PathFromUtf8(prefix.text, game.prefix)) ||
        (workingDir.kind == YamlKind::Text && !PathFromUtf8(workingDir.text, game.workingDir)))
        return false;
    out = game;
    return true;
}

std::vector<HeroicPrefix> ReadHeroicPrefixes(const wxString& jsonPath) {
    std::string bytes;
    if (!ReadSmallFile(jsonPath, HeroicFileLimit, bytes))
        return {};
    return JsonReader(bytes).ReadPrefixes();
}

std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder) {
    std::vector<wxString> prefixes;
    const std::string folder(bottlesFolder.fn_str());
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return prefixes;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info;
        if (!name.empty() && name[0] != '.' && ::stat((folder + "/" + name).c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const wxString base = bottlesFolder.EndsWith("/") ? bottlesFolder : bottlesFolder + "/";
    for (const std::string& name : names)
        prefixes.push_back(base + wxString(name.c_str(), *wxConvFileName));
    return prefixes;
}

} // namespace launchers
