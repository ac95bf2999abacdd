/*
 * Turns a file into a JSON object in two passes over the same bytes. JsonShape goes first and
 * builds no tree: it counts open objects and arrays and keeps the reason it stopped, so the tree
 * is built only from text already found valid and shallow enough. The two lookups at the end read
 * text members of such an object.
 */
#include "core/game/launchers/Json.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileOps.h"

#include <wx/intl.h>

namespace launchers {

namespace {

// Refuses (stops the parser at) nesting past the limit; takes everything else as it comes.
class JsonShape : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Open(); }
    bool key(string_t&) override { return true; }
    // Counting down at each end makes depth_ the number of levels open now, so siblings do not add
    // up: [[],[]] reaches 2, not 3.
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 2, column 5: syntax error ..."
        why = wxString::FromUTF8(error.what());
        return false;
    }

    wxString why; // why the parser stopped

private:
    // Counts before comparing: with a DepthLimit of 64 the 64th open level passes and the 65th
    // stops the parser.
    bool Open() {
        if (++depth_ <= DepthLimit)
            return true;
        why = wxString::Format(_("It nests deeper than %d levels."), DepthLimit);
        return false;
    }
    int depth_ = 0;
};

} // namespace

JsonFile LoadJsonObject(const wxString& path, size_t limit) {
    JsonFile file;
    const platform::SmallFile read = platform::ReadSmallFile(path, limit);
    if (!read.read) {
        file.read = read.read;
        return file;
    }
    JsonShape shape;
    if (!Json::sax_parse(read.bytes, &shape, nlohmann::detail::input_format_t::json, true, false)) {
        // The reason can be empty after a parse error: the message may quote bytes that are no
        // UTF-8, for which FromUTF8 gives an empty string.
        file.read = platform::Result::Failure(shape.why.empty() ? _("It is no JSON.") : shape.why);
        return file;
    }
    Json loaded = Json::parse(read.bytes, nullptr, false);
    if (loaded.is_discarded() || !loaded.is_object()) {
        file.read = platform::Result::Failure(_("Its top level is no object."));
        return file;
    }
    file.root = std::move(loaded);
    return file;
}

bool JsonPath(const Json& object, const char* key, wxString& path) {
    // Cleared first, so a missing key or a value of another kind leaves an empty path and still
    // counts as success.
    path.clear();
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return true;
    return PathFromUtf8(found->get_ref<const std::string&>(), path);
}

std::string JsonText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace launchers
