/*
 * Builds the Qt menus and actions from the menu table in one pass and keeps them in maps keyed by
 * control name plus index, so the window can find items by name and register click handlers later.
 * The table must list each menu before its items, because a child is attached through
 * m_menus.at(parent). Each action's triggered signal looks up its handler by control name at click
 * time, so onClick may be called after construction or called again to replace a handler. All
 * elements of a control array share one handler, and each passes its own index.
 */
#include "mainmenus.h"

#include "displaylabels.h"
#include "menutree.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace kvt {

QString MainMenus::key(const QString &control, int index)
{
    // "mnuCom" with index 3 gives "mnuCom3"; index -1 leaves the bare name, which is the key of
    // items outside control arrays.
    return index < 0 ? control : control + QString::number(index);
}

MainMenus::MainMenus(QMainWindow *window)
{
    QMenuBar *bar = window->menuBar();
    const auto tree = MainMenuTree();
    // An entry holds a menu when a later entry names it as its parent.
    auto holdsItems = [&](const char *control) {
        for (const MenuEntry &e : tree)
            if (QString::fromLatin1(e.parent) == QString::fromLatin1(control))
                return true;
        return false;
    };
    for (const MenuEntry &e : tree) {
        const QString control = QString::fromLatin1(e.control);
        const QString text = QString::fromStdString(MenuText(e.caption));
        const QString parent = QString::fromLatin1(e.parent);
        QAction *action = nullptr;
        if (holdsItems(e.control)) {
            auto *m = new QMenu(text, window);
            m->setObjectName(control);
            m_menus[control] = m;
            if (parent.isEmpty()) {
                // The popup menu never sits on the bar.
                if (control != QLatin1String("mnuPopupMenu"))
                    action = bar->addMenu(m);
                else
                    action = m->menuAction();
            } else {
                action = m_menus.at(parent)->addMenu(m);
            }
        } else if (QLatin1String(e.caption) == QLatin1String("-")) {
            action = m_menus.at(parent)->addSeparator();
        } else {
            action = m_menus.at(parent)->addAction(text);
        }
        action->setObjectName(key(control, e.index));
        if (e.shortcut) {
            // The shortcut letter is an offset from 'A' on Qt's letter keys: 'L' gives Key_A + 11,
            // which is Key_L, pressed with Ctrl.
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + (e.shortcut - 'A'))));
            // The window's shortcut works while the menu is closed.
            window->addAction(action);
        }
        action->setCheckable(e.checkable);
        action->setChecked(e.checked);
        action->setEnabled(e.enabled);
        action->setVisible(e.visible);
        m_actions[key(control, e.index)] = action;

        const QString handlerKey = control;
        const int index = e.index;
        const bool checkable = e.checkable;
        // The lambda captures the key, index and flag by value, since e is a loop reference; a
        // missing or empty handler makes the click do nothing beyond undoing the toggle.
        QObject::connect(action, &QAction::triggered, window, [this, action, handlerKey, index, checkable](bool c) {
            if (checkable)
                action->setChecked(!c); // undo the toggle: the handler decides
            const auto h = m_handlers.find(handlerKey);
            if (h != m_handlers.end() && h->second)
                h->second(index);
        });
    }
}

QAction *MainMenus::action(const QString &control, int index) const
{
    const auto it = m_actions.find(key(control, index));
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu *MainMenus::menu(const QString &control) const
{
    const auto it = m_menus.find(control);
    return it == m_menus.end() ? nullptr : it->second;
}

void MainMenus::popUpAt(const QPoint &globalPos) const
{
    popupMenu()->popup(globalPos);
}

void MainMenus::onClick(const QString &control, Handler handler)
{
    m_handlers[control] = std::move(handler);
}

} // namespace kvt
