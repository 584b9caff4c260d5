#pragma once
// Resources loaded by name from the content folder:
//   scenes     content/scenes/NAME.json
//   templates  content/templates/NAME.json
//   sounds, textures, fonts: content/sounds/NAME.wav, content/textures/NAME.png, ...
// Each is read once and kept; a missing or bad file is reported once in the log and yields null.
// A scene can name the templates it cannot be played without: it is refused as a whole when one
// of them is missing or bad, with one log line naming the scene, the template and its file.
// (Sounds and textures are not among them: without one the game plays silent or plain.)
// What the game makes with its own tools at build time (the sounds, the pictures) lies in a
// second folder of the same layout in the build tree; a file in the content folder wins.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scene/prefab.h"

namespace vd {

class Resources {
public:
    explicit Resources(std::string root, std::string generated = {});

    const std::string& root() const { return root_; }
    std::shared_ptr<const Prefab> scene(const std::string& name);
    std::shared_ptr<const Prefab> template_(const std::string& name);  // "template" is a keyword
    // The templates scene() checks before it hands out that scene; kept when the content
    // folder changes (set_resources_root).
    void set_scene_needs(const std::string& scene, std::vector<std::string> templates);
    // The message of the last failed load, for tests and the console.
    const std::string& last_error() const { return last_error_; }
    std::string path(const std::string& folder, const std::string& name, const std::string& extension) const;

private:
    friend void set_resources_root(std::string root);
    std::shared_ptr<const Prefab> load(const std::string& folder, const std::string& kind, const std::string& name,
                                       std::map<std::string, std::shared_ptr<const Prefab>>& cache,
                                       std::string& error, bool quiet = false);

    std::string root_;
    std::string generated_;
    std::map<std::string, std::shared_ptr<const Prefab>> scenes_;
    std::map<std::string, std::shared_ptr<const Prefab>> templates_;
    std::set<std::string> loading_;  // templates being read, to refuse cycles
    std::map<std::string, std::vector<std::string>> needs_;  // scene: templates
    std::set<std::string> reported_;
    std::string last_error_;
};

Resources& resources();
// Another content folder; the scenes' needs are kept.
void set_resources_root(std::string root);
// A new process's resources: nothing read yet, no needs.
void reset_resources(std::string root);
// The folder of generated resources: share/vardenhal beside an installed executable, else the
// build tree's.
std::string generated_content_root();
// The content folder (--content names another): share/vardenhal beside an installed
// executable, else the source tree's.
std::string default_content_root();

}  // namespace vd
