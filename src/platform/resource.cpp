/*
 * Keeps one table per kind of resource, filled by the Register functions and searched by the Find
 * functions, all through the same upper-cased key. Lookups hand out pointers into the tables
 * rather than copies, so registration must come first, and a caller's pointer lives only as long
 * as its entry.
 */
#include "platform/resource.h"

#include <map>
#include <utility>

#include "base/text.h"
#include "platform/resource_seams.h"

namespace {

// Resource names compare without case: keys are stored upper-cased.
std::string keyOf(const char* name) {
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

Registry& resources() {
    // Built on the first call, so it exists however early a registration comes. No lock guards the
    // maps.
    static Registry registry;
    return registry;
}

template <class Map> const typename Map::mapped_type* findEntry(const Map& map, const char* name) {
    // A null name finds nothing, although keyOf would turn it into the key of the empty name.
    if (!name)
        return nullptr;
    auto it = map.find(keyOf(name));
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

void RegisterMenu(const char* name, MenuTemplate menu) {
    // Assigning over an existing entry keeps its map node, so pointers from earlier lookups then
    // show the new menu.
    resources().menus[keyOf(name)] = std::move(menu);
}

void RegisterAccelerators(const char* name, AcceleratorTable table) {
    resources().accelerators[keyOf(name)] = std::move(table);
}

void RegisterDialog(const char* name, DialogTemplate dialog) {
    resources().dialogs[keyOf(name)] = std::move(dialog);
}

void RegisterIcon(const char* name, const char* const* xpm) {
    resources().icons[keyOf(name)] = xpm;
}

void RegisterIconArt(const char* name, IconArt art) {
    resources().iconArt[keyOf(name)] = std::move(art);
}

void RegisterHelpDocument(const char* name, std::string html) {
    resources().help[keyOf(name)] = std::move(html);
}

const MenuTemplate* FindMenuTemplate(const char* name) {
    return findEntry(resources().menus, name);
}

const AcceleratorTable* FindAcceleratorTable(const char* name) {
    return findEntry(resources().accelerators, name);
}

const DialogTemplate* FindDialogTemplate(const char* name) {
    return findEntry(resources().dialogs, name);
}

std::vector<std::string> DialogTemplateNames() {
    std::vector<std::string> names;
    for (const auto& entry : resources().dialogs)
        names.push_back(entry.first);
    return names;
}

const char* const* FindIconData(const char* name) {
    // The stored value is itself a pointer, so findEntry returns its address, and one dereference
    // gives the XPM array.
    const char* const* const* found = findEntry(resources().icons, name);
    return found ? *found : nullptr;
}

const IconArt* FindIconArt(const char* name) {
    return findEntry(resources().iconArt, name);
}

const std::string* FindHelpDocument(const char* name) {
    return findEntry(resources().help, name);
}

void ClearResources() {
    // Destroys every entry, leaving pointers from earlier lookups dangling, except XPM arrays,
    // which the registry doesn't own.
    resources() = Registry();
}
