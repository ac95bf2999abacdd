#include "core/game/launchers/KeyValues.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileOps.h"

#include <wx/intl.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cerrno>

namespace steam {
namespace {

// Steam's own files are a few KiB; anything near this is not one of them.
constexpr size_t MaxFileSize = 4 * 1024 * 1024;
// Steam nests three or four levels; the bound keeps junk from exhausting the stack.
constexpr int MaxDepth = 64;

enum class Token { Text, Open, Close, Condition, End, Bad };

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whitespace aside, no byte below 0x20 belongs in a text file; a NUL is typical of Steam's
// binary files (appinfo.vdf, shortcuts.vdf), which share the extension.
bool HasControlBytes(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c))
            return true;
    return false;
}

bool IsUtf8(const std::string& text) {
    return wxConvUTF8.ToWChar(nullptr, 0, text.data(), text.size()) != wxCONV_FAILED;
}

// Splits the text into tokens. Every delimiter is ASCII, so a token never splits a multi-byte
// character.
class Tokens {
public:
    explicit Tokens(const std::string& text, size_t start) : text_(text), at_(start) {}

    Token Next(std::string& word) {
        word.clear();
        SkipSpaceAndComments();
        if (at_ >= text_.size())
            return Token::End;
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            return c == '{' ? Token::Open : Token::Close;
        }
        if (c == '"')
            return Quoted(word);
        if (c == '[') {
            // A platform condition such as [$WIN32]; it ends on its own line.
            const size_t end = text_.find_first_of("]\n", at_);
            if (end == std::string::npos || text_[end] != ']')
                return Token::Bad;
            at_ = end + 1;
            return Token::Condition;
        }
        while (at_ < text_.size() && !IsSpace(text_[at_]) && text_[at_] != '{' &&
               text_[at_] != '}' && text_[at_] != '"')
            word += text_[at_++];
        return Token::Text;
    }

    Token Peek() {
        const size_t at = at_;
        std::string word;
        const Token token = Next(word);
        at_ = at;
        return token;
    }

    // The line (from 1) the last token read ends on.
    int Line() const {
        return 1 + static_cast<int>(std::count(text_.begin(),
                                               text_.begin() + std::min(at_, text_.size()), '\n'));
    }

private:
    void SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (IsSpace(text_[at_])) {
                ++at_;
            } else if (text_.compare(at_, 2, "//") == 0) {
                const size_t end = text_.find('\n', at_);
                at_ = end == std::string::npos ? text_.size() : end + 1;
            } else {
                break;
            }
        }
    }

    Token Quoted(std::string& word) {
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return Token::Text;
            if (c != '\\' || at_ >= text_.size()) {
                word += c;
                continue;
            }
            const char escaped = text_[at_++];
            switch (escaped) {
            case '"':
            case '\\':
                word += escaped;
                break;
            case 'n':
                word += '\n';
                break;
            case 't':
                word += '\t';
                break;
            default:
                // Not an escape Steam writes: the backslash stays, as in a hand-written path.
                word += '\\';
                word += escaped;
                break;
            }
        }
        return Token::Bad;
    }

    const std::string& text_;
    size_t at_;
};

// The entries up to the closing brace of the current block, or up to the end of the text at the
// top. Empty on success; otherwise what is wrong where the reading stopped.
wxString ParseEntries(Tokens& tokens, std::vector<KeyValue>& entries, int depth) {
    std::string word;
    for (;;) {
        Token token = tokens.Next(word);
        if (token == Token::End) {
            if (depth > 0)
                return _("A block is not closed.");
            return entries.empty() ? _("It holds no entry.") : wxString();
        }
        if (token == Token::Close)
            return depth > 0 ? wxString() : _("A closing brace has no block to close.");
        if (token == Token::Bad)
            return _("A quoted text or a condition is not closed.");
        if (token != Token::Text)
            return _("A key is missing.");
        KeyValue entry;
        entry.key = wxString::FromUTF8(word.data(), word.size());
        token = tokens.Next(word);
        if (token == Token::Condition)
            token = tokens.Next(word);
        if (token == Token::Text) {
            entry.value = wxString::FromUTF8(word.data(), word.size());
            if (tokens.Peek() == Token::Condition)
                tokens.Next(word);
        } else if (token == Token::Open) {
            if (depth + 1 > MaxDepth)
                return wxString::Format(_("Blocks nest deeper than %d levels."), MaxDepth);
            entry.isBlock = true;
            if (const wxString wrong = ParseEntries(tokens, entry.children, depth + 1);
                !wrong.empty())
                return wrong;
        } else if (token == Token::Bad) {
            return _("A quoted text or a condition is not closed.");
        } else {
            return _("A key has no value.");
        }
        entries.push_back(std::move(entry));
    }
}

} // namespace

const KeyValue* KeyValue::Find(const wxString& name) const {
    for (const KeyValue& child : children)
        if (child.key.IsSameAs(name, false))
            return &child;
    return nullptr;
}

wxString KeyValue::ValueOf(const wxString& name) const {
    const KeyValue* child = Find(name);
    return child && !child->isBlock ? child->value : wxString();
}

KeyValues ParseKeyValues(const std::string& utf8Text) {
    KeyValues parsed;
    if (HasControlBytes(utf8Text) || !IsUtf8(utf8Text)) {
        parsed.read = platform::Result::Failure(launchers::UncleanTextWords());
        return parsed;
    }
    const size_t start = utf8Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Tokens tokens(utf8Text, start);
    std::vector<KeyValue> entries;
    if (const wxString wrong = ParseEntries(tokens, entries, 0); !wrong.empty()) {
        parsed.read =
            platform::Result::Failure(wxString::Format(_("Line %d: %s"), tokens.Line(), wrong));
        return parsed;
    }
    parsed.top.swap(entries);
    return parsed;
}

KeyValues ReadKeyValuesFile(const wxString& path) {
    const platform::SmallFile file = platform::ReadSmallFile(path, MaxFileSize);
    if (!file.read) {
        KeyValues unread;
        unread.read = file.read;
        return unread;
    }
    return ParseKeyValues(file.bytes);
}

} // namespace steam
