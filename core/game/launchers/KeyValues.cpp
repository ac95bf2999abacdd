#include "core/game/launchers/KeyValues.h"

#include "core/platform/FileOps.h"

#include <wx/strconv.h>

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
// top.
bool ParseEntries(Tokens& tokens, std::vector<KeyValue>& entries, int depth) {
    std::string word;
    for (;;) {
        Token token = tokens.Next(word);
        if (token == Token::End)
            return depth == 0 && !entries.empty();
        if (token == Token::Close)
            return depth > 0;
        if (token != Token::Text)
            return false;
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
                return false;
            entry.isBlock = true;
            if (!ParseEntries(tokens, entry.children, depth + 1))
                return false;
        } else {
            return false;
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

bool ParseKeyValues(const std::string& utf8Text, std::vector<KeyValue>& top) {
    top.clear();
    if (HasControlBytes(utf8Text) || !IsUtf8(utf8Text))
        return false;
    const size_t start = utf8Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    Tokens tokens(utf8Text, start);
    std::vector<KeyValue> entries;
    if (!ParseEntries(tokens, entries, 0))
        return false;
    top.swap(entries);
    return true;
}

bool ReadKeyValuesFile(const wxString& path, std::vector<KeyValue>& top) {
    top.clear();
    std::string text;
    if (!platform::ReadSmallFile(path, MaxFileSize, text))
        return false;
    return ParseKeyValues(text, top);
}

} // namespace steam
