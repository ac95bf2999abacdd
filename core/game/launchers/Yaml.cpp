/*
 * Turns a YAML file into a node tree and picks values out of it. The bytes are read once and
 * parsed twice: the first pass builds no nodes and only measures the nesting and counts the
 * documents, the second builds the tree once the first has found nothing to refuse. `root` is
 * filled only when `read` is a success, so callers check that before they look up keys and turn
 * the values into paths.
 */
#include "core/game/launchers/Yaml.h"

#include "core/game/launchers/LauncherFiles.h"
#include "core/platform/FileOps.h"

#include <wx/intl.h>

#include <yaml-cpp/eventhandler.h>

#include <sstream>
#include <string>

namespace launchers {

namespace {

// Counts the documents and stops the parser (by throwing) as soon as the nesting passes the
// limit, before the parser goes deeper.
class YamlShape : public YAML::EventHandler {
public:
    // No YAML::Exception, so LoadYamlMapping catches it apart and names the limit.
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
        // The start event comes before the parser enters the collection: DepthLimit levels pass,
        // the next one throws.
        if (++depth_ > DepthLimit)
            throw TooDeep();
    }
    int depth_ = 0;
};

} // namespace

YamlFile LoadYamlMapping(const wxString& path, size_t limit) {
    YamlFile file;
    auto refuse = [&file](const wxString& why) {
        file.read = platform::Result::Failure(why);
        return file;
    };
    const platform::SmallFile read = platform::ReadSmallFile(path, limit);
    if (!read.read) {
        file.read = read.read;
        return file;
    }
    const std::string& bytes = read.bytes;
    if (!IsCleanText(bytes))
        return refuse(UncleanTextWords());
    try {
        std::istringstream stream(bytes);
        YAML::Parser parser(stream);
        YamlShape shape;
        while (parser.HandleNextDocument(shape)) {
        }
        if (shape.documents == 0)
            return refuse(_("It holds no YAML document."));
        if (shape.documents != 1)
            return refuse(
                wxString::Format(_("It holds %d YAML documents, not one."), shape.documents));
        // YAML::Load builds the first document and ignores any after it, hence the count before.
        const YAML::Node loaded = YAML::Load(bytes);
        if (!loaded.IsMap())
            return refuse(_("Its top level is no mapping."));
        file.root = loaded;
        return file;
    } catch (const YAML::Exception& error) {
        // "yaml-cpp: error at line 3, column 7: illegal map value"
        return refuse(wxString::FromUTF8(error.what()));
    } catch (const YamlShape::TooDeep&) {
        return refuse(wxString::Format(_("It nests deeper than %d levels."), DepthLimit));
    }
}

YAML::Node Child(const YAML::Node& map, const char* key) {
    YAML::Node found;
    if (!map.IsMap())
        return found;
    for (const auto& entry : map) {
        // The loop goes on after a match, so `{a: 1, a: 2}` gives 2. reset() points `found` at the
        // other node; a plain assignment would, at the second match, change the first one's node
        // in the tree.
        if (entry.first.IsScalar() && entry.first.Scalar() == key)
            found.reset(entry.second);
    }
    return found;
}

// A missing or null value gives true with an empty `path`, so callers look at both.
bool YamlPath(const YAML::Node& node, wxString& path) {
    path.clear();
    if (!node.IsDefined() || !node.IsScalar())
        return true;
    return PathFromUtf8(node.Scalar(), path);
}

} // namespace launchers
