#include "platform/resource.h"

#include <map>
#include <utility>

#include "base/text.h"
#include "platform/resource_seams.h"

namespace {

// Resource names compare without case: keys are stored upper-cased.
std::string Key(const char* name) {
    return text::upperCase(name ? name : "");
}

struct Registry {
    std::map<std::string, MenuTemplate> menus;
    std::map<std::string, AcceleratorTable> accelerators;
    std::map<std::string, DialogTemplate> dialogs;
    std::map<std::string, const char* const*> icons;
    std::map<std::string, IconArt> iconArt;
    std::map<std::string, std::string> help;
};

Registry& Resources() {
    static Registry registry;
    return registry;
}

template <class Map> const typename Map::mapped_type* Find(const Map& map, const char* name) {
    if (!name)
        return nullptr;
    auto it = map.find(Key(name));
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

void RegisterMenu(const char* name, MenuTemplate menu) {
    Resources().menus[Key(name)] = std::move(menu);
}

void RegisterAccelerators(const char* name, AcceleratorTable table) {
    Resources().accelerators[Key(name)] = std::move(table);
}

void RegisterDialog(const char* name, DialogTemplate dialog) {
    Resources().dialogs[Key(name)] = std::move(dialog);
}

void RegisterIcon(const char* name, const char* const* xpm) {
    Resources().icons[Key(name)] = xpm;
}

void RegisterIconArt(const char* name, IconArt art) {
    Resources().iconArt[Key(name)] = std::move(art);
}

void RegisterHelpDocument(const char* name, std::string html) {
    Resources().help[Key(name)] = std::move(html);
}

const MenuTemplate* FindMenuTemplate(const char* name) {
    return Find(Resources().menus, name);
}

const AcceleratorTable* FindAcceleratorTable(const char* name) {
    return Find(Resources().accelerators, name);
}

const DialogTemplate* FindDialogTemplate(const char* name) {
    return Find(Resources().dialogs, name);
}

std::vector<std::string> DialogTemplateNames() {
    std::vector<std::string> names;
    for (const auto& entry : Resources().dialogs)
        names.push_back(entry.first);
    return names;
}

const char* const* FindIconData(const char* name) {
    const char* const* const* found = Find(Resources().icons, name);
    return found ? *found : nullptr;
}

const IconArt* FindIconArt(const char* name) {
    return Find(Resources().iconArt, name);
}

const std::string* FindHelpDocument(const char* name) {
    return Find(Resources().help, name);
}

void ClearResources() {
    Resources() = Registry();
}
