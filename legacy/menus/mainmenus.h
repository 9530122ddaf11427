#pragma once
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPoint;

// The main screen's menu bar and popup menu, built from the menu table. Items
// are found by their control names ("mnuLoad", "mnuCom" with 1..8); a click
// calls the handler the window gave for that name. A check mark is the
// program's to set: a click never toggles it by itself.
namespace kvt {

class MainMenus {
public:
    // Builds the menus onto `window`'s menu bar; the popup menu belongs to
    // the window but is on no bar.
    explicit MainMenus(QMainWindow *window);

    QAction *action(const QString &control, int index = -1) const;
    QMenu *menu(const QString &control) const;
    QMenu *popupMenu() const { return menu(QStringLiteral("mnuPopupMenu")); }
    // Shows the popup menu at a global position (a right-button press).
    void popUpAt(const QPoint &globalPos) const;

    // Called with the item's index (-1 outside control arrays) on a click.
    using Handler = std::function<void(int index)>;
    void onClick(const QString &control, Handler handler);

private:
    static QString key(const QString &control, int index);
    std::map<QString, QAction *> m_actions;
    std::map<QString, QMenu *> m_menus;
    std::map<QString, Handler> m_handlers;
};

} // namespace kvt
