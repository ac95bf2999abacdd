#include "core/game/LauncherConfigs.h"

#include "core/platform/FileOps.h"
#include "core/platform/Folders.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <wx/strconv.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace launchers {

namespace {

using Json = nlohmann::ordered_json;

// Text a launcher's loader takes: UTF-8 without control characters other than tabs and line
// breaks (Lutris's and Bottles' YAML loader refuses those; JSON has them escaped only).
bool IsCleanText(const std::string& bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F)
            return false;
    }
    return wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) != wxCONV_FAILED;
}

// A value read from a file as a path: false for text that holds a NUL or is no UTF-8.
bool PathFromUtf8(const std::string& text, wxString& path) {
    if (text.find('\0') != std::string::npos)
        return false;
    path = wxString::FromUTF8(text.data(), text.size());
    return text.empty() || !path.empty();
}

// ---- YAML

// Counts the documents and stops the parser (by throwing) as soon as the nesting passes the
// limit, before the parser goes deeper.
class YamlShape : public YAML::EventHandler {
public:
    struct TooDeep {};
    int documents = 0;

    void OnDocumentStart(const YAML::Mark&) override { ++documents; }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        Open();
    }
    void OnSequenceEnd() override { --depth_; }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        Open();
    }
    void OnMapEnd() override { --depth_; }

private:
    void Open() {
        if (++depth_ > DepthLimit)
            throw TooDeep();
    }
    int depth_ = 0;
};

// The one YAML document of a file whose top level is a mapping; false for anything else.
bool LoadYamlMapping(const wxString& path, size_t limit, YAML::Node& root) {
    std::string bytes;
    if (!platform::ReadSmallFile(path, limit, bytes) || !IsCleanText(bytes))
        return false;
    try {
        std::istringstream stream(bytes);
        YAML::Parser parser(stream);
        YamlShape shape;
        while (parser.HandleNextDocument(shape)) {
        }
        if (shape.documents != 1)
            return false;
        const YAML::Node loaded = YAML::Load(bytes);
        if (!loaded.IsMap())
            return false;
        root = loaded;
        return true;
    } catch (const YAML::Exception&) {
        return false;
    } catch (const YamlShape::TooDeep&) {
        return false;
    }
}

// The value of `key` in the mapping `map`; a key given twice counts with its later value. An
// undefined node when there is none (or `map` is no mapping).
YAML::Node Child(const YAML::Node& map, const char* key) {
    YAML::Node found;
    if (!map.IsMap())
        return found;
    for (const auto& entry : map) {
        if (entry.first.IsScalar() && entry.first.Scalar() == key)
            found.reset(entry.second);
    }
    return found;
}

// `node` as a path when it is text (quoted or plain, not null); false when it is text that no
// path can be. `path` is left empty for anything that is not text.
bool YamlPath(const YAML::Node& node, wxString& path) {
    path.clear();
    if (!node.IsDefined() || !node.IsScalar())
        return true;
    return PathFromUtf8(node.Scalar(), path);
}

// ---- JSON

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

// The JSON object of a file, its keys in file order (a key given twice keeps its place and takes
// the later value); false for anything else.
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

// The text `key` of the object `object`; empty when it is missing or no text, false when it is
// text that no path can be.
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

} // namespace

wxString ExpandHome(const wxString& path, const wxString& home) {
    if (path == "~")
        return home;
    if (path.StartsWith("~/"))
        return (home.EndsWith("/") ? home.Left(home.length() - 1) : home) + path.Mid(1);
    return path;
}

bool ReadLutrisGame(const wxString& ymlPath, LutrisGame& out) {
    YAML::Node root;
    if (!LoadYamlMapping(ymlPath, LutrisFileLimit, root))
        return false;
    const YAML::Node game = Child(root, "game");
    LutrisGame read;
    if (!YamlPath(Child(game, "exe"), read.exe) || read.exe.empty() ||
        !YamlPath(Child(game, "prefix"), read.prefix) ||
        !YamlPath(Child(game, "working_dir"), read.workingDir) ||
        !YamlPath(Child(Child(root, "wine"), "version"), read.wineVersion))
        return false;
    out = read;
    return true;
}

std::vector<HeroicGame> ReadHeroicGames(const wxString& jsonPath, const wxString& home) {
    Json root;
    if (!LoadJsonObject(jsonPath, HeroicFileLimit, root))
        return {};
    std::vector<HeroicGame> games;
    for (const auto& [key, settings] : root.items()) {
        HeroicGame game;
        if (!settings.is_object() || !PathFromUtf8(key, game.appName) ||
            !JsonPath(settings, "winePrefix", game.winePrefix) || game.winePrefix.empty())
            continue;
        game.winePrefix = ExpandHome(game.winePrefix, home);
        const auto version = settings.find("wineVersion");
        if (version != settings.end() && version->is_object()) {
            game.proton = JsonText(*version, "type") == "proton";
            if (!JsonPath(*version, "bin", game.wineBin))
                game.wineBin.clear();
            game.wineBin = ExpandHome(game.wineBin, home);
        }
        game.prefix = game.winePrefix;
        if (game.proton) {
            // Proton keeps the Wine prefix proper in "pfx" inside the folder it is given.
            while (game.prefix.length() > 1 && game.prefix.EndsWith("/"))
                game.prefix.RemoveLast();
            game.prefix += game.prefix == "/" ? "pfx" : "/pfx";
        }
        games.push_back(game);
    }
    return games;
}

std::vector<HeroicSideloaded> ReadHeroicSideloaded(const wxString& jsonPath, const wxString& home) {
    Json root;
    if (!LoadJsonObject(jsonPath, HeroicFileLimit, root))
        return {};
    const auto list = root.find("games");
    if (list == root.end() || !list->is_array())
        return {};
    std::vector<HeroicSideloaded> games;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const auto install = entry.find("install");
        HeroicSideloaded game;
        if (install == entry.end() || !install->is_object() ||
            !JsonPath(*install, "executable", game.executable) || game.executable.empty() ||
            !PathFromUtf8(JsonText(entry, "app_name"), game.appName))
            continue;
        game.executable = ExpandHome(game.executable, home);
        games.push_back(game);
    }
    return games;
}

wxString ReadBottlesCustomPath(const wxString& dataYml, const wxString& home) {
    YAML::Node root;
    wxString path;
    if (!LoadYamlMapping(dataYml, BottlesFileLimit, root) ||
        !YamlPath(Child(root, "custom_bottles_path"), path))
        return wxString();
    return ExpandHome(path, home);
}

bool ReadBottle(const wxString& bottleYml, Bottle& out) {
    YAML::Node root;
    Bottle read;
    if (!LoadYamlMapping(bottleYml, BottlesFileLimit, root) ||
        !YamlPath(Child(root, "Runner"), read.runner))
        return false;
    const YAML::Node programs = Child(root, "External_Programs");
    if (programs.IsMap()) {
        for (const auto& entry : programs) {
            BottleProgram program;
            if (!YamlPath(Child(entry.second, "path"), program.path) || program.path.empty() ||
                !YamlPath(Child(entry.second, "folder"), program.folder))
                continue;
            read.programs.push_back(program);
        }
    }
    out = read;
    return true;
}

std::vector<wxString> BottlesPrefixes(const wxString& bottlesFolder) {
    std::vector<wxString> names;
    for (const platform::Subfolder& folder : platform::ListSubfolders(bottlesFolder)) {
        if (!folder.name.empty() && !folder.name.StartsWith("."))
            names.push_back(folder.name);
    }
    std::sort(names.begin(), names.end());
    const wxString base = bottlesFolder.EndsWith("/") ? bottlesFolder : bottlesFolder + "/";
    std::vector<wxString> prefixes;
    for (const wxString& name : names)
        prefixes.push_back(base + name);
    return prefixes;
}

} // namespace launchers
