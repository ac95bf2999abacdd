#include "core/game/launchers/Json.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileOps.h"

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
    bool start_object(std::size_t) override { return ++depth_ <= DepthLimit; }
    bool key(string_t&) override { return true; }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return ++depth_ <= DepthLimit; }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int depth_ = 0;
};

} // namespace

bool LoadJsonObject(const wxString& path, size_t limit, Json& root) {
    std::string bytes;
    if (!platform::ReadSmallFile(path, limit, bytes))
        return false;
    JsonShape shape;
    if (!Json::sax_parse(bytes, &shape, nlohmann::detail::input_format_t::json, true, false))
        return false;
    Json loaded = Json::parse(bytes, nullptr, false);
    if (loaded.is_discarded() || !loaded.is_object())
        return false;
    root = std::move(loaded);
    return true;
}

bool JsonPath(const Json& object, const char* key, wxString& path) {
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
