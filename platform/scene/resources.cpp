#include "platform/scene/resources.h"

#include <SDL.h>
#include <fmt/format.h>

#include <filesystem>

#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/scene/loader.h"

namespace vd {
namespace {

// A resource name selects a file inside the content folder and nothing else.
bool safe_name(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name == "." || name == "..") return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

Resources::Resources(std::string root, std::string generated)
    : root_(std::move(root)), generated_(std::move(generated)) {}

std::string Resources::path(const std::string& folder, const std::string& name, const std::string& extension) const {
    const std::string authored = root_ + "/" + folder + "/" + name + extension;
    if (generated_.empty() || file_exists(authored)) return authored;
    const std::string made = generated_ + "/" + folder + "/" + name + extension;
    return file_exists(made) ? made : authored;
}

std::shared_ptr<const Prefab> Resources::scene(const std::string& name) {
    std::string error;
    auto scene = load("scenes", "scene", name, scenes_, error);
    if (!scene) return nullptr;
    auto needs = needs_.find(name);
    if (needs == needs_.end()) return scene;
    for (const std::string& t : needs->second) {
        if (load("templates", "template", t, templates_, error, /*quiet=*/true)) continue;
        // Without it the game cannot be played to its end (no aircraft: no rescue), so the scene
        // is not opened at all rather than found out later.
        last_error_ = fmt::format("scene \"{}\" needs the template \"{}\": {}", name, t, error);
        if (reported_.insert(last_error_).second) log_line(last_error_);
        return nullptr;
    }
    return scene;
}

void Resources::set_scene_needs(const std::string& scene, std::vector<std::string> templates) {
    needs_[scene] = std::move(templates);
}

std::shared_ptr<const Prefab> Resources::template_(const std::string& name) {
    std::string error;
    return load("templates", "template", name, templates_, error);
}

std::shared_ptr<const Prefab> Resources::load(const std::string& folder, const std::string& kind,
                                              const std::string& name,
                                              std::map<std::string, std::shared_ptr<const Prefab>>& cache,
                                              std::string& error, bool quiet) {
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<const Prefab> prefab;
    if (!safe_name(name)) {
        error = fmt::format("no {} \"{}\"", kind, name);
    } else if (kind == "template" && loading_.count(name)) {
        error = fmt::format("template \"{}\" contains itself", name);
    } else {
        const std::string file = path(folder, name, ".json");
        if (!file_exists(file)) {
            error = fmt::format("no {} \"{}\" ({} does not exist)", kind, name, file);
        } else {
            if (kind == "template") loading_.insert(name);
            // A template met inside the file is reported as part of the file's message only.
            TemplateLookup templates = [this](const std::string& t, std::string& e) {
                return load("templates", "template", t, templates_, e, /*quiet=*/true);
            };
            LoadResult result = load_prefab_file(file, kind, templates);
            loading_.erase(name);
            if (result.prefab && result.prefab->name != name)
                error = fmt::format("{}: (file): field '{}': names \"{}\", expected \"{}\"", file, kind,
                                    result.prefab->name, name);
            else if (result.prefab)
                prefab = result.prefab;
            else
                error = result.error;
        }
    }
    if (!prefab) {
        last_error_ = error;
        if (!quiet && reported_.insert(error).second) log_line(error);
        return nullptr;  // not cached: a fixed file is read again next time
    }
    cache[name] = prefab;
    return prefab;
}

namespace {
std::unique_ptr<Resources>& current() {
    static std::unique_ptr<Resources> r = std::make_unique<Resources>(default_content_root(), generated_content_root());
    return r;
}
}  // namespace

namespace {
// The installed layout keeps the content beside the executable: PREFIX/bin/vardenhal reads
// PREFIX/share/vardenhal. Empty when the executable is not installed (a build tree).
const std::string& installed_content() {
    static const std::string root = [] {
        std::string out;
        if (char* base = SDL_GetBasePath()) {
            std::error_code ec;
            const std::filesystem::path share = std::filesystem::path(base) / ".." / "share" / "vardenhal";
            SDL_free(base);
            if (std::filesystem::is_directory(share / "scenes", ec))
                out = std::filesystem::weakly_canonical(share, ec).string();
        }
        return out;
    }();
    return root;
}
}  // namespace

std::string default_content_root() {
    if (!installed_content().empty()) return installed_content();
#ifdef VD_CONTENT_DIR
    return VD_CONTENT_DIR;  // development: the source tree's content folder
#else
    return "content";
#endif
}

Resources& resources() { return *current(); }
void reset_resources(std::string root) {
    current() = std::make_unique<Resources>(std::move(root), generated_content_root());
}

void set_resources_root(std::string root) {
    auto needs = std::move(current()->needs_);
    current() = std::make_unique<Resources>(std::move(root), generated_content_root());
    current()->needs_ = std::move(needs);
}

std::string generated_content_root() {
    // Installed, what the build made (sounds, pictures, the font) sits with the rest.
    if (!installed_content().empty()) return installed_content();
#ifdef VD_GENERATED_CONTENT_DIR
    return VD_GENERATED_CONTENT_DIR;
#else
    return {};
#endif
}

}  // namespace vd
