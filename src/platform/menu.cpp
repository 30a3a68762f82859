/*
 * Keeps menu bars, their popups and accelerator tables behind numeric handles and maps them onto
 * Qt widgets. LoadMenu builds a bar from a template; the other calls look the handle up again, so
 * a stale one finds nothing. Flags are stored beside each QAction, and queries answer from the
 * stored flags, not from Qt. A chosen item and a matching accelerator key both end as a posted
 * WM_COMMAND, but a menu choice reaches a window only after SetMenuOwner has named one. All state
 * sits in one MenuSystem, which has no locking.
 */
#include "platform/menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "platform/menu_p.h"
#include "platform/window.h"

namespace {

// Either bit makes an entry unusable; the code tests them together and does not tell them apart.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED;

struct Item {
    UINT command = 0;
    UINT flags = 0;
    // A QPointer, because Qt owns the action and may delete it first; it then reads as null.
    QPointer<QAction> action;
};

struct Popup {
    UINT flags = 0;
    QPointer<QAction> action; // the menu bar entry
    QPointer<QMenu> menu;
    std::vector<Item> items;
};

struct Menu {
    QPointer<QMenuBar> bar;
    std::vector<Popup> popups;
    HWND owner = nullptr;
};

// Both counters start at 1, so no handle equals the null handle, and they only go up, so a deleted
// menu's number is not given out again.
struct MenuSystem {
    std::map<std::uintptr_t, std::unique_ptr<Menu>> menus;
    // Shared by menu bars and popups: a number is in menus or in subMenus, not in both, which lets
    // a function take either kind of handle.
    std::uintptr_t nextMenu = 1;
    // Handles of popups (GetSubMenu): the menu bar's handle and the position.
    std::map<std::uintptr_t, std::pair<std::uintptr_t, std::size_t>> subMenus;
    // Accelerator handles name their table: a table registered anew is seen.
    std::map<std::uintptr_t, std::string> tables;
    std::map<std::string, std::uintptr_t> tableHandles;
    std::uintptr_t nextTable = 1;
};

MenuSystem& menuSystem() {
    static MenuSystem system;
    return system;
}

// Knows menu bar handles only; a popup handle from GetSubMenu gives nullptr here.
Menu* findMenu(HMENU h) {
    auto& menus = menuSystem().menus;
    auto it = menus.find(reinterpret_cast<std::uintptr_t>(h));
    return it == menus.end() ? nullptr : it->second.get();
}

// The popup a handle from GetSubMenu names, or nullptr.
Popup* findSubMenu(HMENU h, HMENU* bar = nullptr) {
    auto& subMenus = menuSystem().subMenus;
    auto it = subMenus.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == subMenus.end())
        return nullptr;
    const HMENU barHandle = reinterpret_cast<HMENU>(it->second.first);
    Menu* menu = findMenu(barHandle);
    // The bar may be gone while its popup handles remain in subMenus, so the bar is looked up on
    // each call.
    if (!menu || it->second.second >= menu->popups.size())
        return nullptr;
    if (bar)
        *bar = barHandle;
    return &menu->popups[it->second.second];
}

const AcceleratorTable* findTable(HACCEL h) {
    auto& tables = menuSystem().tables;
    auto it = tables.find(reinterpret_cast<std::uintptr_t>(h));
    return it == tables.end() ? nullptr : FindAcceleratorTable(it->second.c_str());
}

void applyFlags(QAction* action, UINT flags) {
    if (!action)
        return;
    action->setEnabled((flags & kStateBits) == 0);
    bool checked = (flags & MF_CHECKED) != 0;
    // Only a checked item shows the mark's column entry.
    action->setCheckable(checked);
    action->setChecked(checked);
}

// The item for (item, flags): a popup entry by position, else a popup item by command.
struct Target {
    UINT* flags = nullptr;
    QAction* action = nullptr;
};

// By position, item picks a popup on the bar; by command, the first match in popup order wins. The
// returned pointers reach into the vectors, so use them before items are added or removed.
Target findItem(Menu& menu, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (item < menu.popups.size())
            return Target{&menu.popups[item].flags, menu.popups[item].action.data()};
        return Target();
    }
    for (Popup& popup : menu.popups)
        for (Item& entry : popup.items)
            if (!(entry.flags & MF_SEPARATOR) && entry.command == item)
                return Target{&entry.flags, entry.action.data()};
    return Target();
}

// Adds an item (a separator, or text whose choice posts its command to the
// menu's owner) at the end of the popup.
void addItem(HMENU handle, Popup& popup, Item& item, const QString& text) {
    if (item.flags & MF_SEPARATOR) {
        item.action = popup.menu->addSeparator();
        return;
    }
    // "\t" before the accelerator text: the menu shows it right-aligned.
    item.action = popup.menu->addAction(text);
    applyFlags(item.action, item.flags);
    const UINT command = item.command;
    // The lambda keeps the handle, not a Menu pointer: the menu is looked up when the item is
    // chosen, so a deleted menu is harmless and an owner set later still counts.
    QObject::connect(item.action, &QAction::triggered, item.action, [handle, command] {
        if (Menu* m = findMenu(handle))
            if (m->owner)
                PostMessage(m->owner, WM_COMMAND, static_cast<WPARAM>(command), 0);
    });
}

void removeItem(Popup& popup, std::size_t index) {
    if (QAction* action = popup.items[index].action.data()) {
        if (popup.menu)
            popup.menu->removeAction(action);
        // Deletion waits for the event loop, so an action in the middle of sending a signal is not
        // freed under it.
        action->deleteLater();
    }
    popup.items.erase(popup.items.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace

HMENU LoadMenu(HINSTANCE, const char* name) {
    const MenuTemplate* menuTemplate = FindMenuTemplate(name);
    // Widgets cannot be created before the Qt application object exists.
    if (!menuTemplate || !QCoreApplication::instance())
        return nullptr;
    auto menu = std::make_unique<Menu>();
    menu->bar = new QMenuBar();
    menu->bar->setNativeMenuBar(false);
    MenuSystem& s = menuSystem();
    // The number is taken before the menu is stored, since the items' handlers need it while they
    // are being built.
    HMENU handle = reinterpret_cast<HMENU>(s.nextMenu++);
    for (const MenuPopupTemplate& popupTemplate : menuTemplate->popups) {
        Popup popup;
        popup.menu = menu->bar->addMenu(QString::fromLatin1(popupTemplate.text.c_str()));
        popup.flags = popupTemplate.flags & kStateBits;
        popup.action = popup.menu->menuAction();
        popup.action->setEnabled(popup.flags == 0);
        for (const MenuItemTemplate& itemTemplate : popupTemplate.items) {
            Item item;
            item.flags = itemTemplate.flags & (kStateBits | MF_CHECKED | MF_SEPARATOR);
            item.command = itemTemplate.command;
            addItem(handle, popup, item, QString::fromLatin1(itemTemplate.text.c_str()));
            // Pushed after addItem, which fills in item.action; a copy made earlier would lack it.
            popup.items.push_back(item);
        }
        menu->popups.push_back(std::move(popup));
    }
    s.menus[reinterpret_cast<std::uintptr_t>(handle)] = std::move(menu);
    return handle;
}

// Returns the earlier state bits (0 for a usable entry), or -1 when the menu or entry is not
// found. Flags with neither state bit enable the entry.
int EnableMenuItem(HMENU h, UINT item, UINT flags) {
    Menu* menu = findMenu(h);
    if (!menu)
        return -1;
    Target target = findItem(*menu, item, flags);
    if (!target.flags)
        return -1;
    // Read before the stored flags change, as it is the return value.
    int previous = static_cast<int>(*target.flags & kStateBits);
    *target.flags = (*target.flags & ~kStateBits) | (flags & kStateBits);
    if (target.action)
        target.action->setEnabled((*target.flags & kStateBits) == 0);
    return previous;
}

// Returns MF_CHECKED or 0 as the earlier mark, or -1 when nothing is found.
int CheckMenuItem(HMENU h, UINT item, UINT flags) {
    Menu* menu = findMenu(h);
    if (!menu)
        return -1;
    Target target = findItem(*menu, item, flags);
    if (!target.flags)
        return -1;
    int previous = static_cast<int>(*target.flags & MF_CHECKED);
    *target.flags = (*target.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    // By position the target is a popup's entry on the bar: its mark is only recorded, and the
    // action is left alone.
    if (target.action && !(flags & MF_BYPOSITION))
        applyFlags(target.action, *target.flags);
    return previous;
}

// All bits set means "not found", as 0 is a valid state: enabled and unchecked.
UINT GetMenuState(HMENU h, UINT item, UINT flags) {
    Menu* menu = findMenu(h);
    if (!menu)
        return 0xFFFFFFFFu;
    Target target = findItem(*menu, item, flags);
    return target.flags ? *target.flags : 0xFFFFFFFFu;
}

int GetMenuItemCount(HMENU h) {
    if (const Popup* popup = findSubMenu(h))
        return static_cast<int>(popup->items.size());
    Menu* menu = findMenu(h);
    return menu ? static_cast<int>(menu->popups.size()) : -1;
}

HMENU GetSubMenu(HMENU h, int position) {
    Menu* menu = findMenu(h);
    if (!menu || position < 0 || static_cast<std::size_t>(position) >= menu->popups.size())
        return nullptr;
    MenuSystem& s = menuSystem();
    const auto key =
        std::make_pair(reinterpret_cast<std::uintptr_t>(h), static_cast<std::size_t>(position));
    // Reuses the handle given out before for this place. If the first bar is 1, GetSubMenu(1, 0)
    // gives 2, and 2 again when repeated; position 1 then gives 3.
    for (const auto& [handle, place] : s.subMenus)
        if (place == key)
            return reinterpret_cast<HMENU>(handle);
    const std::uintptr_t handle = s.nextMenu++;
    s.subMenus[handle] = key;
    return reinterpret_cast<HMENU>(handle);
}

// Takes a popup handle only; a bar's handle returns FALSE. Text is required except for a
// separator.
BOOL AppendMenu(HMENU h, UINT flags, UINT command, const char* text) {
    HMENU bar = nullptr;
    Popup* popup = findSubMenu(h, &bar);
    if (!popup || !popup->menu || (!(flags & MF_SEPARATOR) && !text))
        return FALSE;
    Item item;
    item.flags = flags & (kStateBits | MF_CHECKED | MF_SEPARATOR);
    item.command = (flags & MF_SEPARATOR) ? 0 : command;
    // The bar's handle goes in, not the popup's, because the owner that receives the command is
    // kept on the bar.
    addItem(bar, *popup, item, QString::fromUtf8(text ? text : ""));
    popup->items.push_back(item);
    return TRUE;
}

// A popup handle deletes by position or command within that popup. A bar handle searches all its
// popups by command; by position it matches nothing and returns FALSE.
BOOL DeleteMenu(HMENU h, UINT item, UINT flags) {
    std::vector<Popup*> popups;
    if (Popup* popup = findSubMenu(h)) {
        popups.push_back(popup);
    } else if (Menu* menu = findMenu(h); menu && !(flags & MF_BYPOSITION)) {
        for (Popup& each : menu->popups)
            popups.push_back(&each);
    }
    for (Popup* popup : popups) {
        if (flags & MF_BYPOSITION) {
            if (item >= popup->items.size())
                return FALSE;
            removeItem(*popup, item);
            return TRUE;
        }
        for (std::size_t i = 0; i < popup->items.size(); ++i)
            if (!(popup->items[i].flags & MF_SEPARATOR) && popup->items[i].command == item) {
                removeItem(*popup, i);
                // Returning at once matters, since the erase has shifted the items; a second item
                // with the same command stays.
                return TRUE;
            }
    }
    return FALSE;
}

HACCEL LoadAccelerators(HINSTANCE, const char* name) {
    if (!FindAcceleratorTable(name))
        return nullptr;
    // Names that differ only in case share one key and so one handle.
    const std::string key = text::upperCase(name);
    MenuSystem& s = menuSystem();
    auto known = s.tableHandles.find(key);
    if (known != s.tableHandles.end())
        return reinterpret_cast<HACCEL>(known->second);
    std::uintptr_t id = s.nextTable++;
    s.tables[id] = key;
    s.tableHandles[key] = id;
    return reinterpret_cast<HACCEL>(id);
}

// The first matching entry wins, so table order decides between duplicates; -1 means no match.
int FindAcceleratorCommand(HACCEL h, WORD key, BYTE modifiers) {
    const AcceleratorTable* table = findTable(h);
    if (!table)
        return -1;
    const BYTE mods = modifiers & (FSHIFT | FCONTROL | FALT);
    for (const AcceleratorEntry& entry : table->entries) {
        bool match;
        if (entry.flags & FVIRTKEY) {
            // Virtual keys need exactly the listed modifiers: an entry with FCONTROL does not
            // match Ctrl+Shift.
            match = entry.key == key && (entry.flags & (FSHIFT | FCONTROL | FALT)) == mods;
        } else if (entry.key >= 1 && entry.key <= 26) {
            // A control character: Ctrl with its letter, Shift or not.
            match = key == 'A' + entry.key - 1 && (mods & FCONTROL) && !(mods & FALT);
        } else if (entry.key >= 'a' && entry.key <= 'z') {
            // Letter keys arrive as capitals, so 'c' is compared as 'C' without modifiers, while
            // an entry 'C' needs Shift alone.
            match = key == entry.key - 'a' + 'A' && mods == 0;
        } else if (entry.key >= 'A' && entry.key <= 'Z') {
            match = key == entry.key && mods == FSHIFT;
        } else if (entry.key >= '0' && entry.key <= '9') {
            match = key == entry.key && mods == 0;
        } else {
            match = false;
        }
        if (match)
            return entry.command;
    }
    return -1;
}

BOOL TranslateAcceleratorKey(HWND window, HACCEL table, WORD key, BYTE modifiers) {
    int command = FindAcceleratorCommand(table, key, modifiers);
    if (command < 0 || !IsWindow(window))
        return FALSE;
    HMENU menu = GetMenu(window);
    // A disabled command is not posted, yet the key still counts as handled and TRUE is returned.
    // The high word 1 sets this message apart from a menu choice, which posts 0.
    if (!menu || IsMenuCommandUsable(menu, static_cast<UINT>(command)))
        PostMessage(window, WM_COMMAND, static_cast<WPARAM>(command), MAKELONG(0, 1));
    return TRUE;
}

// ------------------------------------------------------------ internal

QMenuBar* MenuBarWidget(HMENU h) {
    Menu* menu = findMenu(h);
    return menu ? menu->bar.data() : nullptr;
}

void SetMenuOwner(HMENU h, HWND owner) {
    if (Menu* menu = findMenu(h))
        menu->owner = owner;
}

HWND MenuOwner(HMENU h) {
    Menu* menu = findMenu(h);
    return menu ? menu->owner : nullptr;
}

// Only a disabled item blocks a command; one that is in no popup, or a menu that is not found,
// counts as usable.
bool IsMenuCommandUsable(HMENU h, UINT command) {
    Menu* menu = findMenu(h);
    if (!menu)
        return true;
    Target target = findItem(*menu, command, MF_BYCOMMAND);
    return !target.flags || (*target.flags & kStateBits) == 0;
}

void DeleteMenuObject(HMENU h) {
    auto& menus = menuSystem().menus;
    auto it = menus.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == menus.end())
        return;
    if (QMenuBar* bar = it->second->bar.data()) {
        // Hidden now because deleteLater removes the bar only once the event loop runs.
        bar->hide();
        bar->deleteLater();
    }
    menus.erase(it);
}
