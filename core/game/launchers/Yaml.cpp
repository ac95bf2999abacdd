#include "core/game/launchers/Yaml.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileOps.h"

#include <yaml-cpp/eventhandler.h>

#include <sstream>
#include <string>

namespace launchers {

namespace {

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

} // namespace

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

bool YamlPath(const YAML::Node& node, wxString& path) {
    path.clear();
    if (!node.IsDefined() || !node.IsScalar())
        return true;
    return PathFromUtf8(node.Scalar(), path);
}

} // namespace launchers
